/*
 * Checks how the vault's folder is found from the two environment values, and how the
 * application's data folder is found from the vault's. The values are passed in as a structure, so
 * the cases neither read nor change the environment of the test program.
 */
#include "desktop/window/vault_dir.h"

#include <gtest/gtest.h>

namespace lumeno::desktop {
namespace {

TEST(VaultDirTest, FollowsTheDataHomeRule) {
  struct Case {
    const char* name;
    // XDG_DATA_HOME, then HOME. An unset value is nullopt and an empty one is ""; both are passed
    // over, as a relative path is.
    DataHomeEnvironment env;
    const char* expected;  // null: no folder can be found
  };
  const Case cases[] = {
      {"absolute XDG_DATA_HOME", {"/data/me", "/home/me"}, "/data/me/app.lumeno.local/LumenoVault"},
      {"relative XDG_DATA_HOME is ignored", {"data/me", "/home/me"}, "/home/me/.local/share/app.lumeno.local/LumenoVault"},
      {"empty XDG_DATA_HOME is ignored", {"", "/home/me"}, "/home/me/.local/share/app.lumeno.local/LumenoVault"},
      {"unset XDG_DATA_HOME", {std::nullopt, "/home/me"}, "/home/me/.local/share/app.lumeno.local/LumenoVault"},
      {"no HOME, absolute XDG_DATA_HOME", {"/data/me", std::nullopt}, "/data/me/app.lumeno.local/LumenoVault"},
      {"no HOME, no XDG_DATA_HOME", {std::nullopt, std::nullopt}, nullptr},
      {"no HOME, relative XDG_DATA_HOME", {"data", std::nullopt}, nullptr},
      {"empty HOME", {std::nullopt, ""}, nullptr},
      {"relative HOME", {std::nullopt, "me"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = resolve_vault_dir(c.env);
    if (c.expected == nullptr) {
      // Stops here if a folder was found after all, since error() is read next.
      ASSERT_FALSE(dir.ok());
      EXPECT_NE(dir.error().text().find("application data folder"), std::string::npos);
    } else {
      ASSERT_TRUE(dir.ok()) << dir.error().text();
      EXPECT_EQ(dir->string(), c.expected);
    }
  }
}

// The data folder is the vault folder's parent, so what is stored there lies next to LumenoVault
// and not inside it.
TEST(VaultDirTest, WebStorageSitsBesideTheVault) {
  EXPECT_EQ(app_data_dir_of("/data/me/app.lumeno.local/LumenoVault").string(), "/data/me/app.lumeno.local");
}

}  // namespace
}  // namespace lumeno::desktop
