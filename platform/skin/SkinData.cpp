#include "SkinData.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include "SkinFileReader.h"
#include "SkinIni.h"
#include "SkinNames.h"

namespace skin {

namespace {

// Whether path (absolute, cleaned) lies inside folder (absolute, cleaned), links resolved.
bool insideFolder(const QString& path, const QString& folder) {
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    if (!path.startsWith(prefix))
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    return !realFolder.isEmpty() && info.canonicalFilePath().startsWith(realFolder + '/');
}

// The sheet's whitespace, as a pattern's \s: ASCII only.
bool isSheetSpace(QChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isAsciiLetter(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "name:" at the start, as in "file:" or "http:".
bool hasScheme(const QString& target) {
    if (target.isEmpty() || !isAsciiLetter(target[0]))
        return false;
    for (qsizetype i = 1; i < target.size(); ++i) {
        const QChar c = target[i];
        if (c == ':')
            return true;
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '.' && c != '-')
            return false;
    }
    return false;
}

// One url(...) of the sheet: where it starts and ends and what it names.
struct UrlRef {
    qsizetype start = 0;
    qsizetype end = 0;
    QString target;
};

constexpr QLatin1StringView UrlOpener("url(");

// The url(...) whose opener stands at "at", if the rest follows: spaces, an optional quote, text
// without quotes or ")", the same quote, spaces and ")". Scanned by hand: a pattern would load
// the regular-expression engine for this one use at every start.
std::optional<UrlRef> urlAt(const QString& sheet, qsizetype at) {
    qsizetype i = at + UrlOpener.size();
    while (i < sheet.size() && isSheetSpace(sheet[i]))
        ++i;
    QChar quote;
    if (i < sheet.size() && (sheet[i] == '\'' || sheet[i] == '"'))
        quote = sheet[i++];
    const qsizetype from = i;
    while (i < sheet.size() && sheet[i] != '\'' && sheet[i] != '"' && sheet[i] != ')')
        ++i;
    const qsizetype to = i;
    if (!quote.isNull()) {
        if (i >= sheet.size() || sheet[i] != quote)
            return std::nullopt;
        ++i;
    }
    while (i < sheet.size() && isSheetSpace(sheet[i]))
        ++i;
    if (i >= sheet.size() || sheet[i] != ')')
        return std::nullopt;
    return UrlRef{at, i + 1, sheet.mid(from, to - from)};
}

} // namespace

SkinData::SkinData(Scope scope, QObject* parent) : QObject(parent), scope_(scope) {}

std::optional<QString> SkinData::ResolveUrls(const QString& sheet, const QString& folder) {
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    QString out;
    qsizetype last = 0;
    for (qsizetype at = sheet.indexOf(UrlOpener, 0, Qt::CaseInsensitive); at >= 0;
         at = sheet.indexOf(UrlOpener, at, Qt::CaseInsensitive)) {
        const std::optional<UrlRef> url = urlAt(sheet, at);
        if (!url) {
            ++at;
            continue;
        }
        const QString target = url->target.trimmed();
        // Qt resources and every URL scheme lie outside the folder.
        if (target.isEmpty() || target.startsWith(':') || hasScheme(target))
            return std::nullopt;
        const QString path = QDir::cleanPath(QDir::isAbsolutePath(target) ? target : base + '/' + target);
        if (!insideFolder(path, base))
            return std::nullopt;
        out += sheet.mid(last, url->start - last);
        out += "url(\"" + path + "\")";
        last = at = url->end;
    }
    out += sheet.mid(last);
    return out;
}

bool SkinData::LoadFromFile(const QString& iniFile) {
    const std::optional<SkinIni> ini = SkinIni::Read(iniFile);
    if (!ini || ini->IntValue("Version", "ver", 0) != SkinVersion)
        return false;
    const QString sheetName = ini->Value("Style", "StyleSheet", DefaultStyleSheetName);
    // The sheet lies beside the description: a bare file name only.
    if (sheetName.contains('/') || sheetName == "." || sheetName == "..")
        return false;
    const QString folder = QFileInfo(iniFile).absolutePath();
    const std::optional<QString> text = ReadCappedUtf8(folder + '/' + sheetName, MaxStyleSheetSize);
    if (!text)
        return false;
    std::optional<QString> sheet = ResolveUrls(*text, folder);
    if (!sheet)
        return false;
    fileName_ = iniFile;
    skinName_ = ini->Value("Version", "skinname", UntitledSkinName);
    styleSheet_ = *sheet;
    apply();
    return true;
}

void SkinData::Clear() {
    fileName_.clear();
    skinName_.clear();
    styleSheet_.clear();
    apply();
}

void SkinData::apply() {
    if (scope_ == Scope::Application && qApp)
        qApp->setStyleSheet(styleSheet_);
    emit changed();
}

} // namespace skin
