#include "core/database_by_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_errors.h"
#include "core/statement.h"

namespace lumeno::core {

namespace {

constexpr std::string_view kDescriptorFolder = "/proc/self/fd/";

sqlite3_vfs* g_system_vfs = nullptr;

// SQLite's own version makes every name absolute and follows every link in it, which would
// turn "/proc/self/fd/N" back into the folder's long path; such a name is kept as it is.
int full_pathname(sqlite3_vfs*, const char* name, int size, char* out) {
  std::string_view text(name);
  if (!text.starts_with(kDescriptorFolder)) return g_system_vfs->xFullPathname(g_system_vfs, name, size, out);
  if (text.size() >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, text.size() + 1);
  return SQLITE_OK;
}

// The system's VFS under a name of its own, but for the path above; registered once, never as
// the default. Everything else, the files' methods included, is the system VFS's own.
const char* vfs_name() {
  static sqlite3_vfs vfs;
  static std::once_flag registered;
  std::call_once(registered, [] {
    sqlite3_initialize();
    g_system_vfs = sqlite3_vfs_find(nullptr);
    vfs = *g_system_vfs;
    vfs.pNext = nullptr;
    vfs.zName = "lumeno-by-folder";
    vfs.xFullPathname = full_pathname;
    sqlite3_vfs_register(&vfs, 0);
  });
  return vfs.zName;
}

// The path as the path of a "file:" URI: "%", "?" and "#" would end or change it.
std::string uri_escaped(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

Result<DatabaseByFolder> DatabaseByFolder::open_through(const std::filesystem::path& file, int flags,
                                                       std::string (*name_of)(const std::string& path)) {
  std::filesystem::path folder_path = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
  int folder = ::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno_error("unable to open database file", file, errno);
  std::string path = std::string(kDescriptorFolder) + std::to_string(folder) + "/" + file.filename().native();
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(name_of(path).c_str(), &conn, flags, vfs_name());
  if (rc != SQLITE_OK) {
    Error error = storage_error(conn, rc);
    sqlite3_close_v2(conn);
    ::close(folder);
    return error;
  }
  return DatabaseByFolder(folder, conn);
}

Result<DatabaseByFolder> DatabaseByFolder::open(const std::filesystem::path& file, int flags) {
  return open_through(file, flags & ~SQLITE_OPEN_URI, [](const std::string& path) { return path; });
}

Result<DatabaseByFolder> DatabaseByFolder::open_file_only(const std::filesystem::path& file) {
  return open_through(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                      [](const std::string& path) { return "file:" + uri_escaped(path) + "?immutable=1"; });
}

DatabaseByFolder::DatabaseByFolder(DatabaseByFolder&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)), conn_(std::exchange(other.conn_, nullptr)) {}

DatabaseByFolder& DatabaseByFolder::operator=(DatabaseByFolder&& other) noexcept {
  if (this != &other) {
    close();
    folder_ = std::exchange(other.folder_, -1);
    conn_ = std::exchange(other.conn_, nullptr);
  }
  return *this;
}

DatabaseByFolder::~DatabaseByFolder() { close(); }

void DatabaseByFolder::close() {
  if (conn_ != nullptr) sqlite3_close_v2(std::exchange(conn_, nullptr));
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
}

}  // namespace lumeno::core
