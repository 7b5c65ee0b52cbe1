#pragma once
// Reads the system's font configuration on a thread of its own while the client starts, so
// the first window that measures text finds the font database filled (or nearly) instead of
// filling it then. The database is shared by all threads and guarded by Qt; the GUI thread
// simply waits for it when it needs a font sooner. Made after the application object and
// gone before it: the destructor waits for the thread.
#include <thread>

class KAVFontWarmUp {
public:
    KAVFontWarmUp();
    ~KAVFontWarmUp();
    KAVFontWarmUp(const KAVFontWarmUp&) = delete;
    KAVFontWarmUp& operator=(const KAVFontWarmUp&) = delete;

private:
    std::thread thread_;
};
