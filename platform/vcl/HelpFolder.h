#pragma once
// The help folder: one HTML page a topic, named after the topic ("HCI_MAIN.html"), the contents
// page among them. It answers which files may be shown: only regular files that lie inside the
// folder once every link in their path is followed.
#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vcl {

class HelpFolder {
public:
    // The topic of the contents page.
    static constexpr const char* ContentsTopic = "HCI_INTRO";
    static constexpr const char* PageSuffix = ".html";

    explicit HelpFolder(QString path) : path_(std::move(path)) {}

    const QString& Path() const { return path_; }
    bool Exists() const;
    // The file URL of the topic's page; nothing when it has none. A topic name is letters,
    // digits and underscores only; any other name has no page.
    std::optional<QUrl> TopicPage(const std::string& topic) const;
    // The canonical path of the file url names when it is a regular file inside the folder;
    // nothing for any other URL (another scheme, a file outside, a link leading out).
    std::optional<QString> FileOf(const QUrl& url) const;
    // Every page's file URL, sorted by file name.
    std::vector<QUrl> Pages() const;

private:
    QString path_;
};

} // namespace vcl
