#include "core/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <toml++/toml.h>

#include "core/file_io.h"
#include "core/ids.h"
#include "core/statement.h"
#include "core/text.h"

namespace lumeno::core {

namespace {

// Reads a whole regular file; the error text is the operating system's reason. A pipe or a
// device in its place is refused, never waited on.
Result<std::string> read_file(const std::filesystem::path& path) {
  int open_error = 0;
  int fd = open_regular_file(path, O_RDONLY, 0, &open_error);
  if (fd < 0) return plain(open_error_text(open_error));
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return plain(std::strerror(err));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// The file as configuration text: readable and valid UTF-8.
Result<std::string> read_config_text(const std::filesystem::path& path) {
  std::string bytes = TRY(read_file(path));
  if (!is_valid_utf8(bytes)) return plain("stream did not contain valid UTF-8");
  return bytes;
}

Error type_mismatch(std::string_view key, std::string_view expected) {
  return plain("invalid type for key `" + std::string(key) + "`: expected " + std::string(expected));
}

Error missing_key(std::string_view key) { return plain("missing field `" + std::string(key) + "`"); }

// A key that must be present when its table is.
template <class T>
Result<T> required(const toml::table& table, std::string_view key, std::string_view type_name) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return missing_key(key);
  const auto* value = node->as<T>();
  if (value == nullptr) return type_mismatch(key, type_name);
  return value->get();
}

// A key that keeps its default when missing, but must have the right type when present.
template <class T, class Field>
Status optional_key(const toml::table& table, std::string_view key, std::string_view type_name, Field& field) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return {};
  const auto* value = node->as<T>();
  if (value == nullptr) return type_mismatch(key, type_name);
  field = value->get();
  return {};
}

Result<RelayConfig> map_relay(const toml::table& table) {
  RelayConfig relay;
  TRY(optional_key<std::string>(table, "endpoint", "a string", relay.endpoint));
  TRY(optional_key<std::string>(table, "workspace_id", "a string", relay.workspace_id));
  TRY(optional_key<std::string>(table, "device_id", "a string", relay.device_id));
  TRY(optional_key<std::string>(table, "auth_token_env", "a string", relay.auth_token_env));
  TRY(optional_key<std::string>(table, "package_key_env", "a string", relay.package_key_env));
  TRY(optional_key<bool>(table, "package_encryption", "a boolean", relay.package_encryption));
  TRY(optional_key<bool>(table, "verify_tls", "a boolean", relay.verify_tls));
  return relay;
}

Result<SyncConfig> map_sync(const toml::table& table) {
  SyncConfig sync;
  sync.enabled = TRY(required<bool>(table, "enabled", "a boolean"));
  sync.mode = TRY(required<std::string>(table, "mode", "a string"));
  const toml::node* relay = table.get("relay");
  if (relay == nullptr) return missing_key("relay");
  if (!relay->is_table()) return type_mismatch("relay", "a table");
  sync.relay = TRY(map_relay(*relay->as_table()));
  return sync;
}

Result<FileConfig> map_file(const toml::table& root) {
  FileConfig config;
  const toml::node* sync = root.get("sync");
  if (sync == nullptr) return config;
  if (!sync->is_table()) return type_mismatch("sync", "a table");
  config.sync = TRY(map_sync(*sync->as_table()));
  return config;
}

// The controls that a literal string cannot hold: below U+0020 and U+007F. The C1 range
// (U+0080 to U+009F) is ordinary text to TOML.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool fits_literal(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return false;
  if (text.find("'''") != std::string_view::npos) return false;
  if (text.ends_with('\'')) return false;
  for (char c : text) {
    if (is_control(c) && c != '\t' && c != '\n') return false;
  }
  return true;
}

void append_basic_escaped(std::string& out, std::string_view text, bool multi_line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '\n':
        if (multi_line) {
          out += '\n';
          break;
        }
        [[fallthrough]];
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0f];
        } else {
          out += ch;
        }
    }
  }
}

bool contains_line_feed(std::string_view text) { return text.find('\n') != std::string_view::npos; }

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

void append_line(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += " = ";
  out += value;
  out += '\n';
}

}  // namespace

Result<FileConfig> parse_config(std::string_view text) {
  try {
    toml::table root = toml::parse(text);
    return map_file(root);
  } catch (const toml::parse_error& error) {
    return plain(std::string(error.description()));
  } catch (const std::exception& error) {
    return plain(error.what());
  }
}

std::string toml_string(std::string_view text) {
  std::string out;
  if (fits_literal(text)) {
    bool multi_line = contains_line_feed(text);
    std::string_view quote = multi_line || text.find('\'') != std::string_view::npos ? "'''" : "'";
    out += quote;
    // A line feed right after the opening quotes is dropped by readers, so one is written.
    if (multi_line) out += '\n';
    out += text;
    out += quote;
    return out;
  }
  if (contains_line_feed(text)) {
    out += "\"\"\"\n";
    append_basic_escaped(out, text, true);
    out += "\"\"\"";
    return out;
  }
  out += '"';
  append_basic_escaped(out, text, false);
  out += '"';
  return out;
}

Result<std::string> serialize_config(const FileConfig& config) {
  const SyncConfig& sync = config.sync;
  const RelayConfig& relay = sync.relay;
  for (const std::string* text : {&sync.mode, &relay.endpoint, &relay.workspace_id, &relay.device_id,
                                  &relay.auth_token_env, &relay.package_key_env}) {
    if (!is_valid_utf8(*text)) return plain("failed to serialize config");
  }
  std::string out;
  out += "[sync]\n";
  append_line(out, "enabled", bool_text(sync.enabled));
  append_line(out, "mode", toml_string(sync.mode));
  out += "\n[sync.relay]\n";
  append_line(out, "endpoint", toml_string(relay.endpoint));
  append_line(out, "workspace_id", toml_string(relay.workspace_id));
  append_line(out, "device_id", toml_string(relay.device_id));
  append_line(out, "auth_token_env", toml_string(relay.auth_token_env));
  append_line(out, "package_key_env", toml_string(relay.package_key_env));
  append_line(out, "package_encryption", bool_text(relay.package_encryption));
  append_line(out, "verify_tls", bool_text(relay.verify_tls));
  return out;
}

Status write_config_text(const std::filesystem::path& root, std::string_view text) {
  const std::filesystem::path path = root / kConfigFileName;
  auto failed = [&](int err) { return plain("failed to write " + path.string() + ": " + std::strerror(err)); };

  // The rename must not get round what a plain write would refuse: a file we may not write.
  struct stat existing {};
  bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && ::access(path.c_str(), W_OK) != 0) return failed(errno);

  std::string temp_name = ".";
  temp_name.append(kConfigFileName).append(".").append(new_prefixed_id("tmp"));
  const std::filesystem::path temp = root / temp_name;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failed(errno);
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return failed(err);
  };
  if (exists && S_ISREG(existing.st_mode) && ::fchmod(fd, existing.st_mode & 07777) != 0) return abandon(errno);
  if (int err = write_all(fd, text); err != 0) return abandon(err);
  if (::fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return failed(err);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return failed(err);
  }
  return {};
}

Status write_config_device_id(const std::filesystem::path& root, std::string_view device_id) {
  const std::filesystem::path path = root / kConfigFileName;
  auto text = read_config_text(path);
  if (!text.ok()) return plain("failed to read " + path.string());
  auto config = parse_config(*text);
  if (!config.ok()) return plain("invalid config: " + path.string());
  config->sync.relay.device_id = std::string(device_id);
  auto serialized = serialize_config(*config);
  if (!serialized.ok()) return serialized.release_error();
  if (!write_config_text(root, *serialized).ok()) return plain("failed to write " + path.string());
  return {};
}

namespace {

constexpr std::string_view kSelectDeviceId = "SELECT device_id FROM device_info WHERE id = 1";
constexpr std::string_view kStoreDeviceId = "INSERT OR REPLACE INTO device_info(id, device_id) VALUES(1, ?1)";

Result<std::optional<std::string>> stored_device_id(Database& db) {
  auto select = TRY(db.prepare(kSelectDeviceId));
  if (!TRY(select.step())) return std::optional<std::string>();
  return select.optional_text(0);
}

Status store_device_id(Database& db, const std::string& device_id) {
  auto store = TRY(db.prepare(kStoreDeviceId));
  store.bind(1, device_id);
  return store.run();
}

// The relay's device_id from the file, when the file reads as configuration.
std::optional<std::string> file_device_id(const std::filesystem::path& root) {
  auto text = read_config_text(root / kConfigFileName);
  if (!text.ok()) return std::nullopt;
  auto config = parse_config(*text);
  if (!config.ok()) return std::nullopt;
  return std::move(config->sync.relay.device_id);
}

}  // namespace

namespace {

// The id as the database settles it: the stored one, else the file's, else a new one;
// `rewrite_file` says whether the file is to be brought in line once it is committed.
Result<std::string> settle_device_id(Database& db, const std::filesystem::path& root, bool& rewrite_file) {
  std::optional<std::string> stored = TRY(stored_device_id(db));
  if (stored && !is_blank(*stored)) {
    // A file that already mirrors the id keeps the user's comments and other keys.
    rewrite_file = file_device_id(root) != stored;
    return std::move(*stored);
  }
  if (std::optional<std::string> from_file = file_device_id(root); from_file && !is_blank(*from_file)) {
    TRY(store_device_id(db, *from_file));
    return std::move(*from_file);
  }
  std::string made = new_prefixed_id("device");
  TRY(store_device_id(db, made));
  rewrite_file = true;
  return made;
}

}  // namespace

Result<std::string> ensure_device_id(Database& db, const std::filesystem::path& root) {
  // Read and write in one transaction: two Apps opening a vault without an id at once must
  // settle on the same one.
  TRY(db.exec("BEGIN IMMEDIATE"));
  bool rewrite_file = false;
  Result<std::string> settled = settle_device_id(db, root, rewrite_file);
  if (!settled.ok()) {
    if (db.in_transaction()) (void)db.exec("ROLLBACK");
    return settled;
  }
  TRY(db.exec("COMMIT"));
  if (rewrite_file) (void)write_config_device_id(root, *settled);
  return settled;
}

}  // namespace lumeno::core
