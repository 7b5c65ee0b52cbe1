// A restore from the client's own backup window, through the real main window on the default world
// with ICQ signed on through a gateway the test drives: pals come and go, through the engine as the
// gateway's contact added and removed bring them and through the client's own pal manager, while
// the restore runs and while its boxes are open. What the restore put in place stays as it put it.
#include "HeldIcqFixture.h"

#include "AccountBackup.h"
#include "KAVBackupForm.h"
#include "KAVBackupProgressForm.h"
#include "KWFileFinder.h"
#include "TempDir.h"
#include "WhenModal.h"
#include "kavioPalMan.h"

#include <QPushButton>

#include <gmock/gmock.h>

#include <cstdio>
#include <map>

using namespace mainform_test;
using kavio::test::readFile;
using kavio::test::TempDir;
using kavio::test::writeFile;
using ::testing::HasSubstr;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A uid's text form (20 hex digits) made of one number.
std::string uidText(int n) {
    char text[21];
    std::snprintf(text, sizeof text, "%020x", n);
    return text;
}

// An engine pal list of count uids, one hex line each, as the engine writes it.
std::string palList(int first, int count) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += (i ? "\r\n" : "") + uidText(first + i);
    return lines;
}

class ClientRestore : public HeldIcqFixture {
protected:
    void SetUp() override {
        HeldIcqFixture::SetUp();
        // The running account knows many pals.
        writeFile(KWFiles::AppFolder() + "pals", palList(1000, 25));

        // The backup: another account with two pals, its settings, the picture e-mail settings
        // and the window places.
        backedUp_ = {{"pals", palList(1, 2)},
                     {"palnames.dat", uidText(1) + "-Ann\r\n"},
                     {"kavio.ini", "[General]\r\nFirstRun=0\r\n[UserInfo]\r\nNickName=restored\r\n"},
                     {"kwhtmlmail.ini", "[SMTP]\r\nHost=mail.example.com\r\nPassword=secret\r\n"},
                     {"forminfo.ini", "[frmKAV2Main]\r\nLeft=40\r\nTop=50\r\n"},
                     {"eim.ini", "ICQHost=127.0.0.1\r\nICQPort=5190\r\n"}};
        for (const auto& [name, bytes] : backedUp_)
            writeFile(other_.file(name), bytes);
        TKWFileFinder finder;
        ASSERT_TRUE(AccountBackup::Run(finder, other_.folder(), archive(), false, {}).ok);
    }

    std::string archive() const { return archives_.file("other.kvb"); }

    // A started client with ICQ signed on.
    TfrmKAV2Main& signedOn() {
        TfrmKAV2Main& f = loggedIn();
        signOnIcq(f);
        return f;
    }

    // One pal change: a contact comes on the ICQ list or leaves it, or the user adds or deletes a
    // pal; then the loop runs, so that the engine serves what the gateway said.
    void changePals() {
        const int n = ++changes_;
        switch (n % 4) {
        case 0:
            gateway_.list(kIcqTransport, std::to_string(5000 + n), "Contact");
            break;
        case 1:
            gateway_.unlist(kIcqTransport, std::to_string(5000 + n - 1));
            break;
        case 2:
            if (PalMan)
                PalMan->AddPal(uidText(9000 + n));
            break;
        default:
            if (PalMan)
                PalMan->DeletePal(uidText(1000 + n % 25));
            break;
        }
        runFor(5);
    }
    void changePals(int times) {
        for (int i = 0; i < times; ++i)
            changePals();
    }

    // Restores the archive from the backup window the main window opens, and changes pals all the
    // while the progress window is up; how many changes came then.
    int restoreFromTheClientsWindow(TfrmKAV2Main& f, const std::string& path) {
        dialogs_.answerFileDialog(path);
        kavio::test::whenModal<TfrmKAVBackup>([](TfrmKAVBackup& w) { w.btnRestore->click(); });
        int during = 0;
        QTimer churn;
        QObject::connect(&churn, &QTimer::timeout, [this, &during] {
            if (qobject_cast<TfrmKAVBackupProgress*>(QApplication::activeModalWidget())) {
                ++during;
                changePals();
            }
        });
        churn.start(1);
        f.ShowBackupUtility();
        return during;
    }

    // Each file of the backup as it was backed up.
    void expectRestored() {
        for (const auto& [name, bytes] : backedUp_)
            EXPECT_EQ(readFile(KWFiles::AppFolder() + name), bytes) << name;
    }

    TempDir other_, archives_;
    std::map<std::string, std::string> backedUp_;
    int changes_ = 0;
};

TEST_F(ClientRestore, PalChangesDuringTheRestoreAndWhileItsBoxesAreOpenLeaveTheRestoredFilesAlone) {
    TfrmKAV2Main& f = signedOn();
    changePals(8);
    ASSERT_NE(readFile(KWFiles::AppFolder() + "pals"), palList(1000, 25)) << "the engine writes pal changes";

    dialogs_.answerMessageBox(vcl::mrOk, false, [this](const vcl::MessageBoxRequest& r) {
        changePals(8);
        return r.text == "The Restore Operation has Completed!";
    });
    dialogs_.answerMessageBox(vcl::mrOk, false, [this](const vcl::MessageBoxRequest& r) {
        changePals(8);
        return r.text.find("Your account files have been restored.") == 0;
    });
    EXPECT_GT(restoreFromTheClientsWindow(f, archive()), 0);
    EXPECT_TRUE(f.IsClosing());
    // After the close, and once the window and the settings are gone.
    changePals(8);
    form_.reset();
    Settings.reset();
    changePals(4);
    expectRestored();
}

// Once the restore goes ahead the client stops writing, whatever comes of it, and so it closes;
// the box says what happened. A restore that its checks refuse stops nothing.
TEST_F(ClientRestore, TheClientClosesOnceTheRestoreWentAheadAndSaysWhatCameOfIt) {
    TfrmKAV2Main& f = signedOn();
    // A folder where the restore puts a file: it fails before it moves anything.
    std::filesystem::create_directory(KWFiles::AppFolder() + "forminfo.ini");
    std::string pals, settings;
    dialogs_.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& r) {
        // The writers stopped before this box: from here on nothing changes.
        pals = readFile(KWFiles::AppFolder() + "pals");
        settings = readFile(KWFiles::AppFolder() + "kavio.ini");
        changePals(4);
        return r.caption == "Restore Failed" && r.text.find("forminfo.ini") != std::string::npos;
    });
    dialogs_.answerMessageBox(vcl::mrOk, false, [this](const vcl::MessageBoxRequest& r) {
        changePals(4);
        return r.icon == vcl::MsgIcon::Warning &&
               r.text.find("Nothing was restored: your account files are as they were.") == 0;
    });
    restoreFromTheClientsWindow(f, archive());
    EXPECT_TRUE(f.IsClosing());
    changePals(4);
    form_.reset();
    Settings.reset();
    EXPECT_EQ(readFile(KWFiles::AppFolder() + "pals"), pals) << "no writer runs on";
    EXPECT_EQ(readFile(KWFiles::AppFolder() + "kavio.ini"), settings) << "nor are the settings saved";
}

TEST_F(ClientRestore, ARestoreItsChecksRefuseLeavesTheClientRunningAndWriting) {
    TfrmKAV2Main& f = signedOn();
    writeFile(archives_.file("none.kvb"), "not an archive");
    dialogs_.answerMessageBox(vcl::mrOk, false, "The Restore Operation has Failed!");
    // The backup window stays open: the test closes it.
    kavio::test::whenModal<TfrmKAVBackupProgress>([](TfrmKAVBackupProgress&) {
        kavio::test::whenModal<TfrmKAVBackup>([](TfrmKAVBackup& w) { w.btnClose->click(); });
    });
    restoreFromTheClientsWindow(f, archives_.file("none.kvb"));
    EXPECT_FALSE(f.IsClosing());
    const std::string before = readFile(KWFiles::AppFolder() + "pals");
    PalMan->AddPal(uidText(77));
    EXPECT_THAT(readFile(KWFiles::AppFolder() + "pals"), HasSubstr(uidText(77)));
    EXPECT_NE(readFile(KWFiles::AppFolder() + "pals"), before);
}

} // namespace
