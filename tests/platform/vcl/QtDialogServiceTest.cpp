/*
 * Tests QtDialogService by answering its modal dialogs the way a user would. Each service call
 * blocks in the dialog's own event loop. So every test first calls whenShown, which starts a timer
 * that polls for the modal widget, runs the given action on it, and guards against dialogs that
 * never appear or never close. The tests check several things: how button sets map to results, how
 * caption, text, icon, owner and check box reach the message box, and that Escape cancels. They
 * also cover input and file dialogs returning text, a path or nothing, and the conversion of
 * description|pattern filter strings into Qt's filter syntax.
 */
#include "QtDialogService.h"

#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

using namespace vcl;

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Runs act on the modal dialog as soon as one is up, the way a person would answer it.
// A dialog that act leaves open, or one of another kind, fails the test and is closed, so a
// broken test fails instead of hanging.
template <typename Dialog>
void whenShown(std::function<void(Dialog*)> act) {
    // Parenting the timer to qApp keeps it alive after whenShown returns, which happens before the
    // dialog exists.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    // The count lives in shared storage because the lambda captures by copy and is not mutable, so
    // a plain captured int could not advance between ticks.
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<Dialog*>(modal)) {
            timer->stop();
            timer->deleteLater();
            // Because the dialog is the context object, this shot is dropped if the dialog is
            // destroyed before three seconds pass.
            QTimer::singleShot(3000, dialog, [dialog] {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            });
            // act runs inside the dialog's event loop, so its clicks and accepts end the service
            // call that is still blocked.
            act(dialog);
            return;
        }
        // 600 ticks of 5 ms give the expected dialog about three seconds to come up.
        if (++*ticks < 600)
            return;
        ADD_FAILURE() << "the expected dialog did not come up";
        // Rejecting a dialog of the wrong kind lets the blocked service call return, so the
        // failure is reported instead of hanging.
        if (auto* other = qobject_cast<QDialog*>(modal))
            other->reject();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// The text carries markup so tests can check that it is shown literally and not rendered.
MessageBoxRequest box(unsigned buttons, const std::string& checkBoxText = {}, bool checked = false) {
    MessageBoxRequest r;
    r.caption = "Caption";
    r.text = "<b>Text</b>";
    r.icon = MsgIcon::Question;
    r.buttons = buttons;
    r.checkBoxText = checkBoxText;
    r.checked = checked;
    return r;
}

// pressed is the button text as Qt shows it, mnemonic ampersands included. For example, mbYes |
// mbNo | mbCancel with "&No" pressed must give mrNo.
TEST(QtDialogServiceTest, PressedButtonGivesItsResult) {
    const struct {
        unsigned buttons;
        QString pressed; // the button's text
        int result;
    } cases[] = {
        {mbOK, "OK", mrOk},
        {mbOK | mbCancel, "Cancel", mrCancel},
        {mbYes | mbNo, "&Yes", mrYes},
        {mbYes | mbNo | mbCancel, "&No", mrNo},
        {mbAbort | mbRetry | mbIgnore, "Retry", mrRetry},
        {mbAbort | mbRetry | mbIgnore, "Abort", mrAbort},
        {mbAbort | mbRetry | mbIgnore, "Ignore", mrIgnore},
        {mbYes | mbAll | mbNoToAll, "&All", mrAll},
        {mbYes | mbYesToAll, "Yes to &All", mrYesToAll},
        {mbNo | mbNoToAll, "N&o to All", mrNoToAll},
        {0, "OK", mrOk}, // Qt gives a box without buttons an OK
    };
    // whenShown is armed before each messageBox call, because that call blocks until the box
    // closes.
    QtDialogService service;
    for (const auto& c : cases) {
        QString shown;
        // shown collects every button's text, so a failing case reports which buttons actually
        // appeared.
        whenShown<QMessageBox>([&](QMessageBox* b) {
            for (QAbstractButton* button : b->buttons())
                shown += button->text() + "|";
            for (QAbstractButton* button : b->buttons())
                if (button->text() == c.pressed)
                    button->click();
        });
        EXPECT_EQ(service.messageBox(box(c.buttons)).result, c.result)
            << c.buttons << " " << c.pressed.toStdString() << " among " << shown.toStdString();
    }
}

// Plain text format is why "<b>Text</b>" comes back unchanged. An empty check-box text means the
// box has no check box.
TEST(QtDialogServiceTest, BoxShowsCaptionPlainTextAndIcon) {
    QtDialogService service;
    whenShown<QMessageBox>([](QMessageBox* b) {
        EXPECT_EQ(b->windowTitle(), "Caption");
        EXPECT_EQ(b->text(), "<b>Text</b>");
        EXPECT_EQ(b->textFormat(), Qt::PlainText);
        EXPECT_EQ(b->icon(), QMessageBox::Question);
        EXPECT_EQ(b->checkBox(), nullptr);
        b->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(service.messageBox(box(mbOK)).result, mrOk);
}

// The request's owner must become the box's parent widget.
TEST(QtDialogServiceTest, ABoxBelongsToTheWindowThatAsks) {
    QtDialogService service;
    QWidget asking;
    QWidget* parent = nullptr;
    whenShown<QMessageBox>([&](QMessageBox* b) {
        parent = b->parentWidget();
        b->button(QMessageBox::Ok)->click();
    });
    MessageBoxRequest request = box(mbOK);
    request.owner = &asking;
    service.messageBox(request);
    EXPECT_EQ(parent, &asking);
}

// The answer's checked value is the box's final state, not what was asked: starting checked and
// clicking once gives false. The result follows the closing button either way.
TEST(QtDialogServiceTest, CheckBoxStateComesBackWhicheverButtonCloses) {
    QtDialogService service;
    const struct {
        bool initially, tick;
        QMessageBox::StandardButton close;
        int result;
        bool checked;
    } cases[] = {
        {false, true, QMessageBox::Yes, mrYes, true},
        {false, true, QMessageBox::No, mrNo, true},
        {true, false, QMessageBox::No, mrNo, true},
        {true, true, QMessageBox::Yes, mrYes, false},
    };
    for (const auto& c : cases) {
        whenShown<QMessageBox>([&](QMessageBox* b) {
            ASSERT_NE(b->checkBox(), nullptr);
            EXPECT_EQ(b->checkBox()->text(), "Don't Show me this again");
            EXPECT_EQ(b->checkBox()->isChecked(), c.initially);
            if (c.tick)
                b->checkBox()->click();
            b->button(c.close)->click();
        });
        const auto answer = service.messageBox(box(mbYes | mbNo, "Don't Show me this again", c.initially));
        EXPECT_EQ(answer.result, c.result);
        EXPECT_EQ(answer.checked, c.checked);
    }
    // Without a check box the answer reports it clear.
    whenShown<QMessageBox>([](QMessageBox* b) { b->button(QMessageBox::Ok)->click(); });
    // Asking for checked = true without any check-box text still reports false.
    EXPECT_FALSE(service.messageBox(box(mbOK, {}, true)).checked);
}

// Escape on a box that has Cancel must give mrCancel.
TEST(QtDialogServiceTest, EscapeCancelsABoxWithCancel) {
    QtDialogService service;
    whenShown<QMessageBox>([](QMessageBox* b) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(b, &escape);
    });
    EXPECT_EQ(service.messageBox(box(mbOK | mbCancel)).result, mrCancel);
}

// A password request switches the echo mode, and the preset value is shown first. The accepted
// text uses non-ASCII UTF-8 bytes, which must come back as the same bytes. A rejected dialog gives
// std::nullopt.
TEST(QtDialogServiceTest, InputBoxReturnsTextOrNothing) {
    QtDialogService service;
    InputBoxRequest request;
    request.caption = "Room Password";
    request.prompt = "Password:";
    request.value = "preset";
    request.password = true;
    whenShown<QInputDialog>([](QInputDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Room Password");
        EXPECT_EQ(d->labelText(), "Password:");
        EXPECT_EQ(d->textValue(), "preset");
        EXPECT_EQ(d->textEchoMode(), QLineEdit::Password);
        d->setTextValue(QString::fromUtf8("s\xc3\xa9"
                                          "cret"));
        d->accept();
    });
    EXPECT_EQ(service.inputBox(request), "s\xc3\xa9"
                                         "cret");

    request.password = false;
    whenShown<QInputDialog>([](QInputDialog* d) {
        EXPECT_EQ(d->textEchoMode(), QLineEdit::Normal);
        d->reject();
    });
    EXPECT_EQ(service.inputBox(request), std::nullopt);
}

TEST(QtDialogServiceTest, FileDialogsOfEachKind) {
    kavio::test::TempDir dir;
    // old.kvb must exist because the Open dialog only accepts existing files. sub gives the folder
    // pick a real directory.
    kavio::test::writeFile(dir.path() / "old.kvb", "zip");
    std::filesystem::create_directory(dir.path() / "sub");
    QtDialogService service;
    const QString folder = QString::fromStdString(dir.path().string());

    FileDialogRequest save;
    save.kind = FileDialogKind::Save;
    save.caption = "Save Backup";
    save.folder = dir.path().string();
    save.fileName = "01-02-03.kvb";
    save.filter = "KAVIO Backup Files (*.kvb)|*.kvb";
    save.defaultExt = "kvb";
    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Save Backup");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d->directory().absolutePath(), folder);
        EXPECT_EQ(d->nameFilters(), QStringList{"KAVIO Backup Files (*.kvb)"});
        // The requested folder and file name combine into the dialog's initial selection.
        EXPECT_EQ(d->selectedFiles(), QStringList{folder + "/01-02-03.kvb"});
        d->selectFile("chosen");            // the default extension is added
        static_cast<QDialog*>(d)->accept(); // QFileDialog checks the choice first
    });
    EXPECT_EQ(service.fileDialog(save), (dir.path() / "chosen.kvb").string());

    FileDialogRequest open;
    open.kind = FileDialogKind::Open;
    open.caption = "Select Backup File to Restore";
    open.folder = dir.path().string();
    open.filter = save.filter;
    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
        d->selectFile(folder + "/old.kvb");
        static_cast<QDialog*>(d)->accept(); // QFileDialog checks the choice first
    });
    EXPECT_EQ(service.fileDialog(open), (dir.path() / "old.kvb").string());

    // Cancelling an Open dialog returns no path at all.
    whenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_EQ(service.fileDialog(open), std::nullopt);

    FileDialogRequest pick;
    pick.kind = FileDialogKind::Folder;
    pick.folder = dir.path().string();
    // A folder request opens a directory-only dialog and returns the chosen directory's path.
    whenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
        d->selectFile(folder + "/sub");
        static_cast<QDialog*>(d)->accept(); // QFileDialog checks the choice first
    });
    EXPECT_EQ(service.fileDialog(pick), (dir.path() / "sub").string());
}

// Filters alternate description and pattern. Each complete pair becomes "description (patterns)",
// with ';' between patterns turned into spaces, and pairs are joined with ";;". A description that
// already ends with exactly those patterns in parentheses is kept as it is. A pair with an empty
// pattern is dropped, and so is a trailing description without one.
TEST(QtDialogServiceTest, FilterPairsBecomeQtFilters) {
    const struct {
        const char* given;
        const char* qt;
    } cases[] = {
        {"", ""},
        {"KAVIO Backup Files (*.kvb)|*.kvb", "KAVIO Backup Files (*.kvb)"},
        {"Text|*.txt|All Files|*.*", "Text (*.txt);;All Files (*.*)"},
        {"Pictures|*.jpg;*.bmp", "Pictures (*.jpg *.bmp)"},
        {"Pictures (*.jpg;*.bmp)|*.jpg;*.bmp", "Pictures (*.jpg *.bmp)"},
        {"Sounds (*.wav)|*.wav;*.mid", "Sounds (*.wav) (*.wav *.mid)"},
        {"|*.x", "(*.x)"},
        {"Odd|*.a|Dangling", "Odd (*.a)"},
        {"Nothing||Some|*.s", "Some (*.s)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtDialogService::toQtFilter(c.given).toStdString(), c.qt) << c.given;
}

} // namespace
