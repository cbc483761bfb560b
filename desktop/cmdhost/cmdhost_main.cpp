// lumeno-cmdhost: the command layer without the window. It starts the way the desktop set-up
// does (opens the vault as the user, takes the start-up backup, registers the state with its
// role), runs every request line of standard input as a command call, concurrently, writes
// one answer line per request to standard output, and at the end of input waits for the
// calls in flight and takes the exit backup through a second opening of the vault. SIGTERM,
// SIGINT and SIGHUP (its terminal has gone) count as the end of input: the host stops reading,
// lets the calls in flight finish, takes the exit backup and exits 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/cmdhost/host_requests.h"
#include "desktop/commands/command_table.h"
#include "desktop/runtime/app_state.h"
#include "desktop/runtime/command_runtime.h"
#include "desktop/runtime/start_and_exit.h"

namespace {

using lumeno::core::Role;

constexpr std::string_view kUsage = "usage: lumeno-cmdhost --vault DIR [--role read_only|propose_only|write_safe|write_full]";

std::optional<Role> parse_role(std::string_view text) {
  for (Role role : {Role::ReadOnly, Role::ProposeOnly, Role::WriteSafe, Role::WriteFull}) {
    if (lumeno::core::role_text(role) == text) return role;
  }
  return std::nullopt;
}

struct Options {
  std::string vault;
  Role role = Role::WriteFull;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  bool have_vault = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    std::string_view value = argv[++i];
    if (flag == "--vault" && !value.empty()) {
      options.vault = std::string(value);
      have_vault = true;
    } else if (flag == "--role") {
      auto role = parse_role(value);
      if (!role) return std::nullopt;
      options.role = *role;
    } else {
      return std::nullopt;
    }
  }
  if (!have_vault) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumeno;
  // Blocked first of all, before any thread starts, so every thread inherits the mask and the
  // three signals only ever arrive through the descriptor the request loop watches; one that
  // comes in the first moments waits there too.
  sigset_t ending;
  sigemptyset(&ending);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal_number);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  auto options = parse_options(argc, argv);
  if (!options) {
    std::cerr << kUsage << "\n";
    return 2;
  }
  // A reader that goes away must not end the host before its exit backup.
  std::signal(SIGPIPE, SIG_IGN);
  int stop_fd = signalfd(-1, &ending, SFD_CLOEXEC);
  if (stop_fd < 0) {
    std::cerr << "failed to watch for SIGTERM and SIGINT\n";
    return 1;
  }

  // Listings answer hundreds of kilobytes at once: a pipe's default 64 KiB would make every
  // such answer wait on the reader many times over. Best effort; the default still works.
  struct stat out_stat{};
  if (fstat(STDOUT_FILENO, &out_stat) == 0 && S_ISFIFO(out_stat.st_mode)) fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);

  core::Result<std::unique_ptr<desktop::AppState>> opened = desktop::open_app(options->vault, options->role, std::cerr);
  if (!opened.ok()) {
    std::cerr << desktop::setup_failure_text(opened.error()) << "\n";
    return 1;
  }

  {
    desktop::AppState& state = **opened;
    // Every responder holds the writer, so it must outlive the runtime that waits for them.
    desktop::AnswerWriter writer(stdout);
    desktop::CommandRuntime runtime(state, desktop::command_table());
    desktop::serve_request_lines(runtime, writer, STDIN_FILENO, stop_fd);
    runtime.wait_idle();
    desktop::exit_backup(state, std::cerr);
  }
  return 0;
}
