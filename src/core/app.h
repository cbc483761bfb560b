// App is the handle of one opened vault: its root folder, who acts (actor type and id), the
// device id, the Database and whether the full-text index could be probed at opening. Every
// core operation takes an App; it has no lock of its own and is used by one task at a time.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/db.h"

namespace lumeno::core {

struct App {
  std::filesystem::path root;
  std::string actor_type;
  std::optional<std::string> actor_id;
  std::string device_id;
  std::unique_ptr<Database> db;
  bool fts_enabled = false;
  // True when this opening found no database (missing, empty or a dangling link) and made a
  // new one; the automatic backup then keeps what it held rather than overwrite it.
  bool created_database = false;
};

}  // namespace lumeno::core
