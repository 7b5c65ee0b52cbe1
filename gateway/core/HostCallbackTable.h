#pragma once
// The host's eleven callbacks, in slot order. Each text is a pointer to a zero-terminated copy,
// valid only during the call, followed by its length in bytes (the zero not counted).
#include <cstdint>

extern "C" {
typedef void (*ContactAddedProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                 const char* nick, int32_t nickLength, int32_t status);
typedef void (*ContactProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength);
typedef void (*ContactTextProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                const char* text, int32_t textLength);
typedef void (*StatusChangedProc)(uint32_t networkId, const char* contactId, int32_t contactIdLength,
                                  int32_t status);
typedef void (*NetworkProc)(uint32_t networkId);
typedef void (*NoticeProc)(uint32_t networkId, int32_t code);
}

struct HostCallbackTable {
    ContactAddedProc contactAdded;
    ContactProc contactRemoved;
    ContactTextProc messageReceived;
    StatusChangedProc statusChanged;
    NetworkProc transportConnected;
    NetworkProc transportDisconnected;
    ContactProc authorizationRequest;
    ContactTextProc nickChanged;
    ContactProc userAddedToIgnorList;
    ContactProc userRemovedFromIgnorList;
    NoticeProc notice;
};
