#pragma once
// A loaded skin: its description file, display name and Qt style sheet. The main skin data
// applies its sheet to the whole application (every window's look); a dialog skin data only
// holds its sheet for the skinned message window. Listeners learn of every change through
// changed().
//
// skin.ini:
//   [Version] ver=2, skinname=<display name>
//   [Style]   StyleSheet=<file beside skin.ini>   (default skin.qss)
// The sheet may name pictures with url(): only files inside the skin's folder are accepted.
#include <QObject>
#include <QString>

#include <optional>

namespace skin {

class SkinData : public QObject {
    Q_OBJECT
public:
    enum class Scope { Application, Holder };
    // Style sheets larger than this are refused.
    static constexpr qint64 MaxStyleSheetSize = 1024 * 1024;

    explicit SkinData(Scope scope, QObject* parent = nullptr);

    // Reads the skin described by iniFile. False, with the current skin and look unchanged,
    // when the description or its sheet is missing, too large, of another version, or names a
    // file outside the skin's folder.
    bool LoadFromFile(const QString& iniFile);
    // Forgets the skin; an application-wide skin takes its sheet off the application.
    void Clear();

    bool IsEmpty() const { return fileName_.isEmpty(); }
    QString FileName() const { return fileName_; }
    QString SkinName() const { return skinName_; }
    // The sheet as applied: every url() made absolute inside the skin's folder.
    QString StyleSheet() const { return styleSheet_; }

    // The sheet's text with each url() resolved against folder; nothing when one points
    // outside it (an absolute path elsewhere, "..", a link out, a resource or a URL scheme).
    static std::optional<QString> ResolveUrls(const QString& sheet, const QString& folder);

signals:
    void changed();

private:
    void apply();

    Scope scope_;
    QString fileName_;
    QString skinName_;
    QString styleSheet_;
};

} // namespace skin
