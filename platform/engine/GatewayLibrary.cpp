/*
 * Loads the gateway shared library with dlopen and fills each function pointer by looking up its
 * export by name. open() unloads anything loaded before, takes only absolute paths and succeeds
 * only when every export resolves; otherwise it unloads again and returns the reason. close()
 * nulls the handle and every pointer.
 */
#include "GatewayLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace kavio::engine {

namespace {

constexpr char kLibraryName[] = "libtrelink.so";

// False when dlsym finds nothing; the && chain in open() stops at the first miss, which leaves the
// later pointers null.
template <class F>
bool bind(void* handle, const char* name, F*& out) {
    out = reinterpret_cast<F*>(dlsym(handle, name));
    return out != nullptr;
}

} // namespace

GatewayLibrary::~GatewayLibrary() {
    close();
}

std::string GatewayLibrary::defaultPath() {
    Dl_info info{};
    // dladdr on this function's own address gives the file of the object that holds it. When that
    // fails the bare name comes back, and open() then rejects it as not absolute.
    if (dladdr(reinterpret_cast<const void*>(&GatewayLibrary::defaultPath), &info) && info.dli_fname)
        return (std::filesystem::path(info.dli_fname).parent_path() / kLibraryName).string();
    return kLibraryName;
}

std::optional<std::string> GatewayLibrary::open(const std::string& path) {
    close();
    // An absolute path only: a bare name would search the loader's path.
    if (!std::filesystem::path(path).is_absolute())
        return "The gateway library " + path + " is not an absolute path";
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        return "The gateway library could not be loaded: " + std::string(why ? why : path);
    }
    const bool all = bind(h, "dllInit", init) && bind(h, "dllDeinit", deinit) &&
                     bind(h, "startTransport", startTransport) && bind(h, "stopTransport", stopTransport) &&
                     bind(h, "sendMessage", sendMessage) && bind(h, "addUser", addUser) &&
                     bind(h, "authorizationAnswer", authorizationAnswer) && bind(h, "keepAlive", keepAlive) &&
                     bind(h, "dllProcessEvents", processEvents) && bind(h, "dllEventHandle", eventHandle);
    // Stored before the check so that close() unloads the library when an export is missing.
    handle_ = h;
    if (!all) {
        close();
        return "The gateway library " + path + " lacks an export the engine needs";
    }
    return std::nullopt;
}

void GatewayLibrary::close() {
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
    init = nullptr;
    deinit = nullptr;
    startTransport = nullptr;
    stopTransport = nullptr;
    sendMessage = nullptr;
    addUser = nullptr;
    authorizationAnswer = nullptr;
    keepAlive = nullptr;
    processEvents = nullptr;
    eventHandle = nullptr;
}

} // namespace kavio::engine
