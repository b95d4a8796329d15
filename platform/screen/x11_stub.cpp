// Builds without Xlib have no x11 backend; with it, screen/x11/ defines these.
#ifndef W16_HAVE_X11
#include "screen/backend.h"

namespace w16 {

std::unique_ptr<Backend> make_x11_backend(const BackendOptions&, std::string& error) {
    error = "this build has no X11 support";
    return nullptr;
}

bool x11_backend_built() { return false; }

}  // namespace w16
#endif
