/*
 * Drives the message center form against the scripted engine in dwyco_script. Each test receives
 * messages from Ann through the script, pumps the connection manager so they reach the inbox, then
 * selects a row in the unread or user list and calls ShowMessage. Assertions read the viewer's
 * paragraphs, its picture box, the download gauge and the engine calls the script logged. The
 * fixture routes the manager's server-status, progress and view-stopped callbacks to the form,
 * builds any list view the form lacks, and deletes the form before the manager. Body insertion is
 * checked without the fixture.
 */
#include "DocumentParts.h"
#include "HeldClientFolder.h"
#include "HtmlBound.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KWFiles.h"
#include "ListView.h"
#include "MessageCenterForm.h"
#include "MovedAccountFolder.h"
#include "QtTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"
#include "VideoImage.h"
#include "Viewer.h"
#include "dwyco_script.h"
#include "kavioInbox.h"
#include "kavioVideoWindows.h"

#include "../../platform/richtext/RedPicture.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextFrame>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Shared Qt environment, so a QApplication exists for every widget below.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// Ann's uid is ten bytes of 0xA1. Every received message comes from it, and hexText of it names
// her user row and her folder.
const std::string AnnUid(10, '\xa1');

using kavio::test::pictures;

// Flattens the document's paragraphs to std::string so that gmock matchers can compare them.
std::vector<std::string> blocks(const QTextDocument& doc) {
    std::vector<std::string> out;
    for (const QString& text : kavio::test::paragraphs(doc))
        out.push_back(text.toStdString());
    return out;
}

// A JPEG of the picture; grey pictures are written with one channel.
std::string jpeg(const QImage& picture) {
    // Saves at quality 100 into an in-memory buffer; the bytes are later written out as attachment
    // files.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 100);
    return bytes.toStdString();
}

// A failed open ends only this helper with a fatal failure; the calling test goes on.
void writeFile(const std::string& path, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

class MessageCenterViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripted world is reset and reloaded, and Ann is added to its directory, before the
        // manager starts.
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        dwyco_script::DirectoryUser ann;
        ann.uid = AnnUid;
        ann.name = "Ann";
        ann.location = "Paris";
        dwyco_script::addDirectoryUser(ann);
        Settings = std::make_unique<TKAV2Settings>();
        man_ = std::make_unique<TKAV2ConMan>();
        ASSERT_TRUE(man_->Initialize(true, nullptr));
        // Ten service rounds let the manager settle before the form exists.
        service(10);
        form_ = new TfrmMessageCenter;
        // The test stands in for the main window's routing.
        man_->OnServerMessageStatus = [this](int fetch, int code, const std::string& id) {
            if (form_)
                form_->ServerMessageStatus(fetch, code, id);
        };
        man_->OnServerMessageProgress = [this](int fetch, const char* text, int percent) {
            if (form_)
                form_->ServerMessageProgress(fetch, text, percent);
        };
        man_->OnViewStopped = [this](int view) {
            if (form_)
                form_->ViewStopped(view);
        };
        ensureLists();
        form_->resize(700, 560);
        form_->show();
        QApplication::processEvents();
        // Clearing the log after setup means countOf sees only the calls the test itself causes.
        dwyco_script::clearLog();
    }
    // The form is deleted first, while the manager it talks to still exists. The last check fails
    // any test that scripted a dialog answer which no box consumed.
    void TearDown() override {
        delete form_.data();
        man_.reset();
        Settings.reset();
        dwyco_script::reset();
        EXPECT_THAT(dialogs_.unanswered(), IsEmpty());
    }

    // The lists belong to the window's half; where it has not made them, the test does.
    void ensureLists() {
        // A list the form already has is kept. A list made here gets the columns whose order
        // AddItem's texts follow; lvMsg, for example, takes S/R, Message, Received.
        auto make = [this](vcl::ListView*& list, const char* name, const QStringList& columns) {
            if (list)
                return;
            list = new vcl::ListView(form_);
            list->setObjectName(name);
            for (const QString& column : columns)
                list->AddColumn(column);
        };
        make(form_->lvUsers, "lvUsers", {"Name"});
        make(form_->lvUnread, "lvUnread", {"Name", "Received"});
        make(form_->lvMsg, "lvMsg", {"S/R", "Message", "Received"});
    }

    // Each round runs one Service pass and ignores done, then lets Qt deliver whatever was queued.
    void service(int steps) {
        for (int i = 0; i < steps; ++i) {
            bool done = false;
            man_->Service(done);
            QApplication::processEvents();
        }
    }

    // Selects exactly the row, without the list's own reaction.
    static void select(vcl::ListView* list, QTreeWidgetItem* row) {
        vcl::ListView::BulkSelection quiet(*list);
        // Clearing first leaves a single selected row; setCurrentItem then makes that row the
        // current one as well.
        list->clearSelection();
        row->setSelected(true);
        list->setCurrentItem(row);
    }

    // Replaces the user list with one row. The uid "0" gets the unread image, which marks the
    // Unread Messages entry; any other uid gets the plain user image.
    QTreeWidgetItem* userRow(const std::string& caption, const std::string& uid) {
        form_->lvUsers->clear();
        QTreeWidgetItem* row = form_->lvUsers->AddItem({QString::fromStdString(caption)},
                                                       uid == "0" ? TfrmMessageCenter::UserImageUnread
                                                                  : TfrmMessageCenter::UserImageUser,
                                                       QString::fromStdString(uid));
        select(form_->lvUsers, row);
        return row;
    }

    // The unread view with the message's row selected, as the window lists it.
    QTreeWidgetItem* showUnread(const std::string& id, int state = TfrmMessageCenter::RowNew) {
        userRow("Unread Messages", "0");
        form_->lvMsg->hide();
        form_->lvUnread->show();
        // The unread list is the visible one, and its contents are replaced by one row whose image
        // is the state passed in, such as RowOnServer for a held message.
        form_->lvUnread->clear();
        QTreeWidgetItem* row =
            form_->lvUnread->AddItem({"Ann@Paris", "2026/12/14 10:00:00"}, state, QString::fromStdString(id));
        select(form_->lvUnread, row);
        form_->ShowMessage();
        return row;
    }

    // A user's view with the saved message's row selected.
    void showSaved(const std::string& uidHex, const std::string& id,
                   int image = TfrmMessageCenter::MessageReceived) {
        userRow("Ann", uidHex);
        form_->lvUnread->hide();
        form_->lvMsg->show();
        // The image picks the direction, MessageReceived or MessageSent, and that choice decides
        // whether a long body is cut.
        form_->lvMsg->clear();
        QTreeWidgetItem* row =
            form_->lvMsg->AddItem({"", "hi", "2026/12/14 10:00:00"}, image, QString::fromStdString(id));
        select(form_->lvMsg, row);
        form_->ShowMessage();
    }

    // special picks a special message kind: in these tests 4 gives a pal authorisation request and
    // 5 an approval, while -1 gives none. onServer leaves the body held on the server. Three
    // service rounds deliver the message, then the log is cleared so that counts start with the
    // viewer.
    std::string receive(const std::string& text, const std::string& attachment = "", int special = -1,
                        bool onServer = false) {
        dwyco_script::IncomingMessage in;
        in.uid = AnnUid;
        in.text = text;
        in.attachment = attachment;
        in.specialKind = special;
        in.onServer = onServer;
        const std::string id = dwyco_script::receiveMessage(in, dwyco_script::Trigger::now());
        service(3);
        dwyco_script::clearLog();
        return id;
    }

    std::vector<std::string> shown() const { return blocks(*form_->rvMessage->document()); }

    struct AttachmentCase {
        std::string user; // empty: the unread view
        std::string name;
        bool shows;
    };
    // Whether the attachment shows in the user's view: its picture, or for a recording Play.
    bool attachmentShown(const AttachmentCase& c) {
        if (c.user.empty()) {
            userRow("Unread Messages", "0");
        } else {
            userRow("Ann", c.user);
            form_->lvUnread->hide();
        }
        // Clearing the picture and disabling Play first makes the result reflect only this
        // ShowAttachment call.
        form_->imgVideo->Clear();
        if (form_->btnPlay)
            form_->btnPlay->setEnabled(false);
        form_->ShowAttachment(!c.user.empty(), c.name);
        // A name ending in .jpg is judged by the picture; any other name, such as a .dyc
        // recording, is judged by the Play button.
        return c.name.ends_with(".jpg") ? !form_->imgVideo->Picture().isNull()
                                        : form_->btnPlay && form_->btnPlay->isEnabled();
    }
    static size_t countOf(const std::string& call) { return dwyco_script::calls(call).size(); }

    // Declared first, the temporary home exists before the manager and the form, and is removed
    // after them.
    kavio::test::TempHome home_;
    // Scripted answers for message boxes; TearDown fails a test that leaves one of them unused.
    vcl::ScriptedDialogs dialogs_;
    std::unique_ptr<TKAV2ConMan> man_;
    // The QPointer turns null when the form is deleted, which the routing lambdas in SetUp check.
    QPointer<TfrmMessageCenter> form_;
};

// ---- Building the text --------------------------------------------------------------------------

struct InsertCase {
    const char* name;
    std::string text;
    bool afterOpening;
    std::string expected;
};

// Matching ignores case and takes only the first body tag. With no tag, or an unclosed one, the
// text comes back unchanged. Inserting before the end writes the end tag back in lower case, so
// </BODY> becomes [i]</body>.
TEST(MessageCenterViewerInsert, GoesRightAfterTheOpeningTagOrBeforeTheEndTag) {
    const std::vector<InsertCase> cases = {
        {"plain tag", "<html><body><p>x</p></body></html>", true, "<html><body>[i]<p>x</p></body></html>"},
        {"tag with attributes, any case", "<HTML><BODY bgcolor=\"#fff\">x</BODY>", true,
         "<HTML><BODY bgcolor=\"#fff\">[i]x</BODY>"},
        {"only the first body", "<body>a</body><body>b</body>", true, "<body>[i]a</body><body>b</body>"},
        {"no body tag", "<p>x</p>", true, "<p>x</p>"},
        {"unclosed tag", "<body", true, "<body"},
        {"before the end", "<BODY>x</BODY></HTML>", false, "<BODY>x[i]</body></HTML>"},
        {"no end tag", "<body>x", false, "<body>x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TfrmMessageCenter::InsertIntoBody(c.text, "[i]", c.afterOpening), c.expected) << c.name;
}

TEST_F(MessageCenterViewerTest, ARichMessageShowsTheNoteThenTheHeaderThenTheBody) {
    // Kind 4 with a rich body shows the authorisation note, then the header, then the body.
    // Viewing it marks both the row image and the inbox entry RowRead.
    const std::string id = receive("<plain>please add me</plain><extended><html><body><p>please add "
                                   "me</p></body></html></extended>",
                                   "", 4);
    QTreeWidgetItem* row = showUnread(id);

    EXPECT_THAT(shown(), ElementsAre(HasSubstr("[This is a Pal Authorization Request."),
                                     StartsWith("From: Ann@Paris"), "please add me"));
    EXPECT_FALSE(form_->pnlPalAuthAccept->isHidden());
    EXPECT_EQ(vcl::ListView::ImageIndex(row), TfrmMessageCenter::RowRead);
    ASSERT_NE(man_->Inbox->Messages.FindByID(id), nullptr);
    EXPECT_EQ(man_->Inbox->Messages.FindByID(id)->ReadState, TfrmMessageCenter::RowRead);
}

// A rich part with no body tag gets neither note nor header, even with kind 5, and the accept
// panel stays hidden.
TEST_F(MessageCenterViewerTest, ARichBodyWithoutABodyTagShowsWithoutHeaderOrNote) {
    const std::string id =
        receive("<plain>hello</plain><extended><p>hello <b>there</b></p></extended>", "", 5);
    showUnread(id);
    EXPECT_THAT(shown(), ElementsAre("hello there"));
    EXPECT_TRUE(form_->pnlPalAuthAccept->isHidden());
}

TEST_F(MessageCenterViewerTest, APlainMessageShowsItsHeaderNoteAndTextAsPlainText) {
    // A plain body is not parsed: tags show literally, each CRLF starts a new paragraph, and blank
    // paragraphs separate the header, the note and the text.
    const std::string id = receive("<b>not bold</b>\r\nsecond line", "", 5);
    showUnread(id);
    EXPECT_THAT(shown(),
                ElementsAre("From: Ann@Paris", "", "[This user has Approved your Pal Authorization Request.]",
                            "", "<b>not bold</b>", "second line"));
}

// A quick message that froze the client (nested tables) or crashed it (5,000 of them, or
// 10 MB of text) shows as its bounded text, with its header, and the window paints.
TEST_F(MessageCenterViewerTest, BodiesBeyondTheBoundsOfLayoutShowAsBoundedText) {
    // 5,000 nested table cells, never closed. They must show as text, with no table frame under
    // the root frame.
    const std::string deep =
        "<html><body>" + QStringLiteral("<table><tr><td>").repeated(5000).toStdString() + "deep";
    showUnread(receive("<plain>deep</plain><extended>" + deep + "</extended>"));
    EXPECT_THAT(shown(), ElementsAre("From: Ann@Paris", "deep"));
    EXPECT_TRUE(form_->rvMessage->document()->rootFrame()->childFrames().isEmpty());
    EXPECT_FALSE(form_->grab().isNull());

    // 10 << 20 is 10,485,760 characters with no line break. The last paragraph must be the cut
    // line, and memoBody must stay within the same bound.
    showUnread(receive(std::string(10 << 20, 'x')));
    const std::vector<std::string> lines = shown();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), richtext::HtmlBound::CutLine);
    // Without the places to wrap the viewer puts into long words.
    EXPECT_LE(form_->rvMessage->toPlainText().remove(QChar(0x200B)).size(),
              richtext::HtmlBound::MaxPlainSize + 64);
    EXPECT_LE(form_->memoBody->toPlainText().size(), richtext::HtmlBound::MaxPlainSize + 64);
    EXPECT_FALSE(form_->grab().isNull());

    // 10 MB of two-byte characters in a rich body: its front shows flattened, cut before a
    // character, never inside one.
    const std::string word = "w\xC3\xB6rd ";
    std::string words;
    // Each word is 6 bytes including its space, so (10 << 20) / 6 gives 1,747,626 words, or
    // 10,485,756 bytes.
    for (int i = 0; i < (10 << 20) / 6; ++i)
        words += word;
    showUnread(
        receive("<plain>w</plain><extended><html><body><p>" + words + "</p></body></html></extended>"));
    const std::vector<std::string> rich = shown();
    ASSERT_EQ(rich.size(), 3u);
    EXPECT_EQ(rich[0], "From: Ann@Paris");
    // The first two words must come through intact and no U+FFFD may appear. memoBody keeps the
    // source, which starts with its tags.
    EXPECT_EQ(rich[1].substr(0, 2 * word.size()), word + word);
    EXPECT_THAT(rich[1], Not(HasSubstr("\xEF\xBF\xBD"))) << "no replacement character";
    EXPECT_EQ(rich[2], richtext::HtmlBound::CutLine);
    EXPECT_EQ(form_->memoBody->toPlainText().left(12), "<html><body>");
}

// SaveMessage returns 1 here. A saved plain message shows From with the name only and no location;
// a saved rich one shows no From at all.
TEST_F(MessageCenterViewerTest, SavedMessagesShowFromOnlyInTheirPlainForm) {
    const std::string plain = receive("just text");
    const std::string rich =
        receive("<plain>rich text</plain><extended><html><body><p>rich text</p></body></html></extended>");
    ASSERT_EQ(man_->SaveMessage(plain), 1);
    ASSERT_EQ(man_->SaveMessage(rich), 1);
    const std::string annHex = dwyco_script::hexText(AnnUid);

    showSaved(annHex, plain);
    EXPECT_THAT(shown(), ElementsAre("From: Ann", "", "just text"));
    showSaved(annHex, rich);
    EXPECT_THAT(shown(), ElementsAre("rich text"));
    EXPECT_THAT(form_->rvMessage->toPlainText().toStdString(), Not(HasSubstr("From:")));
}

// A sent message is the user's own text: 100,000 characters show whole, where a peer's are cut.
TEST_F(MessageCenterViewerTest, ASentMessageShowsWholeAndAReceivedOneCut) {
    // Lines are added until the text reaches 100,000 bytes. The rich part is the same text,
    // escaped, with <br> for each CRLF.
    std::string lines;
    for (int i = 0; lines.size() < 100000; ++i)
        lines += "line " + std::to_string(i) + " of a long message, kept whole\r\n";
    lines += "the very last line";
    const std::string id =
        receive("<plain>" + lines + "</plain><extended><html><body><p>" +
                QString::fromStdString(lines).toHtmlEscaped().replace("\r\n", "<br>").toStdString() +
                "</p></body></html></extended>");
    ASSERT_EQ(man_->SaveMessage(id), 1);
    const std::string annHex = dwyco_script::hexText(AnnUid);

    // Shown as sent, the whole text comes through, last line included. The same message shown as
    // received ends in the cut line.
    showSaved(annHex, id, TfrmMessageCenter::MessageSent);
    const QString own = form_->rvMessage->toPlainText();
    EXPECT_TRUE(own.endsWith(QStringLiteral("the very last line"))) << own.right(80).toStdString();
    EXPECT_FALSE(own.contains(QLatin1String(richtext::HtmlBound::CutLine)));

    showSaved(annHex, id, TfrmMessageCenter::MessageReceived);
    EXPECT_TRUE(form_->rvMessage->toPlainText().endsWith(QLatin1String(richtext::HtmlBound::CutLine)));
}

// ---- Messages held on the server -----------------------------------------------------------------

TEST_F(MessageCenterViewerTest, AServerHeldRowStartsOneDownloadAndTheGaugeFollowsIt) {
    // A held row starts exactly one fetch and shows the gauge at 0. Selecting the row again while
    // the fetch runs starts no second fetch.
    const std::string id = receive("was on the server", "picture", -1, true);
    QTreeWidgetItem* row = showUnread(id, TfrmMessageCenter::RowOnServer);
    EXPECT_EQ(countOf("dwyco_fetch_server_message"), 1u);
    EXPECT_THAT(shown(), ElementsAre("Downloading Quick Message..."));
    QProgressBar* gauge = form_->sgDownloadServerMessage;
    EXPECT_FALSE(gauge->isHidden());
    EXPECT_EQ(gauge->value(), 0);

    // Selected again while it downloads: no second download.
    select(form_->lvUnread, row);
    form_->ShowMessage();
    EXPECT_EQ(countOf("dwyco_fetch_server_message"), 1u);

    // One service round moves the script's progress to 50.
    service(1);
    EXPECT_EQ(gauge->value(), 50);
    std::vector<bool> gaugeAtStatus;
    // The callback is wrapped to record whether the gauge shows at each status. The script sends
    // status 3, then 5, and the second one hides the gauge.
    man_->OnServerMessageStatus = [&](int fetch, int code, const std::string& msg) {
        form_->ServerMessageStatus(fetch, code, msg);
        gaugeAtStatus.push_back(!gauge->isHidden());
    };
    service(2);
    EXPECT_THAT(gaugeAtStatus, ElementsAre(true, false)) << "3 shows the gauge, 5 hides it";
    EXPECT_EQ(countOf("dwyco_fetch_server_message"), 1u);
    // After the download, the play prompt, the header and the text show, the attachment's 96 by 72
    // picture loads, and the row ends RowRead.
    EXPECT_THAT(shown(),
                ElementsAre("[Click play to show Audio/Video]", "From: Ann@Paris", "", "was on the server"));
    EXPECT_EQ(form_->imgVideo->Picture().size(), QSize(96, 72)) << "the downloaded picture";
    EXPECT_EQ(vcl::ListView::ImageIndex(row), TfrmMessageCenter::RowRead) << "downloaded, then read";
}

// A status is matched by message id, not by fetch number. An unknown id leaves the viewer as it
// was; the kept id with code 0 appends the failure text and hides the gauge.
TEST_F(MessageCenterViewerTest, StatusTextsContinueTheViewerForTheKeptDownloadOnly) {
    const std::string id = receive("x", "", -1, true);
    showUnread(id, TfrmMessageCenter::RowOnServer);
    const std::string before = form_->rvMessage->toPlainText().toStdString();
    form_->ServerMessageStatus(9999, 0, "another");
    EXPECT_EQ(form_->rvMessage->toPlainText().toStdString(), before);
    form_->ServerMessageStatus(9999, 0, id);
    EXPECT_EQ(form_->rvMessage->toPlainText().toStdString(), before + "Download of Server Message Failed!");
    EXPECT_TRUE(form_->sgDownloadServerMessage->isHidden());
}

// showUnread clears the unread list, so the held row is added again after it. Status 5 for that id
// turns its row RowNew, while the viewer keeps showing the other message.
TEST_F(MessageCenterViewerTest, ADownloadFinishedElsewhereTurnsItsRowNew) {
    const std::string id = receive("x", "", -1, true);
    const std::string other = receive("y");
    QTreeWidgetItem* held = form_->lvUnread->AddItem({"Ann@Paris", ""}, TfrmMessageCenter::RowOnServer,
                                                     QString::fromStdString(id));
    showUnread(other);
    held = form_->lvUnread->AddItem({"Ann@Paris", ""}, TfrmMessageCenter::RowOnServer,
                                    QString::fromStdString(id));
    form_->ServerMessageStatus(4242, 5, id);
    EXPECT_EQ(vcl::ListView::ImageIndex(held), TfrmMessageCenter::RowNew);
    EXPECT_THAT(shown(), ElementsAre("From: Ann@Paris", "", "y")) << "the shown message stays";
}

// ---- Pictures and recordings ----------------------------------------------------------------------

TEST_F(MessageCenterViewerTest, APictureShowsFlippedWithRedAndBlueExchanged) {
    const std::string id = receive("a picture", "picture");
    // As stored: the bottom line first, red where blue belongs.
    QImage stored(3, 2, QImage::Format_RGB888);
    // The top row is bright red and the bottom row dark red. After the flip and the swap, the dark
    // line must be on top and the colour must sit in blue. The thresholds allow for JPEG loss.
    for (int x = 0; x < 3; ++x) {
        stored.setPixelColor(x, 0, QColor(255, 0, 0));
        stored.setPixelColor(x, 1, QColor(60, 0, 0));
    }
    writeFile(KWFiles::AppFolder() + id + ".jpg", jpeg(stored));
    showUnread(id);

    const QImage shown = form_->imgVideo->Picture();
    ASSERT_EQ(shown.size(), QSize(3, 2));
    for (int x = 0; x < 3; ++x) {
        const QColor top = shown.pixelColor(x, 0);
        const QColor bottom = shown.pixelColor(x, 1);
        EXPECT_LT(top.red(), 60) << x;
        EXPECT_LT(top.blue(), bottom.blue() - 40) << x << ": the dark line is now on top";
        EXPECT_LT(bottom.red(), 60) << x;
        EXPECT_GT(bottom.blue(), 150) << x;
    }
    // A picture attachment leaves Play disabled, or absent.
    EXPECT_FALSE(form_->btnPlay && form_->btnPlay->isEnabled());
}

TEST_F(MessageCenterViewerTest, AGreyPictureOrOneThatDoesNotDecodeShowsNothing) {
    // Three attachment files are tried: a one-channel grey JPEG, bytes that are not a JPEG, and an
    // empty file. Each one must leave no picture.
    QImage grey(3, 2, QImage::Format_Grayscale8);
    grey.fill(128);
    for (const std::string& bytes : {jpeg(grey), std::string("not a jpeg at all"), std::string()}) {
        const std::string id = receive("a picture", "picture");
        writeFile(KWFiles::AppFolder() + id + ".jpg", bytes);
        showUnread(id);
        EXPECT_TRUE(form_->imgVideo->Picture().isNull()) << bytes.size();
    }
}

TEST_F(MessageCenterViewerTest, AttachmentNamesOutsideTheMessageFoldersShowNothing) {
    // Sets up a picture inside the app folder and one outside it, a file symlink to the outside
    // picture, Ann's saved folder, and a .usr folder name that is a directory symlink to the
    // outside folder.
    QImage red(3, 2, QImage::Format_RGB888);
    red.fill(QColor(0, 0, 255));
    const std::string picture = jpeg(red);
    kavio::test::TempDir elsewhere;
    writeFile(elsewhere.file("outside.jpg"), picture);
    writeFile(KWFiles::AppFolder() + "inside.jpg", picture);
    std::filesystem::create_symlink(elsewhere.file("outside.jpg"), KWFiles::AppFolder() + "link.jpg");
    const std::string annHex = dwyco_script::hexText(AnnUid);
    std::filesystem::create_directory(KWFiles::AppFolder() + annHex + ".usr");
    writeFile(KWFiles::AppFolder() + annHex + ".usr/saved.jpg", picture);
    std::filesystem::create_directory_symlink(elsewhere.path(),
                                              KWFiles::AppFolder() + "a1a1a1a1a1a1a1a1a1a2.usr");

    // Allowed are a plain name in the app folder and a saved name in Ann's folder. Refused are an
    // absolute path, .. out of either folder, a file link, a user folder that links out, and a
    // user named "..".
    const std::vector<AttachmentCase> cases = {
        {"", "inside.jpg", true},
        {"", elsewhere.file("outside.jpg"), false},
        {"", "../" + std::filesystem::path(elsewhere.path()).filename().string() + "/outside.jpg", false},
        {"", "link.jpg", false},
        {annHex, "saved.jpg", true},
        {annHex, "../inside.jpg", false},
        {"a1a1a1a1a1a1a1a1a1a2", "outside.jpg", false},
        {"..", "inside.jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attachmentShown(c), c.shows) << c.user << " " << c.name;
}

// The client folder held, as kavio5 holds it, and taken from its path.
class MessageCenterViewerHeldFolder : public MessageCenterViewerTest {
protected:
    // Made after the fixture's own home, so the client and the engine start on it.
    kavio::test::MovedAccountFolder account_;
    // held_ takes account_.Folder() in its initializer, so account_ must stay declared before it.
    kavio::test::HeldClientFolder held_{account_.Folder()};
};

// Renamed away with another account's folder at its path: an attachment is shown, or its
// recording offered to play, only when it lies in the held folder, never in the one at the path.
TEST_F(MessageCenterViewerHeldFolder, OnlyAnAttachmentOfTheHeldFolderIsShownOrPlayed) {
    QImage blue(3, 2, QImage::Format_RGB888);
    blue.fill(QColor(0, 0, 255));
    const std::string picture = jpeg(blue);
    const std::string ours = dwyco_script::hexText(AnnUid);
    const std::string theirs = "a1a1a1a1a1a1a1a1a1a2";
    const std::filesystem::path held(account_.Folder());
    std::filesystem::create_directory(held / (ours + ".usr"));
    std::filesystem::create_directory(account_.Other() / (theirs + ".usr"));
    // Both folders get the same kinds of files, .jpg pictures and one-line .dyc recordings, at the
    // top level and under a .usr folder.
    for (const std::string& name : {std::string("ours.jpg"), ours + ".usr/saved.jpg"})
        writeFile((held / name).string(), picture);
    for (const std::string& name : {std::string("ours.dyc"), ours + ".usr/saved.dyc"})
        writeFile((held / name).string(), "frames=1\r\n");
    for (const std::string& name : {std::string("theirs.jpg"), theirs + ".usr/saved.jpg"})
        writeFile((account_.Other() / name).string(), picture);
    for (const std::string& name : {std::string("theirs.dyc"), theirs + ".usr/saved.dyc"})
        writeFile((account_.Other() / name).string(), "frames=1\r\n");
    // After the move, the path names the other account's folder, which holds every theirs file.
    account_.Move(kavio::test::FolderMove::Replaced);
    ASSERT_TRUE(form_->btnPlay);
    const std::vector<AttachmentCase> cases = {
        {"", "ours.jpg", true},       {"", "ours.dyc", true},       {"", "theirs.jpg", false},
        {"", "theirs.dyc", false},    {ours, "saved.jpg", true},    {ours, "saved.dyc", true},
        {theirs, "saved.jpg", false}, {theirs, "saved.dyc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(attachmentShown(c), c.shows) << c.user << " " << c.name;
    // Back undoes the move before the fixture tears down.
    account_.Back();
}

TEST_F(MessageCenterViewerTest, ARecordingPlaysItsPreviewAndADeletedViewIsNotTouchedAgain) {
    // Showing the recording starts one preview and records a view id. Showing plain text next
    // deletes that view and resets the id to -1.
    const std::string recording = receive("a recording", "video");
    const std::string text = receive("only text");
    showUnread(recording);
    EXPECT_EQ(countOf("dwyco_zap_play_preview"), 1u);
    EXPECT_NE(form_->ViewUIId(), -1);
    EXPECT_TRUE(form_->btnPlay == nullptr || form_->btnPlay->isEnabled());

    showUnread(text);
    EXPECT_EQ(countOf("dwyco_delete_zap_view"), 1u);
    EXPECT_EQ(form_->ViewUIId(), -1);
    // Showing text again and then stopping must neither delete the gone view a second time nor
    // stop any view.
    const size_t stops = countOf("dwyco_zap_stop_view");
    showUnread(text);
    form_->StopMessage();
    EXPECT_EQ(countOf("dwyco_delete_zap_view"), 1u) << "the deleted view is gone for good";
    EXPECT_EQ(countOf("dwyco_zap_stop_view"), stops);
}

TEST_F(MessageCenterViewerTest, FramesThatCannotBeDrawnChangeNothing) {
    // 24 bytes make 4 by 2 pixels at 3 bytes each. A null buffer, a zero width and a last argument
    // of 2 are each ignored, so the 4 by 2 picture stays.
    const std::vector<unsigned char> pixels(4 * 2 * 3, 0x40);
    form_->DrawFrame(pixels.data(), 4, 2, 3);
    EXPECT_EQ(form_->imgVideo->Picture().size(), QSize(4, 2));
    form_->DrawFrame(nullptr, 4, 2, 3);
    form_->DrawFrame(pixels.data(), 0, 2, 3);
    form_->DrawFrame(pixels.data(), 4, 2, 2);
    EXPECT_EQ(form_->imgVideo->Picture().size(), QSize(4, 2));
}

// ---- Text in the viewer ----------------------------------------------------------------------------

TEST_F(MessageCenterViewerTest, BothSmileCodesBecomeTheSamePicture) {
    // Four codes give four pictures: :-) and :) share one, ;) has its own, and brb counts as well.
    // Each picture stands in the text as an object replacement character.
    form_->DisplayText("a :-) b :) c ;) d brb", false, false);
    const std::vector<QString> names = pictures(*form_->rvMessage->document());
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], names[1]);
    EXPECT_NE(names[0], names[2]);
    EXPECT_EQ(form_->rvMessage->toPlainText().count(QChar::ObjectReplacementCharacter), 4);
}

TEST_F(MessageCenterViewerTest, AHostileBodyLoadsNothing) {
    // The body tries a script, a CSS background from the web, file: images and a web image.
    // Nothing may be fetched, nothing red painted and no connection left waiting, and the script
    // text is dropped.
    kavio::test::OutsidePictures outside;
    const std::string html = "<html><head><script>alert(1)</script></head><body>"
                             "<p style=\"background-image: url('" +
                             outside.webPicture.toStdString() +
                             "')\">text</p><img src=\"file:///etc/passwd\">"
                             "<img src=\"" +
                             QUrl::fromLocalFile(outside.file).toString().toStdString() + "\"><img src=\"" +
                             outside.webPicture.toStdString() + "\"></body></html>";
    const std::string id = receive("<plain>text</plain><extended>" + html + "</extended>");
    showUnread(id);
    const QImage grabbed = form_->rvMessage->grab().toImage();
    QApplication::processEvents();

    EXPECT_EQ(outside.asked, 0);
    EXPECT_FALSE(kavio::test::hasRed(grabbed));
    EXPECT_FALSE(outside.web.hasPendingConnections());
    EXPECT_THAT(form_->rvMessage->toPlainText().toStdString(), Not(HasSubstr("alert")));
    EXPECT_THAT(form_->rvMessage->toPlainText().toStdString(), HasSubstr("text"));
}

struct LinkCase {
    const char* link;
    bool opens;
};

TEST_F(MessageCenterViewerTest, OnlyWebLinksOpenTheRestGetTheInvalidUrlBox) {
    std::vector<std::string> opened;
    // The shell opener is swapped for a recorder that returns 42, and the old opener is restored
    // at the end.
    const KWFiles::ShellOpener old =
        KWFiles::SetShellOpener([&](const std::string& file, const std::string&, const std::string&, int) {
            opened.push_back(file);
            return 42;
        });
    // Only a whole http or https link with something after :// opens. A link inside other text, a
    // bare scheme, javascript:, file: and mailto: are all refused.
    const std::vector<LinkCase> cases = {
        {"http://example.invalid/page", true},        {"HTTPS://example.invalid/a?b=c", true},
        {"javascript:alert('http://x')", false},      {"file:///etc/passwd", false},
        {"see http://example.invalid inside", false}, {"http://", false},
        {"mailto:someone@example.invalid", false},
    };
    for (const auto& c : cases) {
        opened.clear();
        // Each refused link expects one warning box captioned Invalid URL whose text names the
        // link, and answers it OK.
        if (!c.opens)
            dialogs_.answerMessageBox(vcl::mrOk, false, [&](const vcl::MessageBoxRequest& r) {
                return r.caption == "Invalid URL" && r.icon == vcl::MsgIcon::Warning &&
                       r.text == std::string("The link specified was not a valid link:\n\n") + c.link;
            });
        form_->OpenLink(QString::fromLatin1(c.link));
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.link;
        if (c.opens && !opened.empty()) {
            // c.link[4] is ':' for http and 'S' for HTTPS, and the opener gets the scheme in lower
            // case.
            EXPECT_THAT(opened[0], StartsWith(c.link[4] == 'S' ? "https://" : "http://"));
        }
    }
    // No scripted answer may be left over.
    EXPECT_EQ(dialogs_.pending(), 0u);
    KWFiles::SetShellOpener(old);
}

TEST_F(MessageCenterViewerTest, AClickedLinkInAMessageOpensThroughTheSystem) {
    std::vector<std::string> opened;
    const KWFiles::ShellOpener old =
        KWFiles::SetShellOpener([&](const std::string& file, const std::string&, const std::string&, int) {
            opened.push_back(file);
            return 42;
        });
    // The emitted click stands for a click on the marked link; the URL reaches the opener
    // unchanged.
    form_->DisplayText("go to www.example.invalid now", false, false);
    emit form_->rvMessage->linkClicked(QUrl("http://www.example.invalid"));
    EXPECT_THAT(opened, ElementsAre("http://www.example.invalid"));
    KWFiles::SetShellOpener(old);
}

// Links are marked before emoticons are placed: a code in an address stays in its link.
TEST_F(MessageCenterViewerTest, AnEmoticonCodeInALinkStaysPartOfTheLink) {
    // The address holds both ;) and brb. It must stay one link with the same text and target,
    // leaving only the final :) as a picture, in a plain body and a rich one alike.
    const std::string link = "http://brb.example.invalid/a;)b";
    const kavio::test::Links one = {{link, link}};
    form_->DisplayText("go to " + link + " :)", false, false);
    EXPECT_EQ(kavio::test::links(*form_->rvMessage->document()), one);
    EXPECT_EQ(pictures(*form_->rvMessage->document()).size(), 1u);

    showUnread(receive("<plain>go</plain><extended><html><body><p>go to <b>" + link +
                       "</b> :)</p></body></html></extended>"));
    EXPECT_EQ(kavio::test::links(*form_->rvMessage->document()), one);
    EXPECT_EQ(pictures(*form_->rvMessage->document()).size(), 1u);
}

TEST_F(MessageCenterViewerTest, CopiedTextHoldsNoPlaceToWrapALongWord) {
    // 300 letters make a long word that the viewer breaks with zero-width spaces. Select All, then
    // Copy, must give the original text, and HTML without the spaces.
    const std::string link = "http://example.invalid/" + std::string(300, 'a');
    form_->DisplayText("see " + link + " now", false, false);
    ASSERT_GT(form_->rvMessage->toPlainText().count(QChar(0x200B)), 3);
    auto* menu = form_->findChild<QMenu*>("pumRich");
    ASSERT_NE(menu, nullptr);
    menu->actions()[1]->trigger();
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "see " + link + " now");
    EXPECT_FALSE(QApplication::clipboard()->mimeData()->html().contains(QChar(0x200B)));
}

TEST_F(MessageCenterViewerTest, ThePopUpCopiesAndSelectsAll) {
    form_->DisplayText("one two", false, false);
    auto* menu = form_->findChild<QMenu*>("pumRich");
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> captions;
    // The pop-up has exactly Copy, then Select All, which the index-based triggers here and above
    // rely on.
    for (QAction* a : menu->actions())
        captions.push_back(a->text().toStdString());
    EXPECT_THAT(captions, ElementsAre("&Copy", "Select &All"));
    menu->actions()[1]->trigger();
    EXPECT_EQ(form_->rvMessage->textCursor().selectedText(), "one two");
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "one two");
}

// ---- Pal authorisation ----------------------------------------------------------------------------

TEST_F(MessageCenterViewerTest, AcceptAndRejectReachTheEngineWithTheAnsweringMessage) {
    // Each answer makes one pal-auth call carrying the message id and add 1 or 0. It then makes
    // one special composition, of kind 3 for accept or 2 for reject, and hides the panel; the log
    // is cleared before the click so only the click's calls count.
    for (bool accept : {true, false}) {
        const std::string id = receive("may I?", "", 4);
        showUnread(id);
        ASSERT_FALSE(form_->pnlPalAuthAccept->isHidden());
        dwyco_script::clearLog();
        (accept ? form_->btnAccept : form_->btnReject)->click();
        const auto answers = dwyco_script::calls("dwyco_handle_pal_auth");
        ASSERT_EQ(answers.size(), 1u) << accept;
        EXPECT_EQ(answers[0].arg("msg_id"), id);
        EXPECT_EQ(answers[0].arg("add"), accept ? "1" : "0");
        const auto made = dwyco_script::calls("dwyco_make_special_zap_composition");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].arg("kind"), accept ? "3" : "2");
        EXPECT_TRUE(form_->pnlPalAuthAccept->isHidden());
    }
}

} // namespace
