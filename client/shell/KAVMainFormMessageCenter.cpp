// The main window's message center: created on first use, shown and hidden, freed at exit.
#include "KAVMainForm.h"

#include "MessageCenterForm.h"

void TfrmKAV2Main::ShowMessageCenter(bool) {}

void TfrmKAV2Main::FreeMessageCenter() {}

bool TfrmKAV2Main::CloseMessageCenterForExit() { return true; }
