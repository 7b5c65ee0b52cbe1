#include "VclApplication.h"

namespace vcl {

Application& Application::instance() {
    static Application app;
    return app;
}

} // namespace vcl
