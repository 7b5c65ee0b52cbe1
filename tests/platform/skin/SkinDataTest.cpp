/*
 * Checks skin::SkinData, which reads a skin description file, loads the style sheet it names and
 * applies it either to the whole application or only to its holder. Each test builds a skin folder
 * in a fresh TempDir with makeSkin and passes the description's path to LoadFromFile. A load must
 * rewrite picture references to absolute paths inside the folder and refuse any sheet reaching
 * outside it. A refused load leaves the current file name, skin and application look as they were
 * and sends no changed signal. The fixture clears the application sheet after every test so one
 * test's look never reaches the next.
 */
#include "SkinData.h"
#include "SkinNames.h"

#include "QtTestEnvironment.h"
#include "TempDir.h"

#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using kavio::test::TempDir;
using kavio::test::writeFile;
using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

namespace {

// Registers the QApplication environment that qApp and setStyleSheet need before any test runs.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// A skin folder: skin.ini naming sheet, the sheet, one picture.
std::string makeSkin(const TempDir& dir, const std::string& name, const std::string& sheet,
                     const std::string& ini = "") {
    // Returns the description's path, which is what LoadFromFile takes. An empty ini writes a
    // version 2 description, with CRLF line ends, naming the skin after its folder; a given ini is
    // written as is, so broken descriptions can be tested.
    const fs::path folder = dir.path() / name;
    fs::create_directories(folder);
    writeFile(folder / skin::SkinIniName,
              ini.empty() ? "[Version]\r\nver=2\r\nskinname=" + name + "\r\n" : ini);
    writeFile(folder / skin::DefaultStyleSheetName, sheet);
    writeFile(folder / "bar.png", "png");
    return (folder / skin::SkinIniName).string();
}

class SkinDataTest : public ::testing::Test {
protected:
    // Application-scope loads change qApp's sheet, so it is reset after each test.
    void TearDown() override { qApp->setStyleSheet(QString()); }
    TempDir dir_;
};

TEST_F(SkinDataTest, AppliesTheSheetWithItsPicturesInsideTheFolderAndTellsListeners) {
    // A relative picture and non-ASCII bytes inside a string check the path rewrite and the text
    // decoding in one sheet.
    const std::string ini = makeSkin(dir_, "Blue",
                                     "QToolBar { background: url(bar.png); }\n"
                                     "QWidget { color: \"\xc3\xa9\"; }");
    skin::SkinData data(skin::SkinData::Scope::Application);
    int changed = 0;
    // One changed signal is expected per successful load and one for Clear.
    QObject::connect(&data, &skin::SkinData::changed, [&changed] { ++changed; });

    ASSERT_TRUE(data.LoadFromFile(QString::fromStdString(ini)));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(data.SkinName(), "Blue");
    EXPECT_EQ(qApp->styleSheet(), data.StyleSheet());
    const std::string picture = (dir_.path() / "Blue" / "bar.png").string();
    // The relative url(bar.png) must become the quoted absolute path inside the skin folder.
    EXPECT_THAT(data.StyleSheet().toStdString(), HasSubstr("url(\"" + picture + "\")"));
    EXPECT_THAT(data.StyleSheet().toStdString(), HasSubstr("\xc3\xa9")) << "read as UTF-8";

    data.Clear();
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// Holder scope keeps a sheet without urls exactly as written and leaves qApp's sheet empty.
TEST_F(SkinDataTest, AHolderKeepsItsSheetOffTheApplication) {
    const std::string ini = makeSkin(dir_, "Dlg", "QDialog { color: red; }");
    skin::SkinData data(skin::SkinData::Scope::Holder);
    ASSERT_TRUE(data.LoadFromFile(QString::fromStdString(ini)));
    EXPECT_EQ(data.StyleSheet(), "QDialog { color: red; }");
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

// Without a skinname key the name falls back to UntitledSkinName; without a StyleSheet key the
// default sheet name that makeSkin wrote is used, so the load still succeeds.
TEST_F(SkinDataTest, ADescriptionWithoutANameOrSheetKeyIsUntitledAndUsesSkinQss) {
    const std::string ini = makeSkin(dir_, "Plain", "QWidget {}", "[Version]\nver=2\n");
    skin::SkinData data(skin::SkinData::Scope::Holder);
    ASSERT_TRUE(data.LoadFromFile(QString::fromStdString(ini)));
    EXPECT_EQ(data.SkinName(), skin::UntitledSkinName);
}

TEST_F(SkinDataTest, AFailedLoadKeepsTheCurrentSkinAndLook) {
    const std::string good = makeSkin(dir_, "Good", "QWidget { color: green; }");
    fs::create_directories(dir_.path() / "Outside");
    writeFile(dir_.path() / "Outside" / "x.png", "png");
    // x-link.png sits beside the skin folders and points into Outside, so the "link out of the
    // folder" case leaves the folder by path and by target.
    fs::create_symlink(dir_.path() / "Outside" / "x.png", dir_.path() / "x-link.png");

    // Cases cover the description's version, the sheet's place and size, and url() values leaving
    // the folder by absolute path, parent folder, symlink, Qt resource, scheme or web address; the
    // spelling cases check that matching ignores case, blanks and quotes, keeps going after an
    // accepted url, and sees schemes with digits and signs.
    const struct {
        const char* name;
        std::string sheet;
        std::string ini; // empty: a valid skin.ini
    } cases[] = {
        {"version 1", "QWidget {}", "[Version]\r\nver=1\r\n"},
        {"no version", "QWidget {}", "[Style]\r\nStyleSheet=skin.qss\r\n"},
        {"sheet in another folder", "QWidget {}",
         "[Version]\r\nver=2\r\n[Style]\r\nStyleSheet=../Good/skin.qss\r\n"},
        {"sheet missing", "", "[Version]\r\nver=2\r\n[Style]\r\nStyleSheet=none.qss\r\n"},
        {"sheet too large", std::string(skin::SkinData::MaxStyleSheetSize + 1, ' '), ""},
        {"absolute path elsewhere", "QWidget { background: url(/etc/passwd); }", ""},
        {"parent folder", "QWidget { background: url('../Outside/x.png'); }", ""},
        {"link out of the folder", "QWidget { background: url(\"../x-link.png\"); }", ""},
        {"resource", "QWidget { background: url(:/qt-project.org/x.png); }", ""},
        {"url scheme", "QWidget { background: url(file:///etc/passwd); }", ""},
        {"web", "QWidget { background: url(http://example.invalid/x.png); }", ""},
        {"upper case, blanks and quotes", "QWidget { background: URL( \t'../x.png' ); }", ""},
        {"after a resolved one",
         "QToolBar { background: url(bar.png); } QWidget { background: url(/x.png); }", ""},
        {"scheme with digits", "QWidget { background: url(s3+x.y:bucket); }", ""},
    };
    skin::SkinData data(skin::SkinData::Scope::Application);
    ASSERT_TRUE(data.LoadFromFile(QString::fromStdString(good)));
    const QString look = qApp->styleSheet();
    int changed = 0;
    QObject::connect(&data, &skin::SkinData::changed, [&changed] { ++changed; });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, Bad0, Bad1 and so on, so files of one case cannot make
        // another pass.
        const std::string ini = makeSkin(dir_, "Bad" + std::to_string(n++), c.sheet, c.ini);
        EXPECT_FALSE(data.LoadFromFile(QString::fromStdString(ini)));
        EXPECT_EQ(data.FileName().toStdString(), good);
        EXPECT_EQ(qApp->styleSheet(), look);
    }
    EXPECT_EQ(changed, 0);
    // A description file that does not exist fails too.
    EXPECT_FALSE(data.LoadFromFile(QString::fromStdString((dir_.path() / "none" / "skin.ini").string())));
}

// A symlink inside the folder pointing at a picture there is accepted, and its reference is still
// rewritten instead of left as the bare relative url.
TEST_F(SkinDataTest, ALinkInsideTheFolderStaysAccepted) {
    const std::string ini = makeSkin(dir_, "Linked", "QWidget { background: url(alias.png); }");
    fs::create_symlink(dir_.path() / "Linked" / "bar.png", dir_.path() / "Linked" / "alias.png");
    skin::SkinData data(skin::SkinData::Scope::Holder);
    EXPECT_TRUE(data.LoadFromFile(QString::fromStdString(ini)));
    EXPECT_THAT(data.StyleSheet().toStdString(), Not(HasSubstr("url(alias.png)")));
}

} // namespace
