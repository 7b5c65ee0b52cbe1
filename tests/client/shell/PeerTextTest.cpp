// Text that comes from a peer (a nickname here) is shown as it stands in every window: labels
// holding it are plain text, and hints holding it are escaped.
#include "MainFormFixture.h"

#include "AcceptZapForm.h"
#include "CallingStatusForm.h"
#include "ComposeMessageForm.h"
#include "KAVIOWinMan.h"
#include "VideoWindowForm.h"

#include <QLabel>
#include <QTextDocumentFragment>

#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace mainform_test;
using ::testing::IsEmpty;

namespace {

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const std::string EchoUid = "6b6176696f6563686f31";
const QString Nickname = QStringLiteral("<img src=\"x.png\"><font color=\"red\">Ann</font>");

// What a hint shows: a text that looks like markup is drawn as markup.
QString shownHint(const QString& hint) {
    return Qt::mightBeRichText(hint) ? QTextDocumentFragment::fromHtml(hint).toPlainText() : hint;
}

// The controls that would draw the nickname as markup: a label holding it that is not plain
// text, or a hint holding it that does not show it as it stands.
std::vector<std::string> drawnAsMarkup(QWidget* window) {
    std::vector<std::string> out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        const auto* label = qobject_cast<QLabel*>(w);
        if (label && label->text().contains(Nickname) && label->textFormat() != Qt::PlainText)
            out.push_back(w->objectName().toStdString() + " text");
        if (w->toolTip().contains(Nickname) && !shownHint(w->toolTip()).contains(Nickname))
            out.push_back(w->objectName().toStdString() + " hint");
    }
    return out;
}

// Whether the window shows the nickname at all, as a label's text or in a hint.
bool showsNickname(QWidget* window) {
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        const auto* label = qobject_cast<QLabel*>(w);
        if ((label && label->text().contains(Nickname)) || shownHint(w->toolTip()).contains(Nickname))
            return true;
    }
    return false;
}

struct PeerTextCase {
    const char* window;
    // Opens the window with the nickname in it; the window is freed by the fixture.
    std::function<QWidget*(const std::string& Nickname)> open;
    friend void PrintTo(const PeerTextCase& c, std::ostream* os) { *os << c.window; }
};

class PeerText : public MainFormFixture, public ::testing::WithParamInterface<PeerTextCase> {};

TEST_P(PeerText, ANicknameWithMarkupIsShownAsItsLiteralText) {
    loggedIn();
    QWidget* window = GetParam().open(Nickname.toStdString());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(showsNickname(window));
    EXPECT_THAT(drawnAsMarkup(window), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PeerText,
    ::testing::Values(PeerTextCase{"quick-message composer",
                                   [](const std::string& name) -> QWidget* {
                                       return KAVIOWinMan::ComposeMessage(name, "", EchoUid, -1, "", "");
                                   }},
                      PeerTextCase{"remote video window",
                                   [](const std::string& name) -> QWidget* {
                                       auto* w = new TfrmVideoWindow;
                                       w->UIId = 5;
                                       w->SetTitle(name);
                                       return w;
                                   }},
                      PeerTextCase{"message offer",
                                   [](const std::string& name) -> QWidget* {
                                       auto* w = new TfrmAcceptZap;
                                       w->SetSender(name);
                                       return w;
                                   }},
                      PeerTextCase{"calling status", [](const std::string& name) -> QWidget* {
                                       KAVIOWinMan::CallUser(name, "", EchoUid, "127.0.0.1", "");
                                       return KAVIOWinMan::FindCallingStatusByUid(EchoUid);
                                   }}));

} // namespace
