#pragma once
// A main window on a fresh engine (the default world), client folder and settings object,
// with the application loop joined to Qt's and every dialog answered from a script.
#include "KAV2Settings.h"
#include "KAVIOShareFiles.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "UnsavedFiles.h"
#include "VclApplication.h"
#include "VclApplicationLoop.h"
#include "dwyco_script.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mainform_test {

// The programs' application object; a test closes windows without ending the application.
class QtEnvironment : public kavio::test::QtEnvironment<QApplication> {
public:
    void SetUp() override {
        kavio::test::QtEnvironment<QApplication>::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
};

// "name(arg=value)" of every answer the engine got, calls and quick messages alike.
inline std::vector<std::string> engineAnswers() {
    std::vector<std::string> out;
    for (const auto& c : dwyco_script::calls()) {
        if (c.isCallback)
            continue;
        if (c.name == "dwyco_call_accept")
            out.push_back("accept(" + c.arg("chan_id") + ")");
        else if (c.name == "dwyco_call_reject")
            out.push_back("reject(" + c.arg("chan_id") + ", block=" + c.arg("block") + ")");
        else if (c.name == "dwyco_zap_accept")
            out.push_back("zap_accept(" + c.arg("offer_id") + ", always=" + c.arg("always_accept") + ")");
        else if (c.name == "dwyco_zap_reject")
            out.push_back("zap_reject(" + c.arg("offer_id") + ", ignore=" + c.arg("ignore_sender") + ")");
    }
    return out;
}

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        // Writes refused in an earlier test belong to its folder, not to this one.
        UnsavedFiles::Clear();
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        // What start-up puts in a new client folder: the shipped skins and sounds.
        KAVIOShareFiles::InstallMissing(KAVIOShareFiles::ShareFolder(), KWFiles::AppFolder());
        Settings = std::make_unique<TKAV2Settings>();
        Settings->FirstRun = false;
    }
    void TearDown() override {
        form_.reset();
        // Windows the tests left behind (administrator messages, the debug log).
        std::vector<QPointer<QWidget>> left;
        for (QWidget* w : QApplication::topLevelWidgets())
            left.emplace_back(w);
        for (QPointer<QWidget>& w : left)
            delete w.data();
        Settings.reset();
        dwyco_script::reset();
        EXPECT_TRUE(dialogs_.unanswered().empty()) << dialogs_.unanswered().front();
    }

    TfrmKAV2Main& form() {
        if (!form_)
            form_ = std::make_unique<TfrmKAV2Main>();
        return *form_;
    }

    // Shows the window and runs its first activation.
    TfrmKAV2Main& started() {
        TfrmKAV2Main& f = form();
        f.show();
        f.FormActivate();
        return f;
    }

    // A started client whose engine has logged in.
    TfrmKAV2Main& loggedIn() {
        TfrmKAV2Main& f = started();
        EXPECT_TRUE(runUntil([] { return callbackSeen("login_result"); }));
        return f;
    }

    // Runs Qt's loop as the program does (waiting, so the idle hook runs) until the
    // predicate holds or the limit passes.
    static bool runUntil(const std::function<bool()>& pred, int limitMs = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!pred() && clock.elapsed() < limitMs)
            runFor(10);
        return pred();
    }
    static void runFor(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Names of the engine calls logged so far (callbacks left out).
    static std::vector<std::string> callNames() {
        std::vector<std::string> names;
        for (const auto& c : dwyco_script::calls())
            if (!c.isCallback)
                names.push_back(c.name);
        return names;
    }
    static size_t countOf(const std::string& call) { return dwyco_script::calls(call).size(); }
    static bool callbackSeen(const std::string& kind) {
        for (const auto& c : dwyco_script::calls())
            if (c.isCallback && c.name == kind)
                return true;
        return false;
    }

    // The texts of the rows the message center lists as sent to the user, once it is opened with
    // sent messages shown and the user selected.
    static std::vector<std::string> listedAsSent(TfrmKAV2Main& f, const QString& user) {
        Settings->NoNagMC = true;
        f.btnMessageCenter->click();
        std::vector<std::string> sent;
        if (!f.FMessageCenter) {
            ADD_FAILURE() << "no message center";
            return sent;
        }
        TfrmMessageCenter& mc = *f.FMessageCenter;
        mc.chkShowSentMessages->setChecked(true);
        const auto users = mc.lvUsers->findItems(user, Qt::MatchExactly);
        if (users.isEmpty())
            return sent;
        mc.lvUsers->setCurrentItem(users.front(), 0,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        runUntil([] { return dwyco_script::pendingCallbacks() == 0; });
        for (int i = 0; i < mc.lvMsg->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = mc.lvMsg->topLevelItem(i);
            if (vcl::ListView::ImageIndex(row) == TfrmMessageCenter::MessageSent)
                sent.push_back(row->text(1).toStdString());
        }
        return sent;
    }

    // The visible windows' object names.
    static std::vector<std::string> visibleForms() {
        std::vector<std::string> names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                names.push_back(w->objectName().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    kavio::test::TempHome home_;
    kavio::test::TempDir runtime_;
    vcl::ApplicationLoop appLoop_;
    vcl::ScriptedDialogs dialogs_;
    std::unique_ptr<TfrmKAV2Main> form_;
};

} // namespace mainform_test
