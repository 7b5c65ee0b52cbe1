/*
 * Tracks, for each thread, the innermost open no-wait stretch, and lets checkModal stop the
 * program when a wait begins inside one.
 */
#include "ModalGuard.h"

#include <cstdio>
#include <cstdlib>

#if defined(KAVIO_MODAL_GUARD) && defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace vcl {

namespace {

thread_local const char* innermost = nullptr;

} // namespace

// Scopes nest as a chain: each saves the name that was innermost, so its destructor brings back
// the outer stretch's name.
NoModalScope::NoModalScope(const char* where) : outer_(innermost) {
    innermost = where;
}

NoModalScope::~NoModalScope() {
    innermost = outer_;
}

const char* noModalScope() {
    return innermost;
}

void checkModal(const std::string& what) {
#ifdef KAVIO_MODAL_GUARD
    if (!innermost)
        return;
    std::fprintf(stderr, "kavio: %s started inside %s, where nothing may wait on the user\n", what.c_str(),
                 innermost);
#ifdef __SANITIZE_ADDRESS__
    __sanitizer_print_stack_trace();
#endif
    std::fflush(stderr);
    std::abort();
#else
    (void)what;
#endif
}

} // namespace vcl
