// The window manager's first procedures, through the real main window on the default world.
#include "MainFormFixture.h"

#include "AdminMsgForm.h"
#include "DebugForm.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWIni.h"
#include "ServerPasswordForm.h"
#include "WhenModal.h"

#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

#include <optional>
#include <string>

using namespace mainform_test;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

using WinMan = MainFormFixture;

// Answers the server password dialog: the text and OK, or Cancel.
void answerServerPassword(std::optional<QString> text) {
    kavio::test::whenModal<TfrmServerPassword>([text](TfrmServerPassword& dialog) {
        if (!text) {
            dialog.btnCancel->click();
            return;
        }
        dialog.txtPW->setText(*text);
        dialog.btnOK->click();
    });
}

TEST_F(WinMan, AServerPasswordIsStoredAndLoggedInWithOnlyWhenOneIsGiven) {
    TfrmKAV2Main& f = started();
    ASSERT_TRUE(f.ConMan);
    const std::string file = Settings->AppFolder + "server.lif";
    const std::string made = Settings->ServerPassword;

    for (const std::optional<QString>& nothing : {std::optional<QString>(), std::optional<QString>("")}) {
        dwyco_script::clearLog();
        answerServerPassword(nothing);
        KAVIOWinMan::ShowServerPassword();
        EXPECT_EQ(Settings->ServerPassword, made);
        EXPECT_EQ(KWIni::ReadString(file, "Main", "Server", ""), made);
        EXPECT_EQ(countOf("dwyco_database_login"), 0u);
    }

    dwyco_script::clearLog();
    answerServerPassword("from support");
    KAVIOWinMan::ShowServerPassword();
    EXPECT_EQ(Settings->ServerPassword, "from support");
    EXPECT_EQ(KWIni::ReadString(file, "Main", "Server", ""), "from support");
    EXPECT_TRUE(KWIni::ReadBool(file, "Main", "Set", false));
    ASSERT_EQ(countOf("dwyco_database_login"), 1u);
    EXPECT_EQ(dwyco_script::calls("dwyco_set_login_password").at(0).arg("len_password"), "12");
}

TEST_F(WinMan, FormsAreFoundByTheirExactClassInCreationOrder) {
    auto* first = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    auto* second = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    first->setObjectName("first");
    second->setObjectName("second");
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAdminMsg"), first);
    EXPECT_EQ(KAVIOWinMan::FindForm("tfrmadminmsg", KAVIOWinMan::SearchFrom::Last), second);
    EXPECT_EQ(KAVIOWinMan::FindForm("QDialog"), nullptr) << "no match by inheritance";
    delete first;
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAdminMsg"), second) << "a freed form leaves the list";
    delete second;
    EXPECT_EQ(KAVIOWinMan::FindForm("TfrmAdminMsg"), nullptr);
}

TEST_F(WinMan, RestoreFormByNameBringsTheNamedFormBack) {
    auto* note = KAVIOWinMan::CreateForm<TfrmAdminMsg>();
    note->setObjectName("frmNote");
    note->show();
    note->showMinimized();
    KAVIOWinMan::RestoreFormByName("frmnote");
    EXPECT_TRUE(note->isMinimized()) << "names compare exactly";
    KAVIOWinMan::RestoreFormByName("frmNote");
    EXPECT_FALSE(note->isMinimized());
    EXPECT_TRUE(note->isVisible());
}

TEST_F(WinMan, ToggleDebugLogFlipsTheSettingAndTheManager) {
    TfrmKAV2Main& f = started();
    Settings->Debug = false;
    KAVIOWinMan::ToggleDebugLog();
    EXPECT_TRUE(Settings->Debug);
    EXPECT_TRUE(f.ConMan->DebugMode);
    EXPECT_TRUE(DebugForm::DebugWindowExists());
    KAVIOWinMan::ToggleDebugLog();
    EXPECT_FALSE(Settings->Debug);
    EXPECT_FALSE(f.ConMan->DebugMode);
}

} // namespace
