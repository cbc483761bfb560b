// Drives the lumeno-cmdhost program (built next to this test binary) as a child process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <csignal>
#include <cstdint>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "core/vault_open.h"
#include "support/error_payloads.h"
#include "support/hostile_files.h"
#include "support/long_path.h"
#include "support/temp_dir.h"

namespace lumeno::desktop {
namespace {

using core::Json;
using testing::kInternalError;
namespace fs = std::filesystem;

fs::path host_program() { return fs::read_symlink("/proc/self/exe").parent_path() / "lumeno-cmdhost"; }

struct HostRun {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::string errors;
};

// A running host: its process and the two ends of its standard input and output.
struct HostProcess {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  fs::path err_file;
};

HostProcess start_host(const std::vector<std::string>& args, const fs::path& scratch) {
  HostProcess host;
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) {
    ADD_FAILURE() << "pipe";
    return host;
  }
  host.err_file = scratch / "host-stderr.txt";
  std::string program = host_program().string();
  std::vector<char*> argv = {program.data()};
  std::vector<std::string> owned = args;
  for (auto& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  host.pid = fork();
  if (host.pid == 0) {
    int err = open(host.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err, 2);
    close(in[1]);
    close(out[0]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  host.input = in[1];
  host.output = out[0];
  return host;
}

void send_input(const HostProcess& host, const std::string& input) {
  size_t written = 0;
  while (written < input.size()) {
    ssize_t n = write(host.input, input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
}

// Reads answer lines until `count` have come, or the output ends.
void read_lines(const HostProcess& host, HostRun& run, size_t count = SIZE_MAX) {
  std::string partial;
  char buffer[4096];
  while (run.lines.size() < count) {
    ssize_t n = read(host.output, buffer, sizeof buffer);
    if (n <= 0) break;
    partial.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1)) {
      run.lines.push_back(partial.substr(0, end));
    }
  }
}

// Reads the rest of the output and waits for the host to exit.
void finish_host(HostProcess& host, HostRun& run) {
  if (host.input >= 0) close(host.input);
  read_lines(host, run);
  close(host.output);
  int status = 0;
  waitpid(host.pid, &status, 0);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(host.err_file);
  run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
}

// Runs the host with `args`, feeds it `input` and closes its input; returns when it exits.
HostRun run_host(const std::vector<std::string>& args, const std::string& input, const fs::path& scratch) {
  HostRun run;
  HostProcess host = start_host(args, scratch);
  if (host.pid < 0) return run;
  // The host reads while it runs, so even a long script cannot stall here for long.
  send_input(host, input);
  close(host.input);
  host.input = -1;
  finish_host(host, run);
  return run;
}

// Answers keyed by the compact text of their id.
std::map<std::string, Json> answers_by_id(const HostRun& run) {
  std::map<std::string, Json> answers;
  for (const auto& line : run.lines) {
    Json answer = Json::parse(line);
    EXPECT_EQ(core::compact_json(answer), line) << "answer lines are compact with sorted keys";
    std::string id = core::compact_json(answer["id"]);
    if (id != "null") {
      EXPECT_FALSE(answers.contains(id)) << "answered twice: " << id;
    }
    answers[id] = answer;
  }
  return answers;
}

TEST(CommandHost, answers_every_request_line_and_takes_the_start_and_exit_backups) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "LumenoVault";
  std::string script =
      R"({"id":1,"cmd":"idea_list","args":{}})" "\n"
      R"({"id":"two","cmd":"Idea_list","args":{}})" "\n"
      R"({"id":{"n":3},"cmd":"idea_list "})" "\n"
      "not json\n"
      "[1,2]\n"
      R"({"id":6,"args":{}})" "\n"
      R"({"id":7,"cmd":"backup_restore","args":"not an object"})" "\n";
  HostRun run = run_host({"--vault", vault.string()}, script, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  ASSERT_EQ(run.lines.size(), 7u);

  auto answers = answers_by_id(run);
  EXPECT_EQ(answers["1"], (Json{{"id", 1}, {"ok", true}, {"value", Json::array()}}));
  EXPECT_EQ(answers["\"two\""], (Json{{"id", "two"}, {"ok", false}, {"error", "Command Idea_list not found"}}));
  EXPECT_EQ(answers[R"({"n":3})"]["error"], "Command idea_list  not found");
  EXPECT_EQ(answers["6"]["ok"], false);
  // Arguments that are no object count as an object without keys.
  EXPECT_EQ(answers["7"]["error"],
            "invalid args `path` for command `backup_restore`: command backup_restore missing required key path");
  int null_ids = 0;
  for (const auto& line : run.lines) {
    if (line.find(R"("id":null)") != std::string::npos) {
      ++null_ids;
      EXPECT_NE(line.find(R"("ok":false)"), std::string::npos);
    }
  }
  EXPECT_EQ(null_ids, 2);

  // A new vault was made, and both backups went to the automatic backup folder.
  EXPECT_TRUE(fs::exists(vault / "lumeno.sqlite"));
  EXPECT_TRUE(fs::exists(vault / "backups" / "auto" / "lumeno.sqlite"));
}

TEST(CommandHost, runs_many_requests_concurrently_and_answers_each_once) {
  testing::TempDir dir;
  std::string script;
  for (int i = 0; i < 60; ++i) {
    const char* cmd = i % 3 == 0 ? "workflow_get" : i % 3 == 1 ? "update_check" : "no_such_command";
    script += core::compact_json(Json{{"id", i}, {"cmd", cmd}, {"args", Json::object()}}) + "\n";
  }
  HostRun run = run_host({"--vault", (dir.path() / "v").string(), "--role", "read_only"}, script, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  auto answers = answers_by_id(run);
  ASSERT_EQ(answers.size(), 60u);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    const Json& answer = answers[std::to_string(i)];
    if (i % 3 == 0) {
      EXPECT_EQ(answer["ok"], true);
      EXPECT_EQ(answer["value"]["workflow_id"], "default");
      continue;
    }
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], i % 3 == 2 ? "Command no_such_command not found"
                                          : "invalid args `manifestUrl` for command `update_check`: command "
                                            "update_check missing required key manifestUrl");
  }
}

TEST(CommandHost, runs_the_commands_against_the_vault_it_opened) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "v";
  std::string state =
      R"({"id":"wfstate_0123456789ab","name":"Parked","color":"#112233","x":10,"y":20,"width":220,"height":160,)"
      R"("role_flags":["map_visible"],"sort_order":7)";
  std::string script =
      R"({"id":1,"cmd":"idea_add","args":{"title":"from the host","body":"b","workflowStateId":"active"}})" "\n"
      R"({"id":2,"cmd":"workflow_state_save","args":{"workflowState":)" + state + "}}}\n" +
      R"({"id":3,"cmd":"workflow_state_save","args":{"workflowState":)" + state + R"(,"name":"Again"}}})" "\n"
      R"({"id":4,"cmd":"idea_search","args":{"query":"host","limit":20.0}})" "\n"
      R"({"id":5,"cmd":"idea_get","args":{"id":"idea_nope"}})" "\n"
      R"({"id":6,"cmd":"vote_add","args":{"idea":"idea_nope","perspective":"persp_default_impact","score":3}})" "\n";
  HostRun run = run_host({"--vault", vault.string()}, script, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  auto answers = answers_by_id(run);
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers["1"]["ok"], true);
  EXPECT_TRUE(answers["1"]["value"].get<std::string>().starts_with("idea_"));
  EXPECT_EQ(answers["2"]["ok"], true);
  EXPECT_EQ(answers["2"]["value"]["workflow_id"], "default");
  EXPECT_EQ(answers["3"],
            (Json{{"id", 3},
                  {"ok", false},
                  {"error", "invalid args `workflowState` for command `workflow_state_save`: duplicate field `name`"}}));
  EXPECT_EQ(answers["4"]["error"],
            "invalid args `limit` for command `idea_search`: invalid type: floating point `20.0`, expected u32");
  EXPECT_EQ(answers["5"]["error"], R"({"error":"idea not found: idea_nope","error_code":"not_found"})");
  EXPECT_EQ(answers["6"]["error"], R"({"error":"vote score must be between -2 and 2","error_code":"validation_error"})");

  // A second run on the same vault sees what the first one stored.
  run = run_host({"--vault", vault.string(), "--role", "read_only"},
                 R"({"id":"list","cmd":"idea_list","args":{"workflowStateId":"active"}})" "\n"
                 R"({"id":"add","cmd":"idea_add","args":{"title":"refused","body":""}})" "\n",
                 dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  answers = answers_by_id(run);
  ASSERT_EQ(answers["\"list\""]["value"].size(), 1u);
  EXPECT_EQ(answers["\"list\""]["value"][0]["title"], "from the host");
  EXPECT_EQ(answers["\"add\""]["error"], kInternalError);
}

TEST(CommandHost, a_failing_backup_is_reported_and_the_host_goes_on) {
  testing::TempDir dir;
  fs::path vault = dir.path() / "v";
  // A folder where the automatic backup's database copy belongs makes every such backup fail.
  fs::create_directories(vault / "backups" / "auto" / "lumeno.sqlite" / "in-the-way");
  HostRun run = run_host({"--vault", vault.string()}, R"({"id":1,"cmd":"x"})" "\n", dir.path());
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], R"({"error":"Command x not found","id":1,"ok":false})");
  EXPECT_EQ(run.errors.find("auto backup on startup failed: "), 0u) << run.errors;
  EXPECT_NE(run.errors.find("\nauto backup on exit failed: "), std::string::npos) << run.errors;
}

// On a full disk the start-up and exit backups fail; their lines say why.
TEST(CommandHost, a_backup_that_fails_on_a_full_disk_names_the_cause) {
  testing::TempDir dir;
  testing::SmallDisk disk(dir.path() / "disk", 8 << 20);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  fs::path vault = dir.path() / "disk" / "v";
  {
    // A vault of about 1.5 MB, whose copy cannot fit in what is left.
    auto made = core::open_as_user(vault);
    ASSERT_TRUE(made.ok()) << made.error().text();
    ASSERT_TRUE(made->db->exec("INSERT INTO tags(id, name, created_at) VALUES ('tag_big', printf('%.*c', 1500000, 'x'), 0)")
                    .ok());
  }
  // Room for the opening (the write-ahead log and its index) but not for a copy.
  struct statvfs free_space {};
  ASSERT_EQ(statvfs(vault.c_str(), &free_space), 0);
  ASSERT_GT(free_space.f_bavail * free_space.f_frsize, 1u << 20);
  std::ofstream(vault.parent_path() / "filler", std::ios::binary)
      << std::string(free_space.f_bavail * free_space.f_frsize - (512 << 10), 'f');

  HostRun run = run_host({"--vault", vault.string()}, "", dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.errors,
            "auto backup on startup failed: SQLite auto backup failed: database or disk is full\n"
            "auto backup on exit failed: SQLite auto backup failed: database or disk is full\n");
}

// A vault of 480 bytes opens, so it is backed up at the start, on request and at the exit,
// though its backups' temporary names pass SQLite's limit on a database's path.
TEST(CommandHost, a_vault_with_a_long_path_is_backed_up_at_start_on_request_and_at_exit) {
  testing::TempDir dir;
  fs::path vault = testing::path_of_length(dir.path() / "v", 480);
  HostRun run = run_host({"--vault", vault.string()},
                         R"({"id":1,"cmd":"idea_add","args":{"title":"kept","body":""}})" "\n"
                         R"({"id":2,"cmd":"backup_auto"})" "\n",
                         dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  auto answers = answers_by_id(run);
  EXPECT_EQ(answers["1"]["ok"], true) << answers["1"];
  EXPECT_EQ(answers["2"], (Json{{"id", 2}, {"ok", true}, {"value", (vault / "backups" / "auto").string()}}));
  // The start-up backup was taken before the idea existed; the exit backup holds it.
  std::ifstream journal(vault / "backups" / "auto" / "ops.jsonl");
  std::string saved((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
  EXPECT_NE(saved.find(R"("operation_type":"idea.create")"), std::string::npos) << saved;
  EXPECT_TRUE(fs::is_regular_file(vault / "backups" / "auto" / "lumeno.sqlite"));
}

// Copying or writing a request nested 60,000 levels deep recursed until the stack ran out;
// such a line is refused like any malformed one, and the host goes on.
TEST(CommandHost, a_deeply_nested_line_is_refused_and_the_host_goes_on) {
  testing::TempDir dir;
  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  std::string script =
      R"({"id":1,"cmd":"idea_list","args":{"x":)" + nested(60000) + "}}\n" +
      R"({"id":)" + nested(60000) + R"(,"cmd":"idea_list"})" + "\n" +
      R"({"id":3,"cmd":"idea_list","args":{"x":)" + nested(127) + "}}\n" +  // 129 levels in all
      R"({"id":4,"cmd":"idea_list","args":{"x":)" + nested(126) + "}}\n";   // 128: the most allowed
  HostRun run = run_host({"--vault", (dir.path() / "v").string()}, script, dir.path());
  EXPECT_EQ(run.exit_code, 0) << run.errors;
  ASSERT_EQ(run.lines.size(), 4u);
  const std::string refused = R"({"error":"request is not valid JSON: recursion limit exceeded","id":null,"ok":false})";
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), refused), 3);
  EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), R"({"id":4,"ok":true,"value":[]})"), 1);
}

// SIGTERM, SIGINT and SIGHUP end the input: the host answers what it read, takes the exit backup
// and exits 0, so nothing committed is left out of it.
TEST(CommandHost, sigterm_sigint_and_sighup_end_the_input_and_the_exit_backup_is_taken) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    testing::TempDir dir;
    fs::path vault = dir.path() / "v";
    HostProcess host = start_host({"--vault", vault.string()}, dir.path());
    ASSERT_GT(host.pid, 0);
    send_input(host, R"({"id":1,"cmd":"idea_add","args":{"title":"kept","body":""}})" "\n");
    HostRun run;
    read_lines(host, run, 1);
    ASSERT_EQ(run.lines.size(), 1u);
    ASSERT_EQ(kill(host.pid, signal_number), 0);
    finish_host(host, run);
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // The start-up backup was taken before the idea existed; only the exit backup holds it.
    std::ifstream journal(vault / "backups" / "auto" / "ops.jsonl");
    std::string saved((std::istreambuf_iterator<char>(journal)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find(R"("operation_type":"idea.create")"), std::string::npos) << saved;
  }
}

TEST(CommandHost, refuses_bad_options_and_an_unopenable_vault) {
  testing::TempDir dir;
  struct Case {
    const char* label;
    std::vector<std::string> args;
    int exit_code;
    std::string error_start;
  };
  std::ofstream(dir.path() / "a-file") << "x";
  const fs::path too_long = testing::path_of_length(dir.path() / "long", 491);
  const std::vector<Case> cases = {
      {"no vault", {}, 2, "usage: lumeno-cmdhost --vault DIR"},
      {"unknown role", {"--vault", (dir.path() / "v").string(), "--role", "admin"}, 2, "usage: lumeno-cmdhost"},
      {"unknown option", {"--vault", (dir.path() / "v").string(), "--verbose", "1"}, 2, "usage: lumeno-cmdhost"},
      {"vault is a file", {"--vault", (dir.path() / "a-file").string()}, 1,
       "Failed to setup app: error encountered during setup hook: "},
      {"vault path too long for SQLite", {"--vault", too_long.string()}, 1,
       "Failed to setup app: error encountered during setup hook: unable to open database file " +
           (too_long / "lumeno.sqlite").string() + ": the path is 505 bytes long, and SQLite takes at most 504\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    HostRun run = run_host(c.args, "", dir.path());
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_TRUE(run.lines.empty());
    EXPECT_EQ(run.errors.substr(0, c.error_start.size()), c.error_start) << run.errors;
  }
}

}  // namespace
}  // namespace lumeno::desktop
