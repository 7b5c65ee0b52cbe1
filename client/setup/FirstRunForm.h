#pragma once
// The first-run wizard. For now the wizard window is an empty modal placeholder; Execute
// already does what the main window relies on around it. The wizard's pages (user details,
// connection, password and rating, camera), its saving and its camera handling
// (OnVideoCaptureShutDown, the picture imgVideo) come with the wizard itself.
#include <QDialog>

class TfrmFirstRun : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFirstRun(QWidget* parent = nullptr);

    // Runs the wizard owned by the main window, then saves and pushes the settings and opens
    // the self view and the directory as the settings ask.
    static void Execute();
};
