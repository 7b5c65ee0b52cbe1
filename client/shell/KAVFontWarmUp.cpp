#include "KAVFontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

KAVFontWarmUp::KAVFontWarmUp() {
    // Asking for the families fills the database; the answer itself is not needed.
    thread_ = std::thread([] { (void)QFontDatabase::families(); });
}

KAVFontWarmUp::~KAVFontWarmUp() {
    if (thread_.joinable())
        thread_.join();
}
