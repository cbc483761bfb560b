#include "core/builtin_perspectives.h"

#include <string>

#include "core/ids.h"

namespace lumeno::core {

const std::vector<std::pair<std::string_view, std::string_view>>& builtin_perspectives() {
  static const std::vector<std::pair<std::string_view, std::string_view>> list = {
      {"价值", "整体回报与长期意义"},
      {"成本", "需要投入的时间、精力与资源"},
      {"风险", "可能的负面影响与不确定性"},
      {"可行性", "以现有条件落地的现实程度"},
      {"紧迫性", "时间敏感度与拖延的代价"},
  };
  return list;
}

const std::vector<std::string_view>& retired_perspective_names() {
  static const std::vector<std::string_view> names = {
      "工程可行性", "时间成本", "长期复利", "维护成本", "隐私与安全", "Agent 兼容性", "当前紧急度",
      "情绪驱动力", "长期价值", "投入成本", "维护负担", "战略契合",   "内在驱动",
  };
  return names;
}

Status ensure_perspectives(App& app) {
  Database& db = *app.db;
  TRY(db.exec(
      "CREATE TABLE IF NOT EXISTS perspectives( id TEXT PRIMARY KEY, name TEXT NOT NULL, description TEXT, "
      "weight REAL DEFAULT 1.0, is_active INTEGER DEFAULT 1, created_at INTEGER NOT NULL )"));

  auto retire = TRY(db.prepare("UPDATE perspectives SET is_active = 0 WHERE id = ?1 AND is_active = 1"));
  for (auto name : retired_perspective_names()) {
    TRY(retire.reset());
    retire.bind(1, "persp_default_" + std::string(name));
    TRY(retire.run());
  }

  auto insert = TRY(db.prepare(
      "INSERT OR IGNORE INTO perspectives(id, name, description, weight, is_active, created_at) "
      "VALUES(?1, ?2, ?3, ?4, 1, ?5)"));
  for (const auto& [name, description] : builtin_perspectives()) {
    int64_t now = TRY(now_ms());
    TRY(insert.reset());
    insert.bind(1, "persp_default_" + std::string(name)).bind(2, name).bind(3, description).bind(4, 1.0).bind(5, now);
    TRY(insert.run());
  }
  return {};
}

}  // namespace lumeno::core
