// The application's fixed configuration: what the shell builds its one window and its page
// from. Nothing reads a configuration file for it.
#pragma once

#include <string_view>

#include "desktop/platform/app_version.h"

namespace lumeno::desktop {

inline constexpr std::string_view kProductName = "Lumeno";
inline constexpr std::string_view kAppIdentifier = "app.lumeno.local";
inline constexpr std::string_view kVaultFolderName = "LumenoVault";
// The web view's storage (local and session storage, caches) beside the vault.
inline constexpr std::string_view kWebViewFolderName = "webview";

inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Lumeno";
inline constexpr int kMainWindowWidth = 1180;
inline constexpr int kMainWindowHeight = 760;
inline constexpr int kMainWindowMinWidth = 720;
inline constexpr int kMainWindowMinHeight = 560;

inline constexpr std::string_view kPageEntry = "/index.html";

}  // namespace lumeno::desktop
