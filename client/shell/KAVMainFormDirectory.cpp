#include "KAVMainForm.h"

void TfrmKAV2Main::WireDirectoryEvents() {}
