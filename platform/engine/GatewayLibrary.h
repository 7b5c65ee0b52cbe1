#pragma once
// The instant-messaging gateway, loaded at run time from a shared library: the handle and the
// exports the engine uses, bound by name. Closing unloads it.
#include "trelink.h"

#include <optional>
#include <string>

namespace kavio::engine {

class GatewayLibrary {
public:
    GatewayLibrary() = default;
    ~GatewayLibrary();
    GatewayLibrary(const GatewayLibrary&) = delete;
    GatewayLibrary& operator=(const GatewayLibrary&) = delete;

    // The library beside the engine's own.
    static std::string defaultPath();

    // Loads the library and binds every export; on failure a text saying why, and nothing loaded.
    std::optional<std::string> open(const std::string& path);
    void close();
    bool loaded() const { return handle_ != nullptr; }

    decltype(::dllInit)* init = nullptr;
    decltype(::dllDeinit)* deinit = nullptr;
    decltype(::startTransport)* startTransport = nullptr;
    decltype(::stopTransport)* stopTransport = nullptr;
    decltype(::sendMessage)* sendMessage = nullptr;
    decltype(::addUser)* addUser = nullptr;
    decltype(::authorizationAnswer)* authorizationAnswer = nullptr;
    decltype(::keepAlive)* keepAlive = nullptr;
    decltype(::dllProcessEvents)* processEvents = nullptr;
    decltype(::dllEventHandle)* eventHandle = nullptr;

private:
    void* handle_ = nullptr;
};

} // namespace kavio::engine
