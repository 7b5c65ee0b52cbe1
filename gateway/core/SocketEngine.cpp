/*
 * The factory: each engine it returns is a CAsyncSocketEngine for the observer.
 */
#include "SocketEngine.h"

#include "AsyncSocketEngine.h"

std::unique_ptr<CSocketEngine> CSocketEngine::create(CSocketObserver& observer) {
    return std::make_unique<CAsyncSocketEngine>(observer);
}
