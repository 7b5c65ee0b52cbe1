#include "KAVMainForm.h"

void TfrmKAV2Main::WirePalEvents() {}
