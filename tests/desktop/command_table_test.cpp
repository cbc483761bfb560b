/*
 * Pins the table returned by command_table() as a whole: its size, how its entries spread over
 * gates and locks, and the exact names in the rarer groups. A second test looks names up through
 * find_command, which returns a null pointer when nothing matches.
 */
#include "desktop/commands/command_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace lumeno::desktop {
namespace {

TEST(CommandTable, holds_the_58_commands_with_their_gates_and_locks) {
  const auto& table = command_table();
  ASSERT_EQ(table.size(), 58u);
  std::set<std::string_view> names;
  for (const auto& spec : table) names.insert(spec.name);
  EXPECT_EQ(names.size(), 58u) << "a name appears twice";

  auto count = [&](auto pred) { return std::count_if(table.begin(), table.end(), pred); };
  // The counts tie together: 37 write, 15 read and 6 lockless entries make up the 58. With 35
  // gated commands, all of them writers, two writing commands are left that have no gate. A new
  // command shifts at least the size and one lock count.
  EXPECT_EQ(count([](const CommandSpec& s) { return s.gate != Gate::None; }), 35);
  EXPECT_EQ(count([](const CommandSpec& s) { return s.gate == Gate::WriteFull; }), 7);
  EXPECT_EQ(count([](const CommandSpec& s) { return s.lock == LockUse::Write; }), 37);
  EXPECT_EQ(count([](const CommandSpec& s) { return s.lock == LockUse::Read; }), 15);
  EXPECT_EQ(count([](const CommandSpec& s) { return s.lock == LockUse::None; }), 6);
  // Every gated command writes.
  EXPECT_EQ(count([](const CommandSpec& s) { return s.gate != Gate::None && s.lock != LockUse::Write; }), 0);

  std::set<std::string_view> full;
  for (const auto& spec : table) {
    if (spec.gate == Gate::WriteFull) full.insert(spec.name);
  }
  EXPECT_EQ(full, (std::set<std::string_view>{"idea_delete", "idea_hard_delete", "idea_empty_trash", "idea_restore",
                                              "todo_delete", "calendar_delete", "export_obsidian"}));
  std::set<std::string_view> lockless;
  for (const auto& spec : table) {
    if (spec.lock == LockUse::None) lockless.insert(spec.name);
  }
  EXPECT_EQ(lockless, (std::set<std::string_view>{"backup_restore", "welcome_seeded_get", "welcome_seeded_mark",
                                                  "update_check", "update_open_download", "waitlist_record_interest"}));

  // Set of distinct name lengths, so a rename can fail here while the counts above still hold. No
  // name has 17, 22 or 25 characters.
  std::set<size_t> lengths;
  for (const auto& spec : table) lengths.insert(spec.name.size());
  EXPECT_EQ(lengths, (std::set<size_t>{8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24, 26}));
}

TEST(CommandTable, names_match_whole_and_case_sensitively) {
  const auto& table = command_table();
  ASSERT_NE(find_command(table, "idea_list"), nullptr);
  // Near misses of a name that exists: other case, a blank or newline at either end, one letter
  // short, and nothing at all.
  for (const char* name : {"Idea_list", "IDEA_LIST", "idea_list ", " idea_list", "idea_lis", "idea_list\n", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(find_command(table, name), nullptr);
  }
}

}  // namespace
}  // namespace lumeno::desktop
