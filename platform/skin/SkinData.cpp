#include "SkinData.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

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

} // namespace

SkinData::SkinData(Scope scope, QObject* parent) : QObject(parent), scope_(scope) {}

std::optional<QString> SkinData::ResolveUrls(const QString& sheet, const QString& folder) {
    static const QRegularExpression url(R"(url\(\s*(['"]?)([^'")]*)\1\s*\))",
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:)");
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    QString out;
    qsizetype last = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(2).trimmed();
        // Qt resources and every URL scheme lie outside the folder.
        if (target.isEmpty() || target.startsWith(':') || scheme.match(target).hasMatch())
            return std::nullopt;
        const QString path = QDir::cleanPath(QDir::isAbsolutePath(target) ? target : base + '/' + target);
        if (!insideFolder(path, base))
            return std::nullopt;
        out += sheet.mid(last, m.capturedStart() - last);
        out += "url(\"" + path + "\")";
        last = m.capturedEnd();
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
