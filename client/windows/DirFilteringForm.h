#pragma once
// The directory's filter options: only users with video, only users with profiles. OK writes
// them to the settings; the caller then refreshes the directory.
#include <QDialog>

#include "DialogService.h"

class QCheckBox;
class QPushButton;
class QToolButton;

class TfrmDirFiltering : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDirFiltering(QWidget* parent = nullptr);

    // vcl::mrOk or vcl::mrCancel.
    int ShowModal();
    void btnOKClick();
    // Escape, and closing the window, cancel.
    void reject() override { done(vcl::mrCancel); }

    QCheckBox* chkOnlyCams = nullptr;
    QCheckBox* chkOnlyProfiles = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QToolButton* btnHelp = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};
