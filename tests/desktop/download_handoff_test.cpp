/*
 * Runs update_open_download against a fake default browser and compares both the command's answer
 * and the URL the browser received. The fixture lays out private settings folders, and hand_off
 * starts the probe, reads its answer from a pipe and then waits for the file written by the
 * browser script. The probe is this same program, switched by one environment variable that also
 * carries the URL. A test that wants a browser has to install it before calling hand_off.
 */
#include "desktop/commands/download_handoff.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/page_answer.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

using testing::answer;
using testing::refusal;

// The hand-off runs in a fresh copy of this test program (the probe): GIO then reads only the
// desktop settings prepared for it, has cached nothing from anywhere else, and cannot reach a
// real browser. The probe prints the command's answer and ends before the tests would start.
constexpr const char* kProbeUrl = "LUMENO_OPEN_DOWNLOAD_PROBE_URL";

// Initialised before main, so the variable decides the program's role before GoogleTest runs. In a
// normal run it is unset and the lambda just returns false.
[[maybe_unused]] const bool kProbeRan = [] {
  const char* url = std::getenv(kProbeUrl);
  if (url == nullptr) return false;
  const std::string text = answer(update_open_download(url));
  std::fwrite(text.data(), 1, text.size(), stdout);
  // _Exit skips the usual stdio flush, so without this the answer could stay in the buffer and the
  // parent would read nothing.
  std::fflush(stdout);
  std::_Exit(0);
}();

struct Outcome {
  std::string answer;
  // Empty when no file appeared, which differs from an empty string: that would mean the browser
  // ran with an empty argument.
  std::optional<std::string> opened;  // what the default browser was given
};

class DownloadHandoff : public ::testing::Test {
 protected:
  DownloadHandoff() {
    // These folders match the XDG paths that run_probe puts into the probe's environment; change
    // both together.
    for (const char* sub : {"data/applications", "config", "cache", "run"}) {
      std::filesystem::create_directories(dir.path() / sub);
    }
    // The XDG rules want the runtime directory open to its owner alone.
    std::filesystem::permissions(dir.path() / "run", std::filesystem::perms::owner_all);
  }

  // A default handler for http and https URLs that writes the URL it was given to a file.
  void install_fake_browser() {
    const auto handler = dir.path() / "fake-browser.sh";
    // The script writes to a .part file and renames it within the same folder. The rename is
    // atomic, so the polling in hand_off sees either no file or the whole URL.
    std::ofstream(handler) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened_file().string() << ".part' && mv '"
                           << opened_file().string() << ".part' '" << opened_file().string() << "'\n";
    std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
    std::ofstream(dir.path() / "data/applications/fake-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Fake Browser\nExec=" << handler.string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(dir.path() / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\n"
           "x-scheme-handler/https=fake-browser.desktop\n";
  }

  Outcome hand_off(const std::string& url) {
    // A file left by an earlier case would otherwise be taken for this one's result.
    std::filesystem::remove(opened_file());
    Outcome outcome;
    outcome.answer = run_probe(url);
    // GIO starts the handler before the command answers; its file follows shortly after.
    if (outcome.answer == "ok null") {
      // Looks every 20 milliseconds for at most 20 seconds. On a timeout opened stays empty and
      // the caller's comparison fails. Any answer other than success skips the wait.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!std::filesystem::exists(opened_file()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    if (std::filesystem::exists(opened_file())) {
      std::ifstream in(opened_file());
      std::stringstream text;
      text << in.rdbuf();
      outcome.opened = text.str();
    }
    return outcome;
  }

  std::filesystem::path opened_file() const { return dir.path() / "opened"; }

  testing::TempDir dir;

 private:
  std::string run_probe(const std::string& url) {
    const std::string root = dir.path().string();
    // The probe gets this list in place of the inherited environment. LC_ALL=C keeps system
    // messages untranslated, which the test of the opener's failure text relies on.
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + root,
        "LC_ALL=C",
        "XDG_DATA_HOME=" + root + "/data",
        "XDG_DATA_DIRS=" + root + "/data",
        "XDG_CONFIG_HOME=" + root + "/config",
        "XDG_CONFIG_DIRS=" + root + "/config",
        "XDG_CACHE_HOME=" + root + "/cache",
        "XDG_RUNTIME_DIR=" + root + "/run",
        // No session bus: nothing may be activated through one.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + root + "/no-bus",
        "GIO_USE_VFS=local",
        std::string(kProbeUrl) + "=" + url,
    };
    // Sanitizer settings are the one thing carried over, so a sanitized build behaves the same in
    // the probe.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    // The pointers refer to the strings inside env, so env must not grow or change from here until
    // the spawn. The list has to end in a null pointer.
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    // Setup failures come back as the answer, so they show up in the caller's comparison.
    if (::pipe(out) != 0) return "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Anything a shell might run from the URL would land in the test's folder.
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // No arguments are passed; the environment alone turns the copy into a probe.
    char* argv[] = {self.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The parent's write end had to be closed first, or read would never report the end of the
    // pipe.
    std::string text;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<size_t>(got));
    }
    ::close(out[0]);
    if (spawned != 0) return "spawn failed";
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
    // exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "probe status " << status;
    return text;
  }
};

TEST_F(DownloadHandoff, HandsTheNormalisedUrlToTheDefaultBrowser) {
  install_fake_browser();
  struct Case {
    const char* label;
    std::string url;
    std::string opened;
  };
  // In the first case the surrounding blanks and the default port 443 go and scheme and host
  // become lower case, while path, query and fragment stay. In the second the missing path becomes
  // a slash.
  const Case cases[] = {
      {"https in normal form", "  HTTPS://Downloads.Example:443/Lumeno-1.1.1.exe?arch=x64#top\n",
       "https://downloads.example/Lumeno-1.1.1.exe?arch=x64#top"},
      {"plain http is allowed", "http://Downloads.Example", "http://downloads.example/"},
      // Passed as one argument, never through a shell: nothing here is run or expanded.
      {"shell characters arrive untouched", "https://downloads.example/a'b\"c$(touch${IFS}pwned)`id`;&|",
       "https://downloads.example/a'b\"c$(touch${IFS}pwned)`id`;&|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome outcome = hand_off(c.url);
    EXPECT_EQ(outcome.answer, "ok null");
    EXPECT_EQ(outcome.opened, c.opened);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

TEST_F(DownloadHandoff, RefusesWhatIsNoHttpUrlWithoutOpeningAnything) {
  install_fake_browser();
  struct Case {
    const char* label;
    std::string url;
    std::string expected;
  };
  // Text without a scheme fails while being parsed; a URL with another scheme parses and is then
  // turned down for that scheme.
  const Case cases[] = {
      {"empty", "", refusal("invalid download URL: Bad scheme")},
      {"only blanks", " \t ", refusal("invalid download URL: Bad scheme")},
      {"relative", "downloads.example/x.exe", refusal("invalid download URL: Bad scheme")},
      {"script", "javascript:alert(1)", refusal("download URL must use http or https")},
      {"mail", "mailto:a@b.c", refusal("download URL must use http or https")},
      {"ftp", "ftp://downloads.example/x.exe", refusal("download URL must use http or https")},
      {"local file", "file:///etc/passwd", refusal("download URL must use http or https")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Outcome outcome = hand_off(c.url);
    EXPECT_EQ(outcome.answer, c.expected);
    EXPECT_EQ(outcome.opened, std::nullopt);
  }
}

// No browser is installed here, so the URL is accepted but GIO finds no handler for it.
TEST_F(DownloadHandoff, ReportsTheOpenersFailureWhenNoBrowserIsSet) {
  const Outcome outcome = hand_off("https://downloads.example/Lumeno.exe");
  EXPECT_EQ(outcome.answer, refusal("failed to open download URL: Operation not supported"));
  EXPECT_EQ(outcome.opened, std::nullopt);
}

}  // namespace
}  // namespace lumeno::desktop
