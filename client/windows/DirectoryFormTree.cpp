#include "DirectoryForm.h"

void TfrmDirectory::ClearServerTree() {}
void TfrmDirectory::AddServer(const std::string&, const std::string&, bool) {}
void TfrmDirectory::ServerListDone() {}
