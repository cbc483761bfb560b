// What the command path costs beyond its SQL: the same work done twice in one run, once as
// request lines piped to lumeno-cmdhost and once as the bare SQL statements on the bundled
// SQLite (prepared once, nothing around them), and the ratio of the two. The host's start-up
// and exit are left out: its clock starts after the answer to a warm-up request and stops at
// the last answer. Best of several rounds; compare the ratios, not the absolute times.
//
// The vaults live in /dev/shm when there is one: a disk's sync on every commit would otherwise
// drown what the command path adds (and vary with whatever else the disk is doing).
//
//   lumeno_command_bench [--rounds N] [--host PATH] [--dir DIR]
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/idea_operations.h"
#include "core/search_query.h"
#include "core/vault_open.h"

// Each benchmark row pairs a function that drives a spawned host process over pipes with one that
// runs prepared statements through its own SQLite connection. main seeds an empty and a filled
// vault once, and before every measurement copies one of them to a fresh folder, so no run sees
// another's writes. Both sides build their inputs from the same index-driven text functions, warm
// up before the clock starts, and return a Measure. keep_best folds these into the row over the
// rounds, and the table is printed at the end. A failed check goes through fail, which ends the
// process.
extern char** environ;

namespace {

namespace core = lumeno::core;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Used twice: as the number of ideas seeded into the full vault and as the number of adds timed on
// the empty one. The row labels in main spell these counts out as text, so a change here needs the
// labels changed too.
constexpr int kIdeas = 2000;
constexpr int kListRepeats = 40;
constexpr int kSearches = 2000;
constexpr int kRoundTrips = 500;
constexpr int kSearchLimit = 50;
const char* const kWords[] = {"lantern", "harbour", "orchard", "compass", "meadow", "glacier", "ember", "quarry"};

// std::exit does not unwind the stack, so after a failure ~Host and ~Bare do not run and the work
// folder stays on disk.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "lumeno_command_bench: %s\n", why.c_str());
  std::exit(1);
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wall time, and the processor time of the side being measured: on a busy machine the wall
// time mostly measures the other processes, the processor time much less so.
struct Measure {
  double wall_ms;
  double cpu_ms;
};

// Counts only the calling thread, so it fits the bare side, where SQLite is called directly on the
// thread that measures.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Every thread's time on a processor, from the scheduler's own nanosecond counters.
double process_cpu_ms(pid_t pid) {
  double total = 0;
  // Needs the process to be still there, since the iterator throws when the folder is missing.
  // Threads come and go, so a file that cannot be opened is passed over instead of ending the run.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    if (std::FILE* file = std::fopen((task.path() / "schedstat").c_str(), "r")) {
      unsigned long long ns = 0;
      // The first number in schedstat is the time spent on a processor, in nanoseconds: 2,500,000
      // adds 2.5 ms.
      if (std::fscanf(file, "%llu", &ns) == 1) total += static_cast<double>(ns) / 1e6;
      std::fclose(file);
    }
  }
  return total;
}

// Times the work on this thread.
template <class Work>
Measure measure_here(Work&& work) {
  // The processor clock is read first and last, around the wall clock. The braced return evaluates
  // left to right, so the wall time is taken before the second processor reading and does not
  // include it.
  double cpu = thread_cpu_ms();
  auto start = Clock::now();
  work();
  return {ms_since(start), thread_cpu_ms() - cpu};
}

// The same index gives the same text on both sides. Index 3 makes the title "compass plan 3" and,
// from 9 % 8 = 1 and 15 % 8 = 7, the body "notes about harbour and quarry".
std::string idea_title(int i) { return std::string(kWords[i % 8]) + " plan " + std::to_string(i); }
std::string idea_body(int i) {
  return "notes about " + std::string(kWords[(i * 3) % 8]) + " and " + kWords[(i * 5) % 8];
}

// The search texts, cycling through single words, word pairs and prefixes.
std::string search_text(int i) {
  // Index 3 gives "compass", index 4 gives "meadow harbour" (4 % 8 and 4 / 3 = 1), and index 5
  // gives "glac*". The words have at least five letters, so the four-letter prefix is always
  // shorter than the word.
  switch (i % 3) {
    case 0:
      return kWords[i % 8];
    case 1:
      return std::string(kWords[i % 8]) + " " + kWords[(i / 3) % 8];
    default:
      return std::string(kWords[i % 8]).substr(0, 4) + "*";
  }
}

std::string json_quoted(const std::string& text) { return "\"" + text + "\""; }  // our texts need no escapes

// --- Vaults --------------------------------------------------------------------------------

fs::path make_vault(const fs::path& root, int ideas) {
  // The opened vault is a local, so it is destroyed on return, before copy_vault reads the folder.
  auto app = core::open_as_user(root);
  if (!app.ok()) fail("cannot open " + root.string() + ": " + app.error().text());
  for (int i = 0; i < ideas; ++i) {
    auto made = core::create_idea(*app, idea_title(i), idea_body(i), std::string(core::kDesktopSource),
                                  std::nullopt, std::nullopt);
    if (!made.ok()) fail("cannot seed: " + made.error().text());
  }
  return root;
}

// A working copy, so every run starts from the same files.
fs::path copy_vault(const fs::path& from, const fs::path& to) {
  // fs::copy throws when a target file already exists, so the last run's folder has to go first.
  // The process or connection that used it is gone by then, because each measuring function
  // destroys its Host or Bare before returning.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  return to;
}

// --- The host --------------------------------------------------------------------------------

class Host {
 public:
  Host(const fs::path& binary, const fs::path& vault) {
    int in[2], out[2];
    // Close-on-exec keeps the child from inheriting our ends of the pipes. If it held a copy of
    // the write end of its own input, it would never see that input end.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so descriptors 0 and 1 survive the exec while the
    // originals close. Standard error is left as it is, and the host's messages reach the
    // terminal.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string bin = binary.string(), dir = vault.string();
    char* argv[] = {bin.data(), const_cast<char*>("--vault"), dir.data(), nullptr};
    if (posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv, environ) != 0) fail("cannot start " + bin);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The child's two ends are closed here by now. With out[1] still open in this process, a read
    // after the host's death would block instead of returning 0.
    to_host_ = in[1];
    from_host_ = out[0];
  }
  ~Host() {
    // Closing the host's input comes before the wait: it is the only signal to finish that the
    // host gets, and waiting first could block for good. The wait also reaps the child.
    if (to_host_ >= 0) ::close(to_host_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(from_host_);
  }

  double cpu_ms() const { return process_cpu_ms(pid_); }

  void send(const std::string& lines) {
    size_t done = 0;
    while (done < lines.size()) {
      // A write to a pipe may take only part of the data, so the loop goes on from where the last
      // one stopped.
      ssize_t n = ::write(to_host_, lines.data() + done, lines.size() - done);
      if (n <= 0) fail("the host stopped reading");
      done += static_cast<size_t>(n);
    }
  }

  // Reads `count` answer lines; every one must be a success.
  void expect_answers(int count) {
    // With 70,000 bytes buffered and no newline among them, the next search starts at 70,000. Once
    // a line is found and erased the search returns to 0, because the rest of the buffer has not
    // been looked at.
    size_t scanned = 0;  // a long line arrives in many reads; each byte is looked at once
    for (int seen = 0; seen < count;) {
      size_t end = buffer_.find('\n', scanned);
      if (end == std::string::npos) {
        scanned = buffer_.size();
        char chunk[1 << 16];
        ssize_t n = ::read(from_host_, chunk, sizeof chunk);
        // Zero means that the host closed its output, a negative value that the read failed.
        // Either way the awaited answers cannot come.
        if (n <= 0) fail("the host ended early");
        buffer_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      scanned = 0;
      // The view points into buffer_, so it must not be used after the erase below.
      std::string_view line(buffer_.data(), end);
      // This is a plain text search, not JSON parsing: the host has to write the member without a
      // space after the colon. Answers are counted and not matched to request ids.
      if (line.find("\"ok\":true") == std::string_view::npos) fail("the host refused: " + std::string(line.substr(0, 300)));
      buffer_.erase(0, end + 1);
      ++seen;
    }
  }

 private:
  pid_t pid_ = -1;
  int to_host_ = -1;
  int from_host_ = -1;
  // Bytes read past the last awaited line stay here for the next expect_answers call.
  std::string buffer_;
};

// The newline ends the request; cmd and args go in as they are, so args must already be valid JSON
// on one line.
std::string request(int id, const std::string& cmd, const std::string& args) {
  return "{\"id\":" + std::to_string(id) + ",\"cmd\":\"" + cmd + "\",\"args\":" + args + "}\n";
}

std::string add_request(int i) {
  return request(i, "idea_add", "{\"title\":" + json_quoted(idea_title(i)) + ",\"body\":" + json_quoted(idea_body(i)) + "}");
}
std::string list_request(int i) { return request(i, "idea_list", "{}"); }
std::string search_request(int i) {
  return request(i, "idea_search",
                 "{\"query\":" + json_quoted(search_text(i)) + ",\"limit\":" + std::to_string(kSearchLimit) + "}");
}

// All requests written at once (by a second thread, as a busy page would send them), timed
// from the first request to the last answer.
Measure host_batch(const fs::path& binary, const fs::path& vault, int count, std::string (*make)(int)) {
  Host host(binary, vault);
  // The id -1 keeps the warm-up apart from the timed requests, which count from 0.
  host.send(list_request(-1));  // start-up done and pages cached once this is answered
  host.expect_answers(1);
  std::string lines;
  // The whole batch is built before the clock starts, so putting the text together is not charged
  // to the host.
  for (int i = 0; i < count; ++i) lines += make(i);
  double cpu = host.cpu_ms();
  auto start = Clock::now();
  // Writing and reading must overlap. If one thread wrote everything first, the host could block
  // on a full answer pipe while this side blocked on a full request pipe, and neither would move.
  std::thread writer([&] { host.send(lines); });
  host.expect_answers(count);
  // The wall time is taken first, so reading the host's counters under /proc does not lengthen it.
  Measure measured{ms_since(start), host.cpu_ms() - cpu};
  // The thread uses host and lines by reference, so it must end before they are destroyed.
  writer.join();
  return measured;
}

// One request at a time, each sent once the previous answer is in.
Measure host_round_trips(const fs::path& binary, const fs::path& vault) {
  Host host(binary, vault);
  host.send(list_request(-1));
  host.expect_answers(1);
  std::vector<std::string> lines;
  for (int i = 0; i < kRoundTrips; ++i) lines.push_back(search_request(i));
  double cpu = host.cpu_ms();
  auto start = Clock::now();
  for (const auto& line : lines) {
    // No second thread is needed here: only one short request is under way at a time, and its
    // answer is read before the next is sent.
    host.send(line);
    host.expect_answers(1);
  }
  return {ms_since(start), host.cpu_ms() - cpu};
}

// --- The bare SQL ----------------------------------------------------------------------------

class Bare {
 public:
  explicit Bare(const fs::path& vault) {
    std::string file = (vault / core::kDatabaseFileName).string();
    // The open flags and the database file name come from the vault code, so both sides open the
    // same file in the same way.
    if (sqlite3_open_v2(file.c_str(), &db_, core::kVaultOpenFlags, nullptr) != SQLITE_OK) fail("open " + file);
    // Foreign key checks are a setting of the connection, not of the file, so this connection has
    // to turn them on itself for the inserts to pay for them.
    exec("PRAGMA foreign_keys = ON");
    exec("PRAGMA journal_mode = WAL");
    exec("PRAGMA busy_timeout = 5000");
  }
  ~Bare() {
    // Statements are finalized before the connection is closed. Bare owns each statement that
    // prepare returns; callers must not finalize them.
    for (auto* stmt : statements_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(std::string(sqlite3_errmsg(db_)));
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) fail(std::string(sqlite3_errmsg(db_)));
    statements_.push_back(stmt);
    return stmt;
  }
  // Steps to the end, reading every column of every row as a reader of the rows would.
  size_t drain(sqlite3_stmt* stmt) {
    size_t bytes = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      for (int col = 0, n = sqlite3_column_count(stmt); col < n; ++col) {
        if (sqlite3_column_type(stmt, col) == SQLITE_TEXT) {
          // The text is fetched before its length, since sqlite3_column_bytes then gives the size
          // of that UTF-8 text.
          sqlite3_column_text(stmt, col);
          bytes += static_cast<size_t>(sqlite3_column_bytes(stmt, col));
        } else {
          // Adds 0 or 1, so the value is really read without swelling the byte count. A NULL reads
          // as 0.
          bytes += static_cast<size_t>(sqlite3_column_int64(stmt, col) & 1);
        }
      }
    }
    if (rc != SQLITE_DONE) fail(std::string(sqlite3_errmsg(db_)));
    // The reset makes the statement ready to run or bind again; binding one that is still mid-run
    // is refused. Bound values survive a reset.
    sqlite3_reset(stmt);
    return bytes;
  }

 private:
  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// The bare lists time this statement, and the bare searches run it once as their warm-up. The
// search below selects the same columns in the same order of rows, so its LIMIT applies after the
// sorting, not to the first matches found.
constexpr const char* kListSql =
    "SELECT id, title, workflow_state_id, folder_id, sort_order, created_at, updated_at FROM ideas "
    "WHERE deleted_at IS NULL ORDER BY sort_order ASC, created_at ASC, id ASC";
constexpr const char* kSearchSql =
    "SELECT ideas.id, ideas.title, ideas.workflow_state_id, ideas.folder_id, ideas.sort_order, "
    "ideas.created_at, ideas.updated_at FROM ideas_fts JOIN ideas ON ideas_fts.rowid = ideas.rowid "
    "WHERE ideas_fts MATCH ?1 AND ideas.deleted_at IS NULL "
    "ORDER BY ideas.sort_order ASC, ideas.created_at ASC, ideas.id ASC LIMIT ?2";

// An idea's statements: the entry state, then in one transaction the next sort position, the
// row, its operation-log row, and after the commit the journal line.
Measure bare_adds(const fs::path& vault) {
  Bare bare(vault);
  sqlite3_stmt* entry = bare.prepare(
      "SELECT id, workflow_id, slug, name, color, x, y, width, height, role_flags, sort_order, created_at, "
      "updated_at FROM idea_workflow_states WHERE workflow_id = 'default' ORDER BY sort_order ASC, id ASC");
  sqlite3_stmt* next = bare.prepare("SELECT COALESCE(MAX(sort_order), -1) + 1 FROM ideas");
  sqlite3_stmt* insert = bare.prepare(
      "INSERT INTO ideas(id, title, body, workflow_state_id, source, sort_order, folder_id, created_at, updated_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  sqlite3_stmt* log = bare.prepare(
      "INSERT INTO operation_logs(id, device_id, actor_type, actor_id, entity_type, entity_id, operation_type, "
      "payload_json, old_workflow_state_id, new_workflow_state_id, created_at) "
      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
  std::string journal = (vault / "ops.jsonl").string();
  std::vector<std::string> titles, bodies;
  for (int i = 0; i < kIdeas; ++i) {
    titles.push_back(idea_title(i));
    bodies.push_back(idea_body(i));
  }
  // Runs the lookup once before the timing, so the first measured idea does not pay for loading
  // those pages.
  bare.drain(entry);

  return measure_here([&] {
    for (int i = 0; i < kIdeas; ++i) {
      // Only the first row is read: the ordering puts the entry state there. The text is copied
      // into a string before the reset, which invalidates SQLite's pointer.
      if (sqlite3_step(entry) != SQLITE_ROW) fail("no workflow state");
      std::string state(reinterpret_cast<const char*>(sqlite3_column_text(entry, 0)));
      sqlite3_reset(entry);
      char id[48], op[48];
      // Padding to 32 digits gives 37 characters for an idea and 35 for an operation, both within
      // the 48 bytes. The ids are unique because the run starts from a vault without ideas.
      std::snprintf(id, sizeof id, "idea_%032d", i);
      std::snprintf(op, sizeof op, "op_%032d", i);
      int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
      // IMMEDIATE takes the write lock before the highest position is read, so no other writer can
      // claim the same position between the read and the insert.
      bare.exec("BEGIN IMMEDIATE");
      sqlite3_step(next);
      // On a table without rows MAX is NULL, COALESCE makes it -1 and the first idea gets 0. With
      // a highest position of 4 the next is 5.
      int64_t sort = sqlite3_column_int64(next, 0);
      sqlite3_reset(next);
      // TRANSIENT makes SQLite copy text held in buffers that change or go away with each pass;
      // STATIC is enough for literals, which outlive the statement.
      sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, titles[i].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, bodies[i].c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 4, state.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, "desktop", -1, SQLITE_STATIC);
      sqlite3_bind_int64(insert, 6, sort);
      sqlite3_bind_null(insert, 7);
      sqlite3_bind_int64(insert, 8, now);
      sqlite3_bind_int64(insert, 9, now);
      if (sqlite3_step(insert) != SQLITE_DONE) fail("insert idea");
      sqlite3_reset(insert);
      // Joined by hand without escaping, which holds only while titles, bodies and the state id
      // contain no quotes, backslashes or control characters. The same text goes into the log row
      // and the journal line.
      std::string payload = "{\"body\":\"" + bodies[i] + "\",\"folder_id\":null,\"source\":\"desktop\",\"title\":\"" +
                            titles[i] + "\",\"workflow_state_id\":\"" + state + "\"}";
      sqlite3_bind_text(log, 1, op, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(log, 2, "device", -1, SQLITE_STATIC);
      sqlite3_bind_text(log, 3, "user", -1, SQLITE_STATIC);
      sqlite3_bind_null(log, 4);
      sqlite3_bind_text(log, 5, "idea", -1, SQLITE_STATIC);
      sqlite3_bind_text(log, 6, id, -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(log, 7, "idea.create", -1, SQLITE_STATIC);
      sqlite3_bind_text(log, 8, payload.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_null(log, 9);
      sqlite3_bind_null(log, 10);
      sqlite3_bind_int64(log, 11, now);
      if (sqlite3_step(log) != SQLITE_DONE) fail("insert log");
      sqlite3_reset(log);
      bare.exec("COMMIT");
      // The journal line, appended under the same whole-file lock the vault uses.
      std::string line = "{\"id\":\"" + std::string(op) + "\",\"payload\":" + payload + "}\n";
      // Opened anew for each idea, so the open, the lock and the close are all part of the
      // measured cost. Closing the descriptor also releases the lock.
      int fd = ::open(journal.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
      ::flock(fd, LOCK_EX);
      if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) fail("journal");
      ::close(fd);
    }
  });
}

Measure bare_lists(const fs::path& vault) {
  Bare bare(vault);
  sqlite3_stmt* list = bare.prepare(kListSql);
  // An untimed pass first, matching the list request that warms up the host.
  bare.drain(list);
  size_t bytes = 0;
  Measure measured = measure_here([&] {
    for (int i = 0; i < kListRepeats; ++i) bytes += bare.drain(list);
  });
  // Guards against a fast result that comes from an empty vault.
  if (bytes == 0) fail("the list read nothing");
  return measured;
}

Measure bare_searches(const fs::path& vault, int count) {
  Bare bare(vault);
  sqlite3_stmt* search = bare.prepare(kSearchSql);
  std::vector<std::string> queries;
  // The search text is turned into an FTS query before the timing, so on this side that step is
  // free, while the host does its own handling of the raw text inside the measured time.
  for (int i = 0; i < count; ++i) queries.push_back(core::fts_query(search_text(i)));
  bare.drain(bare.prepare(kListSql));
  size_t bytes = 0;
  Measure measured = measure_here([&] {
    for (const auto& query : queries) {
      sqlite3_bind_text(search, 1, query.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(search, 2, kSearchLimit);
      bytes += bare.drain(search);
    }
  });
  if (bytes == 0) fail("the searches found nothing");
  return measured;
}

// --- The run ---------------------------------------------------------------------------------

struct Row {
  // Both functions get their own copy of the same source vault. from_empty picks the vault without
  // ideas, which the adds need for their ids and positions.
  const char* label;
  std::function<Measure(const fs::path&)> host;
  std::function<Measure(const fs::path&)> bare;
  bool from_empty;
  // Starts far above any real time, so the first round always replaces it.
  Measure best_host{1e300, 1e300};
  Measure best_bare{1e300, 1e300};
};

void keep_best(Measure& best, Measure measured) {
  // The two minimums are kept apart and may come from different rounds: 12.0 wall with 9.0 cpu,
  // then 11.0 with 9.5, leaves 11.0 and 9.0.
  best.wall_ms = std::min(best.wall_ms, measured.wall_ms);
  best.cpu_ms = std::min(best.cpu_ms, measured.cpu_ms);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  fs::path parent = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  // The default host is looked for beside this program's own binary, wherever it is started from.
  fs::path host_binary = fs::canonical("/proc/self/exe").parent_path() / "lumeno-cmdhost";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--rounds") {
      // atoi gives 0 for text that is not a number, so that and negative values become one round;
      // without a round the table would show the starting values.
      rounds = std::max(1, std::atoi(argv[i + 1]));
    } else if (flag == "--host") {
      host_binary = argv[i + 1];
    } else if (flag == "--dir") {
      parent = argv[i + 1];
    } else {
      fail("usage: lumeno_command_bench [--rounds N] [--host PATH] [--dir DIR]");
    }
  }
  if (!fs::exists(host_binary)) fail("no host at " + host_binary.string());

  std::string pattern = (parent / "lumeno-command-bench-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern must be a writable string.
  fs::path work = ::mkdtemp(pattern.data());
  fs::path empty = make_vault(work / "empty", 0);
  fs::path full = make_vault(work / "full", kIdeas);

  // The lambdas hold host_binary by reference and run only inside main. Within a row both sides
  // must do the same number of operations, or the ratio means nothing.
  std::vector<Row> rows;
  rows.push_back({"idea_add (2,000 in a row)",
                  [&](const fs::path& v) { return host_batch(host_binary, v, kIdeas, add_request); },
                  bare_adds, true});
  rows.push_back({"idea_list (2,000 summaries, 40 times)",
                  [&](const fs::path& v) { return host_batch(host_binary, v, kListRepeats, list_request); },
                  bare_lists, false});
  rows.push_back({"idea_search (2,000 queries, limit 50)",
                  [&](const fs::path& v) { return host_batch(host_binary, v, kSearches, search_request); },
                  [](const fs::path& v) { return bare_searches(v, kSearches); }, false});
  rows.push_back({"one search at a time (500)",
                  [&](const fs::path& v) { return host_round_trips(host_binary, v); },
                  [](const fs::path& v) { return bare_searches(v, kRoundTrips); }, false});

  for (int round = 0; round < rounds; ++round) {
    for (auto& row : rows) {
      const fs::path& source = row.from_empty ? empty : full;
      // Host and bare runs alternate within each round, so a slow spell of the machine tends to
      // touch both sides instead of one.
      keep_best(row.best_host, row.host(copy_vault(source, work / "host")));
      keep_best(row.best_bare, row.bare(copy_vault(source, work / "bare")));
    }
  }

  std::printf("vaults in %s, best of %d rounds\n", parent.c_str(), rounds);
  std::printf("%-40s %22s %22s %17s\n", "", "host ms", "bare SQL ms", "host / bare");
  std::printf("%-40s %11s %10s %11s %10s %8s %8s\n", "command", "wall", "cpu", "wall", "cpu", "wall", "cpu");
  for (const auto& row : rows) {
    // The ratio divides best by best: 30.0 ms against 12.0 ms prints 2.50x.
    std::printf("%-40s %11.1f %10.1f %11.1f %10.1f %7.2fx %7.2fx\n", row.label, row.best_host.wall_ms,
                row.best_host.cpu_ms, row.best_bare.wall_ms, row.best_bare.cpu_ms,
                row.best_host.wall_ms / row.best_bare.wall_ms, row.best_host.cpu_ms / row.best_bare.cpu_ms);
  }
  fs::remove_all(work);
  return 0;
}
