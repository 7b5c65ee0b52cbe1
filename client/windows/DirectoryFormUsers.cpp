#include "DirectoryForm.h"

void TfrmDirectory::ClearUserList() {}
void TfrmDirectory::AddEntry(const std::string&, const std::string&, const std::string&, const std::string&,
                             int, bool) {}
void TfrmDirectory::DirectoryLoaded() {}
void TfrmDirectory::FetchingDirectory() {}
void TfrmDirectory::SetServerStatus(const std::string&) {}
void TfrmDirectory::ShowRoomStatus(const std::string&) {}
void TfrmDirectory::AddUserToPublicChat(int, const std::string&) {}
void TfrmDirectory::CallSelected() {}
void TfrmDirectory::SendMessageTo(bool) {}
void TfrmDirectory::ShowUserDetails() {}
void TfrmDirectory::ShowSelectedProfile() {}
void TfrmDirectory::EnterSelectedRoom() {}
void TfrmDirectory::CreateRoom() {}
void TfrmDirectory::DeleteRoom() {}
void TfrmDirectory::JoinConference() {}
void TfrmDirectory::RefreshList() {}
void TfrmDirectory::ShowFiltering() {}
void TfrmDirectory::ToggleFindPanel() {}
