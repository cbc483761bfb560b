// A stand-in for the libraries the window loads (WebKitGTK, JavaScriptCore): built without RTTI
// and without the sanitizers, and using std::shared_ptr itself. Its last release of an object
// that hands out shared_from_this calls the standard library's out-of-line
// _Sp_counted_base::_M_release_last_use_cold, as theirs do.
#include <memory>

namespace {

struct Shared : std::enable_shared_from_this<Shared> {
  int value = 1;
};

}  // namespace

extern "C" int foreign_library_release_shared() {
  auto owner = std::make_shared<Shared>();
  int value = owner->shared_from_this()->value;
  owner.reset();
  return value;
}
