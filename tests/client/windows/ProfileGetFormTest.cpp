// The profile viewer on its own, offscreen: what a profile text fills and what it cannot.
#include "ProfileGetForm.h"
#include "QtTestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test builds a TfrmProfileGet and feeds ShowProfile a text of name=value pairs ended by '|',
// then reads the widgets back. A pair fills a field only when its name matches one of the seven
// profile fields. A later text overwrites only the fields it names. Clear empties every field and
// resets the title. The global environment registered here provides the QApplication that widget
// construction needs before any test runs.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Each field is written as name=value followed by '|'; in memNotes, "@~@" becomes a line break, so
// "one@~@two" shows as "one\ntwo".
const std::string Alice = "txtNickName=Alice|txtLocation=Berlin|txtComment=Looking for chess partners|"
                          "txtEmail=alice@example.org|cboGender=Female|txtAge=34|memNotes=one@~@two|";

// Only the success flag and the profile text vary between tests; the other ShowProfile arguments
// stay fixed.
void show(TfrmProfileGet& viewer, const std::string& text, bool success = true) {
    viewer.ShowProfile(success, "", "", "g", text, "", "6b6176696f616c696365");
}

TEST(ProfileViewer, FillsTheSevenFieldsAndCaptionsWithTheNickname) {
    TfrmProfileGet viewer;
    EXPECT_EQ(viewer.windowTitle(), "User Profile");
    EXPECT_EQ(viewer.imgCapture->text(), "Retrieving Profile...");
    show(viewer, Alice);
    EXPECT_EQ(viewer.windowTitle(), "User Profile - Alice");
    EXPECT_EQ(viewer.txtLocation->text(), "Berlin");
    EXPECT_EQ(viewer.txtComment->text(), "Looking for chess partners");
    EXPECT_EQ(viewer.txtEmail->text(), "alice@example.org");
    EXPECT_EQ(viewer.cboGender->text(), "Female");
    EXPECT_EQ(viewer.txtAge->text(), "34");
    EXPECT_EQ(viewer.memNotes->toPlainText(), "one\ntwo");
    // Every line edit on the form must be read-only; the failing widget's object name is printed
    // with the assertion.
    for (QLineEdit* edit : viewer.findChildren<QLineEdit*>())
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_TRUE(viewer.memNotes->isReadOnly());

    // A second profile keeps what it does not name.
    show(viewer, "txtNickName=Ally|txtAge=35|");
    EXPECT_EQ(viewer.windowTitle(), "User Profile - Ally");
    EXPECT_EQ(viewer.txtAge->text(), "35");
    EXPECT_EQ(viewer.txtLocation->text(), "Berlin");
    EXPECT_EQ(viewer.memNotes->toPlainText(), "one\ntwo");

    viewer.Clear();
    EXPECT_EQ(viewer.windowTitle(), "User Profile");
    EXPECT_TRUE(viewer.txtNickName->text().isEmpty());
    EXPECT_TRUE(viewer.memNotes->toPlainText().isEmpty());
}

// Keys naming a label, button, image, the form itself or objectName must leave those widgets and
// properties untouched.
TEST(ProfileViewer, ATextNamingOtherControlsChangesNothing) {
    TfrmProfileGet viewer;
    show(viewer, "lblProfile=<b>x</b>|btnCall=Pwned|imgCapture=y|frmProfileGet=z|txtnickname=w|"
                 "objectName=v|txtNickName=<i>Eve</i>|");
    EXPECT_EQ(viewer.lblProfile->text(), "Retrieving Profile...");
    // The label's text format must stay plain, so markup in it is never rendered.
    EXPECT_EQ(viewer.lblProfile->textFormat(), Qt::PlainText);
    EXPECT_EQ(viewer.btnCall->text(), "Call");
    EXPECT_EQ(viewer.imgCapture->text(), "Retrieving Profile...");
    EXPECT_EQ(viewer.objectName(), "frmProfileGet");
    // Peer text is shown as it came, as plain text.
    EXPECT_EQ(viewer.txtNickName->text(), "<i>Eve</i>");
    EXPECT_EQ(viewer.windowTitle(), "User Profile - <i>Eve</i>");
}

TEST(ProfileViewer, AFailedProfileLeavesTheFieldsButStillCaptions) {
    TfrmProfileGet viewer;
    // A failed fetch fills no field, yet the title still gains " - " with an empty name.
    show(viewer, Alice, false);
    EXPECT_TRUE(viewer.txtNickName->text().isEmpty());
    EXPECT_EQ(viewer.windowTitle(), "User Profile - ");
}

TEST(ProfileViewer, EscapeAndCloseCloseIt) {
    for (bool escape : {true, false}) {
        QPointer<TfrmProfileGet> viewer = new TfrmProfileGet;
        viewer->show();
        if (escape)
            QTest::keyClick(viewer->txtAge, Qt::Key_Escape);
        else
            viewer->btnClose->click();
        // Closing only schedules deletion, so deferred deletes are processed here to let the
        // QPointer become null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(viewer.isNull()) << escape;
    }
}

} // namespace
