/*
 * Carries the program's dialog requests to Qt's dialogs: each method turns a request's UTF-8
 * strings and flags into a Qt dialog parented by dialogParent, runs it modally with exec and maps
 * the outcome back, with std::nullopt for a cancel. The message box maps button bits to Qt
 * standard buttons and back through one table. File dialogs take their filters rewritten by
 * toQtFilter. The font dialog is followed by a colour dialog, since Qt's has no colour.
 */
#include "QtDialogService.h"

#include "VclApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include <iterator>

namespace vcl {

namespace {

QString fromUtf8(const std::string& s) {
    return QString::fromStdString(s);
}

struct ButtonMapping {
    unsigned bit;
    QMessageBox::StandardButton button;
    int result;
};

// One row per button: the request bit that asks for it, the Qt button shown and the result
// returned when it is clicked; messageBox walks it in both directions.
constexpr ButtonMapping kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

// MsgIcon::None, or any value the switch does not name, gives no icon.
QMessageBox::Icon qtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// "*.a;*.b" -> "*.a *.b"
QString patternList(const QString& patterns) {
    QStringList parts = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    // Trimming can turn a part of blanks into an empty entry that Qt::SkipEmptyParts let through;
    // removing those makes "*.a; ;*.b" give "*.a *.b".
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

} // namespace

QWidget* QtDialogService::dialogParent(QWidget* owner) {
    if (owner)
        return owner;
    // A modal dialog already up comes before the active window, so the new dialog stacks above it.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w;
    return Application::instance().mainForm();
}

MessageBoxAnswer QtDialogService::messageBox(const MessageBoxRequest& request) {
    QMessageBox box(dialogParent(request.owner));
    box.setWindowTitle(fromUtf8(request.caption));
    // Plain text format, so a message holding angle brackets shows as typed rather than as rich
    // text.
    box.setTextFormat(Qt::PlainText);
    box.setText(fromUtf8(request.text));
    box.setIcon(qtIcon(request.icon));

    for (const ButtonMapping& m : kButtons)
        if (request.buttons & m.bit)
            box.addButton(m.button);
    // Qt has no standard "All" button.
    QAbstractButton* allButton =
        (request.buttons & mbAll) ? box.addButton(QObject::tr("&All"), QMessageBox::AcceptRole) : nullptr;
    // The boxes ask with help context 0, which names no topic: no Help button is shown.
    // A box given no button at all gets an OK from Qt.

    if (!request.checkBoxText.empty()) {
        auto* check = new QCheckBox(fromUtf8(request.checkBoxText)); // owned by the box
        check->setChecked(request.checked);
        box.setCheckBox(check);
    }

    // exec runs a local event loop until the box closes; the check box state is read afterwards,
    // whether or not a button was clicked.
    box.exec();

    MessageBoxAnswer answer;
    answer.checked = box.checkBox() && box.checkBox()->isChecked();
    QAbstractButton* clicked = box.clickedButton();
    // Closed without a button, the answer keeps the result MessageBoxAnswer starts with, but still
    // reports the check box.
    if (!clicked)
        return answer;
    if (clicked == allButton) {
        answer.result = mrAll;
        return answer;
    }
    // The clicked standard button is matched back through the table; the OK that Qt adds to a box
    // given no buttons matches the mbOK row and returns mrOk.
    const QMessageBox::StandardButton pressed = box.standardButton(clicked);
    for (const ButtonMapping& m : kButtons)
        if (m.button == pressed)
            answer.result = m.result;
    return answer;
}

std::optional<std::string> QtDialogService::inputBox(const InputBoxRequest& request) {
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(fromUtf8(request.caption));
    dialog.setLabelText(fromUtf8(request.prompt));
    dialog.setTextValue(fromUtf8(request.value));
    dialog.setTextEchoMode(request.password ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::string> QtDialogService::fileDialog(const FileDialogRequest& request) {
    // The folder, and below it the file name, are file-system bytes, so QFile::decodeName reads
    // them and encodeName turns the chosen path back.
    QFileDialog dialog(dialogParent(), fromUtf8(request.caption), QFile::decodeName(request.folder.c_str()));
    // Qt's own dialog behaves alike on every desktop and can be driven by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    switch (request.kind) {
    case FileDialogKind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogKind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileDialogKind::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    // A folder pick takes no filter, default suffix or preset file name.
    if (request.kind != FileDialogKind::Folder) {
        if (QString filter = toQtFilter(request.filter); !filter.isEmpty())
            dialog.setNameFilter(filter);
        if (!request.defaultExt.empty())
            dialog.setDefaultSuffix(fromUtf8(request.defaultExt));
        if (!request.fileName.empty())
            dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // An empty selection after acceptance still reads as cancelled.
    if (chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen.first()).toStdString();
}

std::optional<FontChoice> QtDialogService::fontDialog(const FontDialogRequest& request) {
    QFont start(fromUtf8(request.font.face), request.font.size);
    start.setBold(request.font.bold);
    start.setItalic(request.font.italic);
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, start, dialogParent(), fromUtf8(request.caption),
                                            QFontDialog::DontUseNativeDialog);
    if (!ok)
        return std::nullopt;
    // Qt's font dialog has no colour: the colour is asked next, and cancelling it keeps the old one.
    const QColor color =
        QColorDialog::getColor(QColor::fromRgb(request.font.color & 0xFFFFFFu), dialogParent(),
                               fromUtf8(request.caption), QColorDialog::DontUseNativeDialog);
    FontChoice chosen;
    chosen.face = font.family().toStdString();
    // A font sized in pixels reports a pointSize of -1; the requested size is kept then.
    chosen.size = font.pointSize() > 0 ? font.pointSize() : request.font.size;
    chosen.bold = font.bold();
    chosen.italic = font.italic();
    // color.rgb() carries alpha in its top byte; the mask keeps only the red, green and blue
    // bytes, the form request.font.color was read in.
    chosen.color = color.isValid() ? (color.rgb() & 0xFFFFFFu) : request.font.color;
    return chosen;
}

QString QtDialogService::toQtFilter(const std::string& filter) {
    const QStringList parts = fromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Pairs of description and patterns; a description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Example: "Backups (*.kvb)|*.kvb|All|*" splits into the pairs ("Backups (*.kvb)",
        // "*.kvb") and ("All", "*"), giving "Backups (*.kvb);;All (*)". An odd last part, as "B"
        // in "A|*.a|B", has no patterns after it and is dropped by the loop bound.
        QString description = parts[i].trimmed();
        const QString patterns = patternList(parts[i + 1]);
        if (patterns.isEmpty())
            continue;
        // Descriptions often name their patterns already, "Backups (*.kvb)": Qt reads the
        // patterns from the last brackets, so those are written once, in its form.
        for (const QString& named : {parts[i + 1].trimmed(), patterns}) {
            // The raw form "*.a;*.b" is tried first, then the space form, so a description that
            // names its patterns either way loses that tail.
            const QString tail = QLatin1Char('(') + named + QLatin1Char(')');
            if (description.endsWith(tail)) {
                description.chop(tail.size());
                description = description.trimmed();
                break;
            }
        }
        const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
        // A description that was only its patterns ends up empty, and the patterns stand alone,
        // "(*.a)".
        filters << (description.isEmpty() ? suffix : description + QLatin1Char(' ') + suffix);
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace vcl
