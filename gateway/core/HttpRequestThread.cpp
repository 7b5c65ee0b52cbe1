#include "HttpRequestThread.h"

#include "EventWndProc.h"
#include "OrbiListener.h"
#include "ReceivedBlock.h"

#include <functional>

namespace {

// Runs on the library's thread: the message goes to the event window unless its request has
// been aborted or replaced meanwhile, or the window is gone.
void deliver(win32::EventLoop* loop, win32::WindowHandle window, CHttpRequestThread* self,
             const std::weak_ptr<int>& token, uint32_t message, std::shared_ptr<CReceivedBlock> block,
             std::function<void()> beforeSend = {}) {
    loop->post([loop, window, self, token, message, block, beforeSend] {
        if (token.expired() || !loop->isWindow(window))
            return;
        if (beforeSend)
            beforeSend();
        intptr_t lParam = 0;
        if (block)
            lParam = reinterpret_cast<intptr_t>(new CReceivedBlock{std::move(block->bytes)});
        loop->sendMessage(window, message, reinterpret_cast<uintptr_t>(static_cast<CWindowEventSink*>(self)),
                          lParam);
    });
}

} // namespace

CHttpRequestThread::CHttpRequestThread(CSocketObserver* observer)
    : loop(win32::EventLoop::current()), window(COrbiListener::getEventWindow()), observer(observer) {
    initHttpsOnce();
}

CHttpRequestThread::~CHttpRequestThread() {
    stop();
}

void CHttpRequestThread::start() {
    stop();
    if (!loop)
        return;
    abort = std::make_shared<std::atomic<bool>>(false);
    token = std::make_shared<int>(0);
    thread =
        std::thread(&CHttpRequestThread::run, request, loop, window, this, std::weak_ptr<int>(token), abort);
}

void CHttpRequestThread::stop() {
    token.reset();
    if (abort)
        abort->store(true);
    if (thread.joinable())
        thread.join();
}

void CHttpRequestThread::run(CHttpsGetRequest request, win32::EventLoop* loop, win32::WindowHandle window,
                             CHttpRequestThread* self, std::weak_ptr<int> token,
                             std::shared_ptr<std::atomic<bool>> abort) {
    CHttpsFailure failure;
    if (std::optional<std::string> reply = httpsGet(request, *abort, &failure); reply && !reply->empty()) {
        auto block = std::make_shared<CReceivedBlock>();
        block->bytes.assign(reply->begin(), reply->end());
        deliver(loop, window, self, token, WM_SINK_DATA, std::move(block));
        failure = {};
    }
    // The reason is the worker's to keep once the request is surely still its own.
    deliver(loop, window, self, token, WM_SINK_CLOSED, nullptr, [self, failure] { self->failure = failure; });
}

void CHttpRequestThread::OnReceive(const uint8_t* bytes, int length) {
    if (!observer)
        return;
    for (int i = 0; i < length; ++i)
        observer->meByteReceived(bytes[i]);
}

void CHttpRequestThread::OnClose() {
    // The observer may delete this object from inside the call: nothing of it is used afterwards.
    if (observer)
        observer->ConnectionFailed(0);
}
