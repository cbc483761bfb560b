/*
 * Joins the policy into one string; each hash follows 'self' after a space, so with no hashes
 * script-src stays at 'self' alone.
 */
#include "desktop/window/content_policy.h"

namespace lumeno::desktop {

std::string content_security_policy(std::span<const std::string_view> inline_script_hashes) {
  std::string script_src = "script-src 'self'";
  for (std::string_view hash : inline_script_hashes) {
    script_src += ' ';
    script_src += hash;
  }
  return "default-src 'self'; " + script_src +
         "; connect-src 'none'; img-src 'self'; style-src 'self' 'unsafe-inline'";
}

}  // namespace lumeno::desktop
