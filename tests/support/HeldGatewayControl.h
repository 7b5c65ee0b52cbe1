#pragma once
// The test's side of the held gateway (heldgateway/HeldGateway.cpp): the module the engine loads,
// opened again by its path, so both use the same one.
#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace kavio::test {

class HeldGatewayControl {
public:
    explicit HeldGatewayControl(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
        if (handle_) {
            count_ = reinterpret_cast<int32_t (*)()>(dlsym(handle_, "heldGatewayCount"));
            text_ = reinterpret_cast<const char* (*)(int32_t)>(dlsym(handle_, "heldGatewayText"));
            tell_ = reinterpret_cast<int32_t (*)(uint32_t, const char*, int32_t)>(
                dlsym(handle_, "heldGatewayTell"));
            list_ = reinterpret_cast<void (*)(uint32_t, const char*, const char*)>(
                dlsym(handle_, "heldGatewayList"));
            unlist_ = reinterpret_cast<void (*)(uint32_t, const char*)>(dlsym(handle_, "heldGatewayUnlist"));
        }
    }
    ~HeldGatewayControl() {
        if (handle_)
            dlclose(handle_);
    }
    HeldGatewayControl(const HeldGatewayControl&) = delete;
    HeldGatewayControl& operator=(const HeldGatewayControl&) = delete;

    bool loaded() const { return count_ && text_ && tell_ && list_ && unlist_; }
    // Messages taken and not yet told.
    int held() const { return count_(); }
    std::string text(int index) const {
        const char* t = text_(index);
        return t ? t : "";
    }
    // The first message held for the contact (the gateway's transport id) is told on the engine's
    // next service step; false when none is held for it.
    bool tell(uint32_t transport, const std::string& contact, bool written) {
        return tell_(transport, contact.c_str(), written ? 1 : 0) != 0;
    }

    // The contact (the gateway's transport id) comes on the list, online, at the next service step.
    void list(uint32_t transport, const std::string& contact, const std::string& nick) {
        list_(transport, contact.c_str(), nick.c_str());
    }
    // The contact leaves the list at the next service step.
    void unlist(uint32_t transport, const std::string& contact) { unlist_(transport, contact.c_str()); }

private:
    void* handle_;
    int32_t (*count_)() = nullptr;
    const char* (*text_)(int32_t) = nullptr;
    int32_t (*tell_)(uint32_t, const char*, int32_t) = nullptr;
    void (*list_)(uint32_t, const char*, const char*) = nullptr;
    void (*unlist_)(uint32_t, const char*) = nullptr;
};

} // namespace kavio::test
