#pragma once
// The help window: one page of the help folder at a time, with back and forward, the contents
// and a search over every page's text. It shows only files inside the help folder; a link to
// an http or https address goes to the desktop's browser through the program's URL opener,
// and any other link is refused with a line saying so. The program keeps one help window and
// shows every topic in it.
#include "HelpFolder.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace vcl {

class HelpBrowser;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // What the program lends the window: its URL opener and its form positions.
    struct Hooks {
        std::function<void(const std::string& address)> OpenWebAddress;
        // Called before the window is first shown; places it where it was last.
        std::function<void(QWidget* window)> RestorePosition;
        // Called when the window is closed and when it goes.
        std::function<void(QWidget* window)> SavePosition;
        // Every key released in the window, whichever control has the focus (the panic key).
        std::function<void(int key, Qt::KeyboardModifiers modifiers)> KeyReleased;
    };

    // The default size: a page of the help reads without scrolling sideways.
    static constexpr int DefaultWidth = 680;
    static constexpr int DefaultHeight = 560;

    HelpWindow(const QString& folder, Hooks hooks, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Shows the topic's page; a topic without a page shows the contents page and a line
    // saying that the topic has none.
    void ShowTopic(const std::string& topic);
    // Follows a link of the page shown, as a click on it does.
    void FollowLink(const QUrl& link);
    struct Found {
        QUrl Page;
        QString Title;
    };
    // The pages whose text holds every word (case ignored), in file-name order.
    std::vector<Found> Search(const QString& words) const;
    // Places the window before its first showing (RestorePosition), once.
    void PlaceOnce();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowNotice(const QString& text);
    void ShowSearchResults();
    void PageChanged();

    HelpFolder folder_;
    Hooks hooks_;
    bool placed_ = false;

    QToolButton* btnBack = nullptr;
    QToolButton* btnForward = nullptr;
    QToolButton* btnContents = nullptr;
    QLineEdit* edSearch = nullptr;
    QToolButton* btnSearch = nullptr;
    QLabel* lblNotice = nullptr;
    QListWidget* lstResults = nullptr;
    HelpBrowser* txtPage = nullptr;
};

} // namespace vcl
