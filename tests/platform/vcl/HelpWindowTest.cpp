/*
 * Tests the help window that WindowHelpService shows for requests made through vcl::help(). The
 * fixture builds a help folder of two HTML pages and a picture, plus a page, a picture and a
 * symlink leading outside it, then creates a service whose hooks record web addresses handed out
 * and window placement, and installs it with setHelp. Tests ask for topics, press the window's
 * named buttons or emit the page browser's signals directly, then read back the page shown, the
 * notice label, the search results and the recorded hook calls. TearDown puts the previous service
 * back before destroying this one.
 */
#include "HelpWindow.h"
#include "HelpBrowser.h"
#include "ScriptedDialogs.h"
#include "WindowHelpService.h"

#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;
using kavio::test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Registers the QApplication environment the help window and its widgets need before any test
// runs.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// A help folder of two pages with links and pictures of every kind, and files beside it that
// must never be shown.
class HelpWindowTest : public ::testing::Test {
protected:
    // link.html lies inside the folder but points to outside.html, so a check by path alone would
    // let it through. HCI_A.html's three pictures are one inside the folder, one reached through
    // .. and one at a web address.
    void SetUp() override {
        std::filesystem::create_directory(help());
        writeFile(root_.path() / "outside.html", "<html><body>secret words</body></html>");
        writeFile(root_.path() / "outside.png", picture());
        std::filesystem::create_symlink(root_.path() / "outside.html", help() / "link.html");
        writeFile(help() / "pic.png", picture());
        writeFile(help() / "HCI_INTRO.html",
                  "<html><head><title>Contents</title></head><body><h1>Contents</h1>"
                  "<p><a href=\"HCI_A.html\">Page A</a></p></body></html>");
        writeFile(help() / "HCI_A.html",
                  "<html><head><title>Page A</title></head><body><h1 id=\"top\">Page A</h1>"
                  "<p>The zebra crossing.</p><img src=\"pic.png\"><img src=\"../outside.png\">"
                  "<img src=\"http://127.0.0.1:9/net.png\"></body></html>");
        // Hooks only record their calls, so tests can count placements and see which addresses
        // went to the browser.
        hooks_.OpenWebAddress = [this](const std::string& address) { opened_.push_back(address); };
        hooks_.RestorePosition = [this](QWidget*) { ++restored_; };
        hooks_.SavePosition = [this](QWidget*) { ++saved_; };
        service_ = std::make_unique<WindowHelpService>(help().string(), hooks_);
        // setHelp returns the service it replaces; it is kept so TearDown can reinstall it before
        // this service is destroyed.
        previous_ = setHelp(service_.get());
    }
    void TearDown() override {
        setHelp(previous_);
        service_.reset();
    }

    std::filesystem::path help() const { return root_.path() / "help"; }
    // Encodes a 2 by 2 red PNG in memory so the files hold a real picture and isValid checks on
    // resources mean something.
    static std::string picture() {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        image.save(&buffer, "PNG");
        return bytes.toStdString();
    }

    // Asks through the global entry point, as the program does, and returns the one window the
    // service keeps.
    HelpWindow& shown(const std::string& topic) {
        vcl::help().showTopic("KAVIO.HLP", topic);
        EXPECT_NE(service_->window(), nullptr);
        return *service_->window();
    }
    // Controls are found by object name, so these helpers depend on the names txtPage and
    // lblNotice inside the window.
    HelpBrowser* page() { return service_->window()->findChild<HelpBrowser*>("txtPage"); }
    QString pageName() { return page()->source().fileName(); }
    QLabel* notice() { return service_->window()->findChild<QLabel*>("lblNotice"); }

    kavio::test::TempDir root_;
    HelpWindow::Hooks hooks_;
    std::vector<std::string> opened_;
    int restored_ = 0, saved_ = 0;
    std::unique_ptr<WindowHelpService> service_;
    HelpService* previous_ = nullptr;
};

// Every topic reuses one window; back, forward and contents move between pages; the restore hook
// runs once before the first showing, and the save hook once on close, with no second restore on
// reopening.
TEST_F(HelpWindowTest, EveryTopicShowsInOneWindowWithBackAndForward) {
    HelpWindow& window = shown("HCI_INTRO");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(pageName(), "HCI_INTRO.html");
    EXPECT_EQ(window.windowTitle(), "Help - Contents");
    EXPECT_EQ(&shown("HCI_A"), &window);
    EXPECT_EQ(pageName(), "HCI_A.html");
    window.findChild<QToolButton*>("btnBack")->click();
    EXPECT_EQ(pageName(), "HCI_INTRO.html");
    window.findChild<QToolButton*>("btnForward")->click();
    EXPECT_EQ(pageName(), "HCI_A.html");
    window.findChild<QToolButton*>("btnContents")->click();
    EXPECT_EQ(pageName(), "HCI_INTRO.html");
    int helpWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        helpWindows += qobject_cast<HelpWindow*>(w) ? 1 : 0;
    EXPECT_EQ(helpWindows, 1);
    // Placed once, before the first showing; its place kept when it is closed.
    EXPECT_EQ(restored_, 1);
    window.close();
    EXPECT_EQ(saved_, 1);
    EXPECT_EQ(&shown("HCI_INTRO"), &window);
    EXPECT_EQ(restored_, 1);
}

// refused says whether the notice must be visible after the link is followed.
struct LinkCase {
    const char* name;
    std::string href;   // "@" stands for the folder above the help folder
    const char* page;   // the page shown afterwards
    const char* opened; // the address handed to the browser, or ""
    bool refused;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class HelpLinks : public HelpWindowTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(HelpLinks, OnlyPagesInsideTheFolderOpenAndWebAddressesGoToTheBrowser) {
    shown("HCI_INTRO");
    std::string href = GetParam().href;
    // The first '@' becomes the temp root, so file URLs can name a path known only at run time.
    if (const auto at = href.find('@'); at != std::string::npos)
        href.replace(at, 1, root_.path().string());
    // Emitting the signal runs the window's link handler as a click would, without layout or
    // mouse.
    emit page()->anchorClicked(QUrl(QString::fromStdString(href)));
    EXPECT_EQ(pageName(), GetParam().page);
    if (*GetParam().opened)
        EXPECT_THAT(opened_, ElementsAre(GetParam().opened));
    else
        EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(notice()->isVisibleTo(service_->window()), GetParam().refused);
    // Whatever the link, the words of outside.html must never be on the page.
    EXPECT_THAT(page()->toPlainText().toStdString(), ::testing::Not(HasSubstr("secret")));
}

// A path through a folder that does not exist still resolves inside; paths outside the folder, a
// symlink leading out and non-web schemes keep the contents page and show the notice; only the
// https address reaches OpenWebAddress, unchanged, while the page stays.
INSTANTIATE_TEST_SUITE_P(
    Links, HelpLinks,
    ::testing::Values(LinkCase{"page", "HCI_A.html", "HCI_A.html", "", false},
                      LinkCase{"anchor", "sub/../HCI_A.html#top", "HCI_A.html", "", false},
                      LinkCase{"parent", "../outside.html", "HCI_INTRO.html", "", true},
                      LinkCase{"fileOutside", "file://@/outside.html", "HCI_INTRO.html", "", true},
                      LinkCase{"linkLeadingOut", "link.html", "HCI_INTRO.html", "", true},
                      LinkCase{"script", "javascript:alert(1)", "HCI_INTRO.html", "", true},
                      LinkCase{"ftp", "ftp://example.org/f", "HCI_INTRO.html", "", true},
                      LinkCase{"web", "https://www.example.org/p?x=1", "HCI_INTRO.html",
                               "https://www.example.org/p?x=1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only pic.png resolves; the outside picture named through .. or as a file URL, and the web
// picture, give invalid resources.
TEST_F(HelpWindowTest, PicturesComeOnlyFromTheHelpFolder) {
    shown("HCI_A");
    QTextDocument* document = page()->document();
    EXPECT_TRUE(document->resource(QTextDocument::ImageResource, QUrl("pic.png")).isValid());
    for (const QString& name :
         {QString("../outside.png"),
          QUrl::fromLocalFile(QString::fromStdString(root_.file("outside.png"))).toString(),
          QString("http://127.0.0.1:9/net.png")})
        EXPECT_FALSE(document->resource(QTextDocument::ImageResource, QUrl(name)).isValid())
            << name.toStdString();
}

// An unknown topic, one climbing out of the folder and one already carrying ".html" all fall back
// to the contents page with a notice quoting the topic; a good topic afterwards hides the notice.
TEST_F(HelpWindowTest, ATopicWithoutAPageShowsTheContentsAndSaysSo) {
    for (const char* topic : {"HCI_NOPAGE", "../outside", "HCI_INTRO.html"}) {
        shown(topic);
        EXPECT_EQ(pageName(), "HCI_INTRO.html") << topic;
        EXPECT_TRUE(notice()->isVisibleTo(service_->window())) << topic;
        EXPECT_THAT(notice()->text().toStdString(), HasSubstr(std::string("\"") + topic + "\" has no page"));
    }
    shown("HCI_A");
    EXPECT_FALSE(notice()->isVisibleTo(service_->window()));
}

// Search ignores case and needs every word: "ZEBRA crossing" finds only HCI_A.html, listed by its
// title, and clicking the result opens it.
TEST_F(HelpWindowTest, SearchListsThePagesHoldingEveryWord) {
    HelpWindow& window = shown("HCI_INTRO");
    auto* words = window.findChild<QLineEdit*>("edSearch");
    auto* results = window.findChild<QListWidget*>("lstResults");
    words->setText("ZEBRA crossing");
    window.findChild<QToolButton*>("btnSearch")->click();
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->item(0)->text(), "Page A");
    emit results->itemClicked(results->item(0));
    EXPECT_EQ(pageName(), "HCI_A.html");
    // Files outside the folder are not searched, even through a link inside it.
    words->setText("secret");
    window.findChild<QToolButton*>("btnSearch")->click();
    EXPECT_EQ(results->count(), 0);
    EXPECT_THAT(notice()->text().toStdString(), HasSubstr("No page"));
}

// Help asked for from a modal dialog takes the keyboard while the dialog stays open, and passes
// the keys its controls leave unused on to the program (the panic key).
TEST_F(HelpWindowTest, HelpFromAModalDialogTakesInputWhileTheDialogRuns) {
    std::vector<int> released;
    hooks_.KeyReleased = [&](int key, Qt::KeyboardModifiers) { released.push_back(key); };
    // The new service is built after KeyReleased is set so it receives that hook; setHelp installs
    // it in place of the fixture's.
    service_ = std::make_unique<WindowHelpService>(help().string(), hooks_);
    setHelp(service_.get());
    QDialog dialog;
    QString typed;
    bool stillModal = false;
    // The zero-delay timer runs the body inside dialog.exec(), so the help window is driven while
    // the dialog is modal.
    QTimer::singleShot(0, &dialog, [&] {
        HelpWindow& window = shown("HCI_A");
        auto* search = window.findChild<QLineEdit*>("edSearch");
        search->setFocus();
        window.activateWindow();
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_E, Qt::Key_B})
            QTest::keyClick(window.windowHandle(), key);
        QTest::keyClick(window.windowHandle(), Qt::Key_F12);
        typed = search->text();
        stillModal = QApplication::activeModalWidget() == &dialog;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(stillModal);
    // No shift is held, so the letter keys type lower-case text into the search field.
    EXPECT_EQ(typed, "zeb");
    EXPECT_THAT(released, ::testing::Contains(int(Qt::Key_F12)));
    // Afterwards the window is the program's own again.
    EXPECT_EQ(shown("HCI_INTRO").parentWidget(), nullptr);
}

// With no help folder, the first request shows one message box naming the folder, the second shows
// none, and no window is made; ScriptedDialogs answers the box so no user is needed.
TEST_F(HelpWindowTest, AMissingHelpFolderIsToldOnceAndNamed) {
    ScriptedDialogs dialogs;
    dialogs.answerMessageBox(mrOk, false, "nohelp");
    WindowHelpService missing((root_.path() / "nohelp").string(), hooks_);
    missing.showTopic("KAVIO.HLP", "HCI_INTRO");
    missing.showTopic("KAVIO.HLP", "HCI_MAIN");
    ASSERT_EQ(dialogs.messageBoxes().size(), 1u);
    EXPECT_THAT(dialogs.messageBoxes()[0].text, HasSubstr((root_.path() / "nohelp").string()));
    EXPECT_EQ(missing.window(), nullptr);
}

} // namespace
