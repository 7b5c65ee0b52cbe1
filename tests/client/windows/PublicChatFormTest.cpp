// The room chat window on its own: the line filter, the user rows, the marks, the prompt and the
// close that only hides. Sending through the engine is tested through the main window.
#include "PublicChatForm.h"

#include "ChatBounds.h"

#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KWFormUtils.h"
#include "ListView.h"
#include "ServeUntil.h"
#include "TempDir.h"
#include "dwyco.h"
#include "dwyco_script.h"
#include "kavioUserMan.h"
#include "kavioVideoWindows.h"

#include "QtTestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

using ::testing::ElementsAre;

class PublicChatFormTest : public ::testing::Test {
protected:
    void SetUp() override { dwyco_script::reset(); }
    void TearDown() override { dwyco_script::reset(); }

    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int i = 0; i < f.lvUsers->topLevelItemCount(); ++i)
            out.push_back(f.lvUsers->topLevelItem(i)->text(0).toStdString() + "/" +
                          std::to_string(vcl::ListView::ImageIndex(f.lvUsers->topLevelItem(i))));
        return out;
    }
    std::vector<int> channels() const {
        std::vector<int> out;
        for (const TPublicChatUser& u : f.Users())
            out.push_back(u.ChanId);
        return out;
    }
    void clickRow(int row) {
        const QRect at = f.lvUsers->visualItemRect(f.lvUsers->topLevelItem(row));
        QTest::mouseClick(f.lvUsers->viewport(), Qt::LeftButton, {}, at.center());
    }

    kavio::test::TempHome home_;
    TfrmPublicChat f;
};

struct LineCase {
    const char* what;
    const char* name;
    const char* text;
    bool noCon;
    bool noDis;
    bool shown;
};

TEST_F(PublicChatFormTest, SystemLinesAreDroppedPerTheBoxesAndOtherLinesNever) {
    const LineCase cases[] = {
        {"connect, no box", "<<SYS>>", " Echo connected to you", false, false, true},
        {"connect, Connect box", "<<SYS>>", " Echo connected to you", true, false, false},
        {"connect, Disconnect box", "<<SYS>>", " Echo connected to you", false, true, true},
        {"disconnect, Connect box alone", "<<SYS>>", " Echo disconnected from you", true, false, true},
        {"disconnect, Disconnect box", "<<SYS>>", " Echo disconnected from you", false, true, false},
        {"greeting, both boxes", "<<SYS>>", " You have entered public chat mode.", true, true, true},
        {"a user's line with the words", "Echo", "I am connected to you", true, true, true},
        {"a user's line, disconnect words", "Echo", "disconnected from you, bye", true, true, true},
        {"a name that only looks like the system's", "<<sys>>", " Echo connected to you", true, true, true},
    };
    for (const LineCase& c : cases) {
        f.memoIn->clear();
        f.chkNoConMessages->setChecked(c.noCon);
        f.chkNoDisMessages->setChecked(c.noDis);
        f.AddLine(c.name, c.text);
        f.ShowReceivedLines();
        const std::string expected = c.shown ? std::string(c.name) + ":  " + c.text : "";
        EXPECT_EQ(f.memoIn->toPlainText().toStdString(), expected) << c.what;
    }
}

TEST_F(PublicChatFormTest, LinesAndNamesAreShownAsPlainText) {
    f.AddLine("<b>Eve</b>", "<img src=\"x.png\">&amp;");
    f.AddLine("Bob", "second");
    f.ShowReceivedLines();
    EXPECT_EQ(f.memoIn->toPlainText().toStdString(), "<b>Eve</b>:  <img src=\"x.png\">&amp;\nBob:  second");
    f.AddUser("<i>Eve</i>", "6b6176696f6576653030", 4);
    EXPECT_THAT(rows(), ElementsAre("<i>Eve</i>/0"));
}

// A line past the line bound shows its first part and a line saying how much more it had; a
// character cut by the bound (UTF-8 decoded only as far as needed) is not half shown.
TEST_F(PublicChatFormTest, ALongLineIsShownCut) {
    const int bound = ChatBounds::MaxLineShown;
    const std::string e = "\xC3\xA9"; // é
    std::string accented;
    for (int i = 0; i < bound + 3; ++i)
        accented += e;
    // Past the bytes decoded (four for each character the bound can take), where the cut line's
    // count comes from the bytes.
    const auto repeated = [](const char* utf8, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += utf8;
        return text;
    };
    const char* const euro = "\xE2\x82\xAC";
    const char* const grin = "\xF0\x9F\x98\x80";
    const QString grinned = QString::fromUtf8(grin);
    struct Case {
        const char* what;
        std::string text;
        QString shown; // after "Eve:  "
    };
    const std::string head = "Eve:  ";
    const qsizetype room = bound - qsizetype(head.size());
    const std::vector<Case> cases = {
        {"just within the bound", std::string(size_t(room), 'a'), QString(room, u'a')},
        {"one past it", std::string(size_t(room) + 1, 'a'),
         QString(room, u'a') + "\n" + ChatBounds::CutLine(1)},
        {"ten megabytes", std::string(10u << 20, 'a'),
         QString(room, u'a') + "\n" + ChatBounds::CutLine((10 << 20) - room)},
        {"two-byte characters", accented,
         QString(room, u'\u00e9') + "\n" + ChatBounds::CutLine(bound + 3 - room)},
        {"three-byte characters past 64 KiB", repeated(euro, 30000),
         QString(room, u'\u20ac') + "\n" + ChatBounds::CutLine(30000 - room)},
        {"four-byte characters past 64 KiB, counted as characters", repeated(grin, 20000),
         grinned.repeated(room / 2) + "\n" + ChatBounds::CutLine(20000 - room / 2)},
        {"a pair across the bound is not split", "a" + repeated(grin, 9000),
         "a" + grinned.repeated((room - 1) / 2) + "\n" + ChatBounds::CutLine(9000 - (room - 1) / 2)},
    };
    for (const Case& c : cases) {
        f.memoIn->clear();
        f.AddLine("Eve", c.text);
        f.ShowReceivedLines();
        EXPECT_EQ(f.memoIn->toPlainText().toStdString(), ("Eve:  " + c.shown).toStdString()) << c.what;
    }
}

// The pane keeps whole lines, the last ones, up to the pane bound, below a line counting the
// lines that went; past the bound they go a batch at a time. So it is whether the lines are shown
// one by one or all at once.
TEST_F(PublicChatFormTest, ThePaneKeepsTheLastLinesOnly) {
    const std::string text(100, 'x');
    const int lines = ChatBounds::MaxPaneShown / 100 + 50;
    for (const bool eachLine : {true, false}) {
        f.pumMemo->actions().front()->trigger(); // Clear
        for (int i = 0; i < lines; ++i) {
            f.AddLine("Bob", std::to_string(i) + text);
            if (eachLine)
                f.ShowReceivedLines();
        }
        f.ShowReceivedLines();
        const QString shown = f.memoIn->toPlainText();
        EXPECT_LE(shown.size(), ChatBounds::MaxPaneShown) << eachLine;
        EXPECT_GT(shown.size(), ChatBounds::MaxPaneShown - TfrmPublicChat::DropSlackUnits - 200) << eachLine;
        const int gone = lines - (f.memoIn->document()->blockCount() - 1);
        EXPECT_TRUE(
            shown.startsWith(ChatBounds::EarlierLinesLine(gone) + "\nBob:  " + QString::number(gone) + "x"))
            << "whole lines go " << eachLine;
        EXPECT_TRUE(shown.endsWith(QString::fromStdString("Bob:  " + std::to_string(lines - 1) + text)))
            << eachLine;
    }
}

// The lines of one turn of the loop are shown at its end, together and in order; a flood keeps
// only the last lines, counted after those already shown.
TEST_F(PublicChatFormTest, TheLinesOfATurnShowAtItsEnd) {
    constexpr int Body = ChatBounds::MaxLinesShown - 1;
    f.AddLine("Ann", "first");
    f.AddLine("<<SYS>>", " Echo connected to you");
    EXPECT_TRUE(f.memoIn->document()->isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !f.memoIn->document()->isEmpty(); }));
    EXPECT_EQ(f.memoIn->toPlainText(), "Ann:  first\n<<SYS>>:   Echo connected to you");

    constexpr int Flood = 5 * ChatBounds::MaxLinesShown;
    for (int i = 0; i < Flood; ++i)
        f.AddLine("Eve", std::to_string(i));
    EXPECT_EQ(f.memoIn->document()->blockCount(), 2) << "nothing shown before the turn ends";
    ASSERT_TRUE(QTest::qWaitFor([this] { return f.memoIn->document()->blockCount() > 2; }));
    const QTextDocument* doc = f.memoIn->document();
    ASSERT_EQ(doc->blockCount(), Body + 1);
    EXPECT_EQ(doc->firstBlock().text(), ChatBounds::EarlierLinesLine(2 + Flood - Body));
    for (int i = 1; i <= Body; ++i)
        ASSERT_EQ(doc->findBlockByNumber(i).text(), "Eve:  " + QString::number(Flood - Body + i - 1)) << i;
}

// Short lines are bounded as characters are: one line of many breaks, or many short lines, show
// their last lines below a line counting the others, the first lines going a batch at a time.
TEST_F(PublicChatFormTest, ThePaneBoundsItsLines) {
    constexpr int Bound = ChatBounds::MaxLinesShown;
    constexpr int Body = Bound - 1;
    const auto repeated = [](const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // Lines are shown each as it comes, or all at the end of the loop's turn.
    bool eachLine = false;
    const auto add = [&](const std::string& name, const std::string& text) {
        f.AddLine(name, text);
        if (eachLine)
            f.ShowReceivedLines();
    };
    const auto numbered = [&](int count) {
        for (int i = 0; i < count; ++i)
            add("Bob", std::to_string(i));
    };
    const auto bob = [](qsizetype i) { return "Bob:  " + QString::number(i); };
    // Eve's line of breaks, from the line at From on, with Last as its last line.
    const auto eve = [](qsizetype from, QString last, qsizetype count) {
        return [=](qsizetype i) {
            return i == from ? QString("Eve:  ") : i == from + count - 1 ? last : QString();
        };
    };
    struct Case {
        const char* what;
        std::function<void()> add;
        qsizetype received; // lines received
        std::function<QString(qsizetype)> line;
        bool counted; // a line counts the lines not shown
    };
    const Case cases[] = {
        {"one line of line feeds", [&] { add("Eve", repeated("\n", 16000) + "end"); }, 16001,
         eve(0, "end", 16001), true},
        {"CR LF counts once", [&] { add("Eve", repeated("\r\n", 5000)); }, 5001, eve(0, "", 5001), false},
        {"CR alone, just inside the bound", [&] { add("Eve", repeated("\r", Body - 1) + "end"); }, Body,
         eve(0, "end", Body), false},
        {"CR alone, just past it", [&] { add("Eve", repeated("\r", Body) + "end"); }, Bound,
         eve(0, "end", Bound), true},
        {"separators and frame marks", [&] { add("Eve", repeated("\u2028\u2029\uFDD0\uFDD1", 3000)); }, 12001,
         eve(0, "", 12001), true},
        {"many short lines", [&] { numbered(10000); }, 10000, bob, true},
        {"short lines just inside the bound", [&] { numbered(Body); }, Body, bob, false},
        {"short lines just past it", [&] { numbered(Bound); }, Bound, bob, true},
        {"a line of breaks after short lines, just inside",
         [&] {
             numbered(100);
             add("Eve", repeated("\n", Body - 1));
         },
         100 + Body, [&](qsizetype i) { return i < 100 ? bob(i) : eve(100, "", Body)(i); }, true},
        {"a line of breaks after short lines, just past",
         [&] {
             numbered(100);
             add("Eve", repeated("\n", Body));
         },
         100 + Bound, [&](qsizetype i) { return i < 100 ? bob(i) : eve(100, "", Bound)(i); }, true},
        {"short lines after a line of breaks",
         [&] {
             add("Eve", repeated("\n", 16000));
             numbered(10);
         },
         16011, [&](qsizetype i) { return i < 16001 ? eve(0, "", 16001)(i) : bob(i - 16001); }, true},
    };
    for (const bool each : {true, false})
        for (const Case& c : cases) {
            eachLine = each;
            f.pumMemo->actions().front()->trigger(); // Clear
            c.add();
            f.ShowReceivedLines();
            const QTextDocument* doc = f.memoIn->document();
            const int shown = doc->blockCount() - (c.counted ? 1 : 0);
            const qsizetype earlier = c.received - shown;
            EXPECT_LE(shown, c.counted ? Body : c.received) << c.what << " " << each;
            EXPECT_GE(shown, c.counted ? Body - TfrmPublicChat::DropSlackLines : c.received)
                << c.what << " " << each;
            QTextBlock block = doc->firstBlock();
            if (c.counted) {
                EXPECT_EQ(block.text(), ChatBounds::EarlierLinesLine(earlier)) << c.what << " " << each;
                block = block.next();
            }
            EXPECT_EQ(block.text(), c.line(earlier)) << c.what << " " << each;
            EXPECT_EQ(doc->lastBlock().text(), c.line(c.received - 1)) << c.what << " " << each;
        }
    // Clear forgets the lines that went.
    f.pumMemo->actions().front()->trigger();
    f.AddLine("Bob", "again");
    f.ShowReceivedLines();
    EXPECT_EQ(f.memoIn->toPlainText().toStdString(), "Bob:  again");
}

TEST_F(PublicChatFormTest, RowsAndRecordsComeAndGoTogether) {
    f.AddUser("Ann", "6b6176696f616e6e3030", 3);
    f.AddUser("Bob", "6b6176696f626f623030", 5);
    f.AddUser("Cy", "6b6176696f6379303030", 7);
    f.show();
    clickRow(2); // Cy is marked
    ASSERT_THAT(rows(), ElementsAre("Ann/0", "Bob/0", "Cy/1"));

    std::string name = "kept";
    EXPECT_FALSE(f.FindUserByChannel(9, name));
    EXPECT_EQ(name, "kept");
    f.RemoveUser(9);
    EXPECT_THAT(rows(), ElementsAre("Ann/0", "Bob/0", "Cy/1")) << "an unknown channel changes nothing";

    f.RemoveUser(5);
    EXPECT_THAT(rows(), ElementsAre("Ann/0", "Cy/1"));
    EXPECT_THAT(channels(), ElementsAre(3, 7));
    EXPECT_EQ(f.Users()[1].UserID, "6b6176696f6379303030");
    EXPECT_TRUE(f.FindUserByChannel(7, name));
    EXPECT_EQ(name, "Cy");
    EXPECT_FALSE(f.FindUserByChannel(5, name));
}

TEST_F(PublicChatFormTest, AClickFlipsTheRowsMark) {
    f.AddUser("Ann", "6b6176696f616e6e3030", 3);
    f.AddUser("Bob", "6b6176696f626f623030", 5);
    f.show();
    clickRow(1);
    EXPECT_THAT(rows(), ElementsAre("Ann/0", "Bob/1"));
    clickRow(1);
    EXPECT_THAT(rows(), ElementsAre("Ann/0", "Bob/0"));
    // A mark the window did not set is cleared as well.
    f.lvUsers->SetImageIndex(f.lvUsers->topLevelItem(0), 5);
    clickRow(0);
    EXPECT_THAT(rows(), ElementsAre("Ann/0", "Bob/0"));
}

TEST_F(PublicChatFormTest, TheUserMenuOpensOnlyOverASelectedRow) {
    f.AddUser("Ann", "6b6176696f616e6e3030", 3);
    f.show();
    const QPoint below(10, f.lvUsers->viewport()->height() - 5);
    QTest::mouseClick(f.lvUsers->viewport(), Qt::RightButton, {}, below);
    EXPECT_FALSE(f.spumUsers->isVisible());

    const QRect row = f.lvUsers->visualItemRect(f.lvUsers->topLevelItem(0));
    QTest::mouseClick(f.lvUsers->viewport(), Qt::RightButton, {}, row.center());
    EXPECT_TRUE(f.spumUsers->isVisible());
    f.spumUsers->hide();
}

// A receiver shows the line with a name in front: the box keeps room for it. An edit past the
// bound is refused whole, whether pasted or typed, and the window says so.
TEST_F(PublicChatFormTest, TheSendBoxRefusesALongerLineThanAReceiverShowsAndSaysSo) {
    f.SetInRoom(true);
    const qsizetype bound = f.LineBound();
    EXPECT_EQ(bound, ChatBounds::MaxLineShown - TfrmPublicChat::UnknownNameRoom - 3);
    f.txtSend->clear();
    f.txtSend->insert(QString(bound + 10, u'a'));
    EXPECT_EQ(f.txtSend->text(), "");
    EXPECT_FALSE(f.lblLineBound->isHidden());
    EXPECT_THAT(f.lblLineBound->text().toStdString(), ::testing::HasSubstr("nothing was put in"));

    f.txtSend->insert(QString(bound - 1, u'a'));
    f.txtSend->insert(QStringLiteral("bc"));
    EXPECT_EQ(f.txtSend->text().size(), bound - 1);
    f.txtSend->insert(QStringLiteral("b"));
    EXPECT_EQ(f.txtSend->text().size(), bound);
    f.txtSend->end(false);
    QTest::keyClick(f.txtSend, Qt::Key_C);
    EXPECT_EQ(f.txtSend->text().size(), bound);
}

// The room chat beside a started engine, which tells the own name.
class PublicChatOwnName : public ::testing::Test {
protected:
    void SetUp() override {
        dwyco_script::reset();
        dwyco_script::loadDefaultWorld();
        Settings = std::make_unique<TKAV2Settings>();
        engine_ = std::make_unique<TKAV2ConMan>();
        ASSERT_TRUE(engine_->Initialize(true, nullptr));
        ASSERT_TRUE(kavio::test::serveUntil(
            [this] {
                bool done = false;
                engine_->Service(done);
            },
            [this] { return !engine_->UserMan->GetMyUid().empty(); }));
    }
    void TearDown() override {
        engine_.reset();
        Settings.reset();
        dwyco_script::reset();
    }
    void rename(const std::string& name) {
        dwyco_set_user_data(nullptr, name.c_str(), nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(engine_->UserMan->GetMyName(), name);
    }

    kavio::test::TempHome home_;
    std::unique_ptr<TKAV2ConMan> engine_;
};

// The bound is the line bound less the own name as the engine tells it: when the name grows, a
// line takes less room from the next time the box gets the focus (as it does when the user comes
// back from changing the name), whatever the name's length.
TEST_F(PublicChatOwnName, TheLineBoundKeepsRoomForTheNameAsItGrows) {
    TfrmPublicChat chat;
    const auto focusIn = [&] {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(chat.txtSend, &in);
    };
    const qsizetype separator = qsizetype(std::strlen(TfrmPublicChat::NameSeparator));
    rename("Al");
    chat.SetInRoom(true);
    chat.txtSend->clear();
    for (const std::string& name :
         {std::string("Al"), std::string(40, 'B'), std::string(TfrmPublicChat::UnknownNameRoom + 36, 'C')}) {
        SCOPED_TRACE(name.size());
        rename(name);
        focusIn();
        const qsizetype bound = ChatBounds::MaxLineShown - qsizetype(name.size()) - separator;
        EXPECT_EQ(chat.LineBound(), bound);
        chat.txtSend->insert(QString(bound + 1, u'a'));
        EXPECT_EQ(chat.txtSend->text(), "") << "a line that would not show whole";
    }
}

TEST_F(PublicChatFormTest, ThePromptGoesWhenTheBoxGetsTheFocus) {
    EXPECT_EQ(f.txtSend->text(), TfrmPublicChat::PromptText);
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(f.txtSend, &in);
    EXPECT_EQ(f.txtSend->text(), "");
    f.txtSend->setText("typed");
    QApplication::sendEvent(f.txtSend, &in);
    EXPECT_EQ(f.txtSend->text(), "typed");
}

TEST_F(PublicChatFormTest, ClosingHidesAndKeepsRowsAndLinesAndShowingPlacesItBottomRight) {
    f.AddUser("Ann", "6b6176696f616e6e3030", 3);
    f.AddLine("Ann", "hi");
    f.ShowReceivedLines();
    f.show();
    EXPECT_FALSE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.lvUsers->topLevelItemCount(), 1);
    EXPECT_EQ(f.memoIn->toPlainText(), "Ann:  hi");

    f.move(0, 0);
    f.show();
    const KWFormUtils::Rect work = KWFormUtils::GetWorkArea();
    EXPECT_EQ(f.frameGeometry().right() + 1, work.Right);
    EXPECT_EQ(f.frameGeometry().bottom() + 1, work.Bottom);
}

} // namespace
