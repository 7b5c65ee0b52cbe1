#include "DebugForm.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

namespace DebugForm {

namespace {

QPointer<QPlainTextEdit>& window() {
    static QPointer<QPlainTextEdit> w;
    return w;
}

} // namespace

void AddDebugLine(const std::string& Text) {
    QPointer<QPlainTextEdit>& w = window();
    if (!w) {
        w = new QPlainTextEdit;
        w->setObjectName("frmDebug");
        w->setWindowTitle("Debug Log");
        w->setReadOnly(true);
        w->show();
    }
    w->appendPlainText(QString::fromStdString(Text));
    w->moveCursor(QTextCursor::End);
}

void HideDebugWindow() {
    if (QPointer<QPlainTextEdit>& w = window())
        w->hide();
}

void FreeDebugWindow() {
    QPointer<QPlainTextEdit>& w = window();
    if (!w)
        return;
    w->close();
    delete w.data();
    w = nullptr;
}

bool DebugWindowExists() {
    return !window().isNull();
}

} // namespace DebugForm
