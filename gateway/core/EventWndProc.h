#pragma once
// The hidden event window's procedure: socket notifications and look-up replies become calls on
// the socket objects, the HTTPS worker's posted messages calls on its request object.
#include "WindowMessages.h"

#include <cstdint>

// Posted by the HTTPS worker with its request object as wParam.
constexpr uint32_t WM_SINK_DATA = 0x700; // lParam: CReceivedBlock*, handed over
constexpr uint32_t WM_SINK_CONNECTED = 0x701;
constexpr uint32_t WM_SINK_ERROR = 0x702; // lParam: the code
constexpr uint32_t WM_SINK_CLOSED = 0x703;
// Socket notifications (wParam the socket handle) and host look-up replies (wParam the look-up).
constexpr uint32_t WM_SOCKET = 0x800;
constexpr uint32_t WM_READY_CONNECT = 0x801;

intptr_t EventWndProc(win32::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
