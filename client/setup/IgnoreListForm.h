#pragma once
// The users the engine ignores, with a way to take them off the list. The main window keeps
// the one window and frees it when it closes.
#include <QWidget>

#include <string>

class QPushButton;
class QToolButton;
namespace vcl {
class ListView;
}

class TfrmIgnoreList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmIgnoreList(QWidget* parent = nullptr);
    // Saves the window's position.
    ~TfrmIgnoreList() override;

    // One row: the user's name and user id.
    void AddUser(const std::string& Name, const std::string& UID);
    // Empties the rows and asks the user manager for the ignored users, which arrive as AddUser.
    void Refresh();
    // Takes every selected user off the engine's ignore list, from the last row up.
    void btnUnignoreClick();

    vcl::ListView* lvUsers = nullptr;
    QPushButton* btnUnignore = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;
    QToolButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    // The window never closes by itself: the main window frees it.
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void lvUsersSelectItem();
    bool refreshed_ = false;
    bool placed_ = false;
};
