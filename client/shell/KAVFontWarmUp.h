#pragma once
// Reads the system's fonts on a thread of their own while the client starts, so the first window
// that measures or draws text finds them ready (or nearly) instead of loading them then.
// Two stages: fontconfig's own configuration, which needs no application object and so starts
// at the top of main(), and Qt's font database, filled from it once the application exists.
// The database is shared by all threads and guarded by Qt; the GUI thread simply waits for it
// when it needs a font sooner.
#include <future>
#include <thread>

class KAVFontWarmUp {
public:
    // Starts reading fontconfig's configuration. The answer's destructor waits for the reading.
    static std::shared_future<void> ReadConfiguration();

    // Made after the application object and gone before it: the destructor waits for the
    // thread. The thread first waits for the configuration.
    explicit KAVFontWarmUp(std::shared_future<void> configuration);
    ~KAVFontWarmUp();
    KAVFontWarmUp(const KAVFontWarmUp&) = delete;
    KAVFontWarmUp& operator=(const KAVFontWarmUp&) = delete;

private:
    std::thread thread_;
};
