// The MIME type a page file is served with, from its extension. Module scripts must be
// text/javascript or the web view refuses to run them.
#pragma once

#include <string_view>

namespace lumeno::desktop {

std::string_view mime_type_for_path(std::string_view path);

}  // namespace lumeno::desktop
