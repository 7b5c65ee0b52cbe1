/*
 * Builds the help window: a toolbar, a notice line, a result list and a HelpBrowser page view.
 * Topics, clicked links and search hits all reach the page through ShowTopic or FollowLink, which
 * check the path with HelpFolder before calling setSource; web links go to the OpenWebAddress hook
 * instead. Search reads every page's plain text again on each query. The position hooks run on the
 * first PlaceOnce, on close and on destruction, and KeyReleased receives key releases from the
 * focused control.
 */
#include "HelpWindow.h"

#include "HelpBrowser.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace vcl {

namespace {

// Starting width of the result list inside the splitter.
constexpr int ResultsWidth = 180;
// The item data slot that holds a result's page URL.
constexpr int UrlRole = Qt::UserRole;

// A page parsed for its words only: it loads no resource at all.
class TextOnlyDocument final : public QTextDocument {
protected:
    // Returning nothing means pictures and style sheets are never loaded, so indexing a page reads
    // no other file.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

struct PageText {
    QString Title;
    QString Text;
};

// An unreadable file gives an empty title and text. A page without a title is named after its
// file, so "HCI_MAIN.html" gives "HCI_MAIN".
PageText ReadPage(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    TextOnlyDocument page;
    page.setHtml(QString::fromUtf8(in.readAll()));
    QString title = page.metaInformation(QTextDocument::DocumentTitle);
    if (title.isEmpty())
        title = QFileInfo(file).completeBaseName();
    return {title, page.toPlainText()};
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(hint);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

} // namespace

HelpWindow::HelpWindow(const QString& folder, Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(folder), hooks_(std::move(hooks)) {
    setObjectName("frmHelp");
    setWindowTitle("Help");
    resize(DefaultWidth, DefaultHeight);

    btnBack = ToolButton(this, "btnBack", "< Back", "Go back to the page shown before");
    btnForward = ToolButton(this, "btnForward", "Forward >", "Go forward again");
    btnContents = ToolButton(this, "btnContents", "Contents", "Show the contents of the help");
    edSearch = new QLineEdit(this);
    edSearch->setObjectName("edSearch");
    edSearch->setPlaceholderText("Words to find in the help");
    btnSearch = ToolButton(this, "btnSearch", "Search", "List the pages that hold every word");
    lblNotice = new QLabel(this);
    lblNotice->setObjectName("lblNotice");
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setWordWrap(true);
    lblNotice->hide();
    lstResults = new QListWidget(this);
    lstResults->setObjectName("lstResults");
    lstResults->hide();
    txtPage = new HelpBrowser(folder_, this);
    txtPage->setObjectName("txtPage");

    auto* tools = new QHBoxLayout;
    tools->addWidget(btnBack);
    tools->addWidget(btnForward);
    tools->addWidget(btnContents);
    tools->addStretch(1);
    tools->addWidget(edSearch, 1);
    tools->addWidget(btnSearch);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(lstResults);
    split->addWidget(txtPage);
    split->setStretchFactor(1, 1);
    // The list starts at ResultsWidth and the page gets the rest of DefaultWidth; the stretch
    // factor gives any later growth to the page.
    split->setSizes({ResultsWidth, DefaultWidth - ResultsWidth});
    auto* column = new QVBoxLayout(this);
    column->addLayout(tools);
    column->addWidget(lblNotice);
    column->addWidget(split, 1);

    // The buttons stay disabled until the browser reports history through backwardAvailable and
    // forwardAvailable.
    btnBack->setEnabled(false);
    btnForward->setEnabled(false);
    connect(btnBack, &QToolButton::clicked, txtPage, &QTextBrowser::backward);
    connect(btnForward, &QToolButton::clicked, txtPage, &QTextBrowser::forward);
    connect(txtPage, &QTextBrowser::backwardAvailable, btnBack, &QToolButton::setEnabled);
    connect(txtPage, &QTextBrowser::forwardAvailable, btnForward, &QToolButton::setEnabled);
    connect(btnContents, &QToolButton::clicked, this, [this] { ShowTopic(HelpFolder::ContentsTopic); });
    connect(edSearch, &QLineEdit::returnPressed, this, &HelpWindow::ShowSearchResults);
    connect(btnSearch, &QToolButton::clicked, this, &HelpWindow::ShowSearchResults);
    connect(lstResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { FollowLink(item->data(UrlRole).toUrl()); });
    connect(lstResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { FollowLink(item->data(UrlRole).toUrl()); });
    connect(txtPage, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
    connect(txtPage, &QTextBrowser::sourceChanged, this, &HelpWindow::PageChanged);
    // The filter is installed on the window and on every child that exists now; controls created
    // later do not get it.
    installEventFilter(this);
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

HelpWindow::~HelpWindow() {
    // Saves only if PlaceOnce ran, so a window that was never placed does not overwrite the saved
    // position.
    if (placed_ && hooks_.SavePosition)
        hooks_.SavePosition(this);
}

// The saved position is restored once; later calls do nothing, and the flag also lets the
// destructor save.
void HelpWindow::PlaceOnce() {
    if (placed_)
        return;
    placed_ = true;
    if (hooks_.RestorePosition)
        hooks_.RestorePosition(this);
}

void HelpWindow::ShowTopic(const std::string& topic) {
    if (const std::optional<QUrl> page = folder_.TopicPage(topic)) {
        lblNotice->hide();
        txtPage->setSource(*page);
        return;
    }
    // For an unknown topic, the contents page is shown if it exists, and the notice appears either
    // way.
    if (const std::optional<QUrl> contents = folder_.TopicPage(HelpFolder::ContentsTopic))
        txtPage->setSource(*contents);
    ShowNotice(QString("The topic \"%1\" has no page in the help; here are the contents.")
                   .arg(QString::fromStdString(topic)));
}

void HelpWindow::FollowLink(const QUrl& link) {
    // Relative links resolve against the page shown, so "other.html#x" names a file beside it.
    const QUrl target = txtPage->Resolved(link);
    const QString scheme = target.scheme().toLower();
    // The scheme is compared in lower case, so "HTTPS:" counts too. The fully encoded address goes
    // to the hook, and the page shown stays as it is.
    if (scheme == "http" || scheme == "https") {
        if (hooks_.OpenWebAddress)
            hooks_.OpenWebAddress(target.toString(QUrl::FullyEncoded).toStdString());
        return;
    }
    QUrl page = target;
    // The fragment is dropped only for the file check; setSource gets target with its fragment, so
    // the view still moves to the anchor.
    page.setFragment({});
    if (folder_.FileOf(page)) {
        lblNotice->hide();
        txtPage->setSource(target);
        return;
    }
    // The notice quotes the link as it was written, not as it was resolved.
    ShowNotice("This link leads outside the help and was not opened: " + link.toString());
}

std::vector<HelpWindow::Found> HelpWindow::Search(const QString& words) const {
    // Words are split on spaces, and each must appear as a substring, ignoring case, anywhere in
    // the page text: "save file" matches a page that says "Files ... saving".
    const QStringList wanted = words.split(' ', Qt::SkipEmptyParts);
    std::vector<Found> found;
    if (wanted.isEmpty())
        return found;
    for (const QUrl& page : folder_.Pages()) {
        // Pages only lists files that FileOf accepts; asking again gives the canonical path to
        // read.
        const std::optional<QString> file = folder_.FileOf(page);
        if (!file)
            continue;
        const PageText text = ReadPage(*file);
        bool all = true;
        for (const QString& word : wanted)
            all = all && text.Text.contains(word, Qt::CaseInsensitive);
        if (all)
            found.push_back({page, text.Title});
    }
    return found;
}

// Saves on every close, and the destructor saves again if the window was placed.
void HelpWindow::closeEvent(QCloseEvent* event) {
    if (hooks_.SavePosition)
        hooks_.SavePosition(this);
    QWidget::closeEvent(event);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    // Seen once, where the key goes first (the focused control), before it may take it; it goes
    // on to the control.
    QWidget* first = focusWidget() ? focusWidget() : this;
    if (event->type() == QEvent::KeyRelease && hooks_.KeyReleased && watched == first) {
        const auto* key = static_cast<QKeyEvent*>(event);
        hooks_.KeyReleased(key->key(), key->modifiers());
    }
    // The base filter returns false, so the event is never consumed here.
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::ShowNotice(const QString& text) {
    lblNotice->setText(text);
    lblNotice->show();
}

void HelpWindow::ShowSearchResults() {
    // simplified collapses runs of whitespace, so the notice shows the words as they were
    // searched.
    const QString words = edSearch->text().simplified();
    lstResults->clear();
    const std::vector<Found> found = Search(words);
    for (const Found& page : found) {
        auto* item = new QListWidgetItem(page.Title, lstResults);
        item->setData(UrlRole, page.Page);
    }
    // An empty query hides both the list and the notice instead of showing an empty list.
    lstResults->setVisible(!words.isEmpty());
    if (words.isEmpty())
        lblNotice->hide();
    else if (found.empty())
        ShowNotice(QString("No page of the help holds \"%1\".").arg(words));
    else
        ShowNotice(QString("%1 page(s) hold \"%2\"; choose one on the left.").arg(found.size()).arg(words));
}

void HelpWindow::PageChanged() {
    const QString title = txtPage->documentTitle();
    // documentTitle is the page's title; a page without one leaves the window titled just "Help".
    setWindowTitle(title.isEmpty() ? QString("Help") : QString("Help - %1").arg(title));
}

} // namespace vcl
