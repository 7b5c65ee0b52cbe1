// The message center's viewer: showing, playing and downloading the selected message.
#include "MessageCenterForm.h"

void TfrmMessageCenter::CreateViewer(QWidget*) {}
void TfrmMessageCenter::ShowMessage() {}
void TfrmMessageCenter::ClearView() {}
void TfrmMessageCenter::PlayMessage(bool) {}
void TfrmMessageCenter::StopMessage() {}
void TfrmMessageCenter::ViewStopped(int) {}
void TfrmMessageCenter::ServerMessageStatus(int, int, const std::string&) {}
void TfrmMessageCenter::ServerMessageProgress(int, const char*, int) {}
void TfrmMessageCenter::AnswerPalAuthorization(bool) {}
void TfrmMessageCenter::OpenLink(const QString&) {}
std::string TfrmMessageCenter::InsertIntoBody(const std::string& Text, const std::string&, bool) {
    return Text;
}
void TfrmMessageCenter::DisplayText(const std::string&, bool, bool) {}
void TfrmMessageCenter::ShowAttachment(bool, const std::string&) {}
bool TfrmMessageCenter::LoadPicture(const std::string&) {
    return false;
}
void TfrmMessageCenter::DrawFrame(const void*, int, int, int) {}
