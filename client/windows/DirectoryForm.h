#pragma once
// The directory window (frmDirectory). For now an empty window that the main window shows and
// hides; the server tree, the user and room list, the pal panes and the handlers of the
// connection manager's directory events come with the directory itself.
#include <QWidget>

class TfrmDirectory : public QWidget {
    Q_OBJECT
public:
    explicit TfrmDirectory(QWidget* parent = nullptr);
};
