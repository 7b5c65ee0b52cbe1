#pragma once
// Asks for a pal on one of the external networks: the network, the screen name there and an
// optional nickname.
#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmKAVIOPalAddExternal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKAVIOPalAddExternal(QWidget* parent = nullptr);

    // Runs the dialog modally; true when "Add" was pressed, and only then are the results set:
    // Network 1 ICQ, 2 AIM, 3 MSN, 4 Yahoo; NickName the screen name when left empty.
    static bool Execute(int& Network, std::string& ScreenName, std::string& NickName);

    QComboBox* cboSystem = nullptr;
    QLineEdit* txtScreenName = nullptr;
    QLineEdit* txtNickName = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnCancel = nullptr;
};
