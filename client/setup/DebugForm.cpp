/*
 * Builds the debug-log window and keeps the program's single instance behind a guarded pointer
 * that the DebugForm functions create on first use, show, hide, append lines to and free. Its
 * buttons clear the log or copy all of it, or the selected part, to the clipboard, and its check
 * box sets the connection manager's verbose flag. Closing hides the window and turns debugging off
 * in the settings and the connection manager. The first show restores the saved position and the
 * destructor saves it.
 */
#include "DebugForm.h"

#include "FormControls.h"
#include "KAV2Settings.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KWFormUtils.h"
#include "VclApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

TfrmDebug::TfrmDebug(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmDebug");
    setWindowTitle("Debug Output - CTRL-F10 Toggles View");

    memoDebugOutput = new QPlainTextEdit(this);
    memoDebugOutput->setObjectName("memoDebugOutput");
    memoDebugOutput->setReadOnly(true);
    memoDebugOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chkVerbose = new QCheckBox("Verbose", this);
    chkVerbose->setObjectName("chkVerbose");
    btnClear = FormControls::Button(this, "btnClear", "Clear");
    btnCopyAll = FormControls::Button(this, "btnCopyAll", "Copy All");
    btnCopySelected = FormControls::Button(this, "btnCopySelected", "Copy Selected");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chkVerbose);
    buttons->addStretch(1);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnCopyAll);
    buttons->addWidget(btnCopySelected);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memoDebugOutput, 1);
    layout->addLayout(buttons);
    resize(520, 360);

    connect(chkVerbose, &QCheckBox::clicked, this, &TfrmDebug::chkVerboseClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmDebug::btnClearClick);
    connect(btnCopyAll, &QPushButton::clicked, this, &TfrmDebug::btnCopyAllClick);
    connect(btnCopySelected, &QPushButton::clicked, this, &TfrmDebug::btnCopySelectedClick);
}

TfrmDebug::~TfrmDebug() {
    KWFormUtils::SaveFormPosition(this);
}

void TfrmDebug::chkVerboseClick() {
    // Before the connection manager exists the box only shows the choice and nothing is stored.
    if (ConMan)
        ConMan->DebugVerbose = chkVerbose->isChecked();
}

void TfrmDebug::btnClearClick() {
    memoDebugOutput->clear();
}

void TfrmDebug::btnCopyAllClick() {
    QApplication::clipboard()->setText(memoDebugOutput->toPlainText());
}

void TfrmDebug::btnCopySelectedClick() {
    const QString selected = memoDebugOutput->textCursor().selection().toPlainText();
    // An empty selection leaves the clipboard as it was instead of clearing it.
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void TfrmDebug::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // FPlaced applies the saved position on the first show only; later shows keep wherever the
    // user moved the window.
    if (FPlaced)
        return;
    FPlaced = true;
    KWFormUtils::RestoreFormPosition(this, false, false);
}

void TfrmDebug::closeEvent(QCloseEvent* e) {
    // The window stays for the program's life: closing it only hides it, and debugging stops.
    e->ignore();
    hide();
    if (Settings)
        Settings->Debug = false;
    if (ConMan)
        ConMan->DebugMode = false;
}

void TfrmDebug::keyPressEvent(QKeyEvent* e) {
    // Ctrl-F10 is caught here too, so the key toggles the log while this window has focus; other
    // keys go on to QWidget.
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ControlModifier)) {
        KAVIOWinMan::ToggleDebugLog();
        return;
    }
    QWidget::keyPressEvent(e);
}

namespace DebugForm {

namespace {

QPointer<TfrmDebug>& window() {
    // A QPointer turns null when the window is deleted by any path, so a freed window counts as
    // gone and the next created() makes a new one.
    static QPointer<TfrmDebug> w;
    return w;
}

TfrmDebug* created() {
    QPointer<TfrmDebug>& w = window();
    if (!w) {
        w = new TfrmDebug;
        vcl::Application::instance().InsertComponent(w);
    }
    return w;
}

} // namespace

void ShowDebugWindow() {
    created()->show();
}

void AddDebugLine(const std::string& Text) {
    // This is read before created(), which would make it true. Only a window just made is shown,
    // so lines keep collecting in a window the user has hidden.
    const bool existed = DebugWindowExists();
    TfrmDebug* w = created();
    if (!existed)
        w->show();
    w->memoDebugOutput->appendPlainText(QString::fromStdString(Text));
    // Moving the cursor to the end keeps the newest line in view.
    w->memoDebugOutput->moveCursor(QTextCursor::End);
}

void HideDebugWindow() {
    if (TfrmDebug* w = window())
        w->hide();
}

void FreeDebugWindow() {
    // Freed without its close step: the program's end must not switch debugging off in the
    // settings that are written after it.
    QPointer<TfrmDebug>& w = window();
    // Deleting runs the destructor, which saves the position; a second call finds the pointer null
    // and deletes nothing.
    delete w.data();
    w = nullptr;
}

bool DebugWindowExists() {
    return !window().isNull();
}

TfrmDebug* DebugWindow() {
    return window();
}

} // namespace DebugForm
