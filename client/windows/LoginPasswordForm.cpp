#include "LoginPasswordForm.h"

#include "DialogService.h"
#include "KAV2Settings.h"
#include "KAVIOglobal.h"

TfrmLoginPassword::TfrmLoginPassword(QWidget* parent) : QDialog(parent) {
    setObjectName("frmLoginPassword");
    setWindowTitle("Login Password");
}

int TfrmLoginPassword::ShowModal() {
    vcl::InputBoxRequest request;
    request.caption = "Login Password";
    request.prompt = "A password is required to use this program";
    request.password = true;
    for (;;) {
        const std::optional<std::string> typed = vcl::dialogs().inputBox(request);
        if (!typed || !Settings)
            return vcl::mrCancel;
        if (Settings->CheckStartingPW(*typed))
            return vcl::mrOk;
        KAVIOglobal::SkinMessageBox("", "Incorrect Password, Please try again.", vcl::mbOK,
                                    KAVIOglobal::mtError);
    }
}
