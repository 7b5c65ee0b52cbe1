#pragma once
// The client's main window. It is the only window created at start-up; the windows, menus
// and the engine it drives arrive with their own units.
#include <QMainWindow>

class TfrmKAV2Main : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmKAV2Main(QWidget* parent = nullptr);
    // Frees the settings object, which writes kavio.ini once more.
    ~TfrmKAV2Main() override;

    // A later start of the program asked for this client: restore it and come to the front.
    void BringToFront();

    // The account backup window, on the client's own folder. After a restore into that folder
    // the client must close without writing its files over the restored ones.
    void ShowBackupUtility();
    void CloseAfterRestore();
};
