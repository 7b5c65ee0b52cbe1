#include "HelpBrowser.h"

#include <QFile>
#include <QTextDocument>

namespace vcl {

namespace {

// The browser's document: every resource it needs goes through the browser's check, so a
// picture or style sheet can never be read past it.
class HelpDocument final : public QTextDocument {
public:
    explicit HelpDocument(HelpBrowser* browser) : QTextDocument(browser), browser_(browser) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override { return browser_->loadResource(type, name); }

private:
    HelpBrowser* browser_;
};

} // namespace

HelpBrowser::HelpBrowser(const HelpFolder& folder, QWidget* parent) : QTextBrowser(parent), folder_(folder) {
    setDocument(new HelpDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

QUrl HelpBrowser::Resolved(const QUrl& name) const {
    return name.isRelative() ? source().resolved(name) : name;
}

QVariant HelpBrowser::loadResource(int /*type*/, const QUrl& name) {
    const std::optional<QString> file = folder_.FileOf(Resolved(name));
    if (!file)
        return {};
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
    QUrl page = Resolved(name);
    page.setFragment({});
    if (!folder_.FileOf(page))
        return;
    QTextBrowser::doSetSource(Resolved(name), type);
}

} // namespace vcl
