#pragma once
// The page view of the help window: a text browser that reads pages, pictures and style sheets
// only from the help folder. Anything else (another file, the network, a script link) loads
// nothing, and the browser never follows a link by itself: the help window decides.
#include "HelpFolder.h"

#include <QTextBrowser>

namespace vcl {

class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    HelpBrowser(const HelpFolder& folder, QWidget* parent);

    // The bytes of a file inside the help folder; nothing for any other name. Relative names
    // are taken from the page shown.
    QVariant loadResource(int type, const QUrl& name) override;
    // name resolved against the page shown.
    QUrl Resolved(const QUrl& name) const;

protected:
    // Shows only pages inside the help folder; any other source leaves the page as it is.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    const HelpFolder& folder_;
};

} // namespace vcl
