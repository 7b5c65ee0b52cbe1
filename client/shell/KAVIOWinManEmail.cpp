// Picture e-mail windows.
#include "KAVIOWinMan.h"

namespace KAVIOWinMan {

void ShowEmailForm() {}

TfrmEmail* FindEmailForm(int) {
    return nullptr;
}

} // namespace KAVIOWinMan
