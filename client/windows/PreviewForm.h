#pragma once
// The self view (frmPreview). For now a window with a title only; the picture, the details
// strip, pause and resume and the camera menu come with the self view itself.
#include <QWidget>

#include <string>

class TfrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget* parent = nullptr);

    void SetTitle(const std::string& Title);
};
