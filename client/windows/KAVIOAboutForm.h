#pragma once
// The about box: the program's title and version, the notice text, two acknowledgements.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmKAVIOAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKAVIOAbout(QWidget* parent = nullptr);

    // Creates the box, shows it modally and frees it.
    static void Execute();

    QLabel* lblAppTitle = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* imgLogo = nullptr;
    QPushButton* btnOk = nullptr;

    // The box's picture, drawn here.
    static QPixmap Logo();

protected:
    void showEvent(QShowEvent* event) override;
};
