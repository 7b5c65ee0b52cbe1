// The message center's viewer: showing, playing and downloading the selected message.
#include "MessageCenterForm.h"

#include "AppFolderFile.h"
#include "DialogService.h"
#include "DisplayBounds.h"
#include "Emoticons.h"
#include "HtmlBound.h"
#include "KAVIOConMan.h"
#include "KAVIOWinMan.h"
#include "KAVIOglobal.h"
#include "KAVMainForm.h"
#include "KWFiles.h"
#include "ListView.h"
#include "UserId.h"
#include "VideoFrame.h"
#include "VideoImage.h"
#include "Viewer.h"
#include "kavioMessageBody.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Put between the header, the notes and the body in the plain-text layouts, so a plain view reads
// as separate lines.
const std::string CRLF = "\r\n";
// The attachment name that means "none". An empty name from the engine is turned into it as well,
// so the later code compares against this value only.
const std::string NoAttachment = "nil";
// FLastText holds this text while a server fetch runs. ShowMessage compares FLastText with it to
// tell that a fetch for the selected row is already under way.
const std::string DownloadingText = "Downloading Quick Message...";
const std::string NoTextHtml = "<html><body><p>[No Text Included]</p></body></html>";
const std::string NoText = "[No Text Included]";
const std::string ClickPlayText = "[Click play to show Audio/Video]";
// Every rich-text insertion is wrapped between this opening and BlockClosing, so the header, the
// notes and the play hint share one font block.
const std::string BlockOpening = "<DIV><FONT size=\"2\" face=\"tahoma\" color=\"#000000\">";
const std::string BlockClosing = "</FONT></DIV>";
// Goes right after the body's opening tag of a rich message that has an attachment.
const std::string ClickPlayBlock = BlockOpening + "<b>" + ClickPlayText + "</b><p></p>" + BlockClosing;
// Shown with PalAuthRequest messages; ShowUnreadBody wraps it as a paragraph in rich text or
// between line breaks in plain text.
const std::string PalRequestNote =
    "[This is a Pal Authorization Request. You may Accept, Reject, or do nothing (to ignore the request).]";
const std::string PalApprovedNote = "[This user has Approved your Pal Authorization Request.]";

// Lets the events waiting run (the view is drawn before a slow step); false when they closed the
// window, which is then gone.
bool RunPendingEvents(QObject* window) {
    // The pointer turns null if the window is deleted while the events run. User input is held
    // back, so clicks and keys are not handled inside this call.
    const QPointer<QObject> alive(window);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return !alive.isNull();
}

// The engine's special message kinds that the viewer explains.
enum SpecialKind : int { NotSpecial = -1, PalAuthRequest = 4, PalAuthApproved = 5 };
// The answers to a pal authorisation request.
enum PalAuthAnswer : int { PalAuthReject = 2, PalAuthAccept = 3 };
// The engine's codes for a server download.
enum ServerStatus : int {
    DownloadFailed = 0,
    SaveFailed = 1,
    NoStatusText = 2,
    Downloading = 3,
    AttachmentFailed = 4,
    DownloadOk = 5,
    Ratholed = 6,
};

// Pictures larger than this many pixels are not decoded (a camera picture is far smaller).
constexpr qint64 MaxPicturePixels = qint64(4096) * 4096;

// Where the lower-case word first stands in the text, in any case; the text is not copied.
size_t findWithoutCase(const std::string& text, std::string_view lowerWord) {
    // Each character of the text is lowered and compared with the word's character as it stands,
    // so lowerWord must already be lower case. For example, "<BODY>" matches "<body" at position
    // 0.
    const auto at =
        std::search(text.begin(), text.end(), lowerWord.begin(), lowerWord.end(),
                    [](char c, char lower) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
    return at == text.end() ? std::string::npos : size_t(at - text.begin());
}

// The header as bold text in the shared font block. The caller escapes it first, because a caption
// is text and not markup.
std::string headerBlock(const std::string& header) {
    return BlockOpening + "<b>" + header + "</b>" + BlockClosing;
}

std::string noteBlock(const std::string& note) {
    return BlockOpening + note + BlockClosing;
}

// The codes the viewer shows as pictures: the composer's in its strip order, then the short
// forms of the first smiles.
richtext::EmoticonCodes viewerEmoticons() {
    // Code i of the composer's list maps to picture i of the strip. The three short forms below
    // reuse the pictures at indexes 0, 1 and 7.
    richtext::EmoticonCodes out;
    for (size_t i = 0; i < KAVIOglobal::EmoticonCodes.size(); ++i)
        out.push_back({QString::fromLatin1(KAVIOglobal::EmoticonCodes[i]), int(i)});
    out.push_back({QStringLiteral(":)"), 0});
    out.push_back({QStringLiteral(":("), 1});
    out.push_back({QStringLiteral(";)"), 7});
    return out;
}

// Returns the first selected row, or null when there is no list or nothing is selected.
QTreeWidgetItem* selectedRow(const vcl::ListView* list) {
    if (!list)
        return nullptr;
    const QList<QTreeWidgetItem*> rows = list->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// The button is made visible even when it is disabled, so a call with false shows a greyed button
// and does not hide it.
void setButton(QWidget* button, bool enabled) {
    if (!button)
        return;
    button->setEnabled(enabled);
    button->setVisible(true);
}

// The engine names attachments; only a plain base name is taken.
bool plainBaseName(const std::string& name) {
    // Rejects empty names, "." and "..", any name that contains '/' and any name with an embedded
    // NUL character.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The folder an attachment lies in: the client folder, or for a saved message the sender's
// own folder there; empty when the sender is no user id or the folder is a link. Looked at in
// the held folder, as the attachment is then read.
std::string attachmentFolder(bool saved, const std::string& senderUid) {
    // An unsaved message's attachment lies in the client folder itself. The sender id matters only
    // for saved messages.
    const std::string app = KWFiles::AppFolder();
    if (!saved)
        return app;
    // The folder name is rebuilt from the parsed id and not taken from the raw string. For
    // example, an id that does not parse gives an empty folder, and ShowAttachment then gives up.
    const auto uid = UserId::fromHex(senderUid);
    if (!uid)
        return {};
    const std::string name = uid->hex() + ".usr";
    // Only an entry that KindOf reports as a folder counts. A link or a missing entry gives an
    // empty result.
    if (AppFolderFile::KindOf(app, name) != AppFolderFile::Kind::Folder)
        return {};
    return app + name + "/";
}

// The picture in the bytes as it is stored, or a null image: only a colour picture of a
// sensible size is decoded.
QImage decodePicture(const std::string& bytes) {
    // fromRawData wraps the bytes without copying them. This works only because bytes outlives the
    // buffer and the reader in this function.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The reader is fixed to the jpeg format and does not guess the format from the content.
    QImageReader reader(&buffer, "jpeg");
    // size() reads only the header. Invalid, empty or oversized pictures are refused before any
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > MaxPicturePixels)
        return {};
    // Only three-channel pictures are shown; grey ones come out as one channel.
    const QImage::Format format = reader.imageFormat();
    if (format == QImage::Format_Grayscale8 || format == QImage::Format_Grayscale16 ||
        format == QImage::Format_Mono || format == QImage::Format_Indexed8)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    // Converting to RGB888 gives three bytes per pixel whatever the source format was.
    // LoadPicture's red and blue swap then works on that layout.
    return image.convertToFormat(QImage::Format_RGB888);
}

} // namespace

// Builds a column inside the viewer area: a row with the video host and the rich viewer, then the
// refuse box, the pal answer panel and the download bar. Only the first row stretches.
void TfrmMessageCenter::CreateViewer(QWidget* Host) {
    // The window may hand over the viewer's own place; otherwise the viewer makes it.
    QWidget* area = Host;
    // A host named pnlViewer is used directly. Any other host gets a new child with that name, and
    // the layout goes into that child.
    if (Host->objectName() != "pnlViewer") {
        area = new QWidget(Host);
        area->setObjectName("pnlViewer");
    }
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    column->addLayout(top, 1);
    pnlVideoHost = new QWidget(area);
    pnlVideoHost->setObjectName("pnlVideoHost");
    // The minimum size leaves the 160 by 120 default image a margin of 8 pixels on each side
    // horizontally and 12 vertically when it is centred.
    pnlVideoHost->setMinimumSize(176, 144);
    imgVideo = new TVideoImage(pnlVideoHost);
    imgVideo->setObjectName("imgVideo");
    imgVideo->resize(160, 120);
    // The strip of emoticon pictures is kept here as a hidden label.
    auto* imgEmoticons = new QLabel(pnlVideoHost);
    imgEmoticons->setObjectName("imgEmoticons");
    imgEmoticons->setPixmap(QPixmap::fromImage(richtext::EmoticonStrip()));
    imgEmoticons->hide();
    top->addWidget(pnlVideoHost, 0, Qt::AlignTop);

    rvMessage = new richtext::Viewer(area);
    rvMessage->setObjectName("rvMessage");
    // The emoticon codes are set once, so every later body is shown with the same pictures.
    rvMessage->setEmoticons(viewerEmoticons());
    rvMessage->setContextMenuPolicy(Qt::CustomContextMenu);
    top->addWidget(rvMessage, 1);
    // Every clicked link goes through OpenLink, which decides whether it opens.
    connect(rvMessage, &richtext::Viewer::linkClicked, this,
            [this](const QUrl& link) { OpenLink(link.toString()); });

    // The menu is a child of the viewer, so it is freed together with it.
    pumRich = new QMenu(rvMessage);
    pumRich->setObjectName("pumRich");
    QAction* copy = pumRich->addAction("&Copy");
    copy->setObjectName("miRichCopy");
    connect(copy, &QAction::triggered, rvMessage, &QTextEdit::copy);
    QAction* selectAll = pumRich->addAction("Select &All");
    selectAll->setObjectName("miRichSelectAll");
    connect(selectAll, &QAction::triggered, rvMessage, &QTextEdit::selectAll);
    // For a scroll area the requested position is in the viewport's coordinates, which is why the
    // viewport maps it to the screen.
    connect(rvMessage, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pumRich->popup(rvMessage->viewport()->mapToGlobal(at)); });

    // Read-only and hidden. ShowUnreadBody refills it with the plain form of every unread message
    // it shows.
    memoBody = new QPlainTextEdit(area);
    memoBody->setObjectName("memoBody");
    memoBody->setReadOnly(true);
    memoBody->hide();

    pnlRejectMessages = new QWidget(area);
    pnlRejectMessages->setObjectName("pnlRejectMessages");
    auto* refuse = new QHBoxLayout(pnlRejectMessages);
    refuse->setContentsMargins(0, 0, 0, 0);
    refuse->addWidget(new QLabel("Refuse messages from this person", pnlRejectMessages));
    chkRefuse = new QCheckBox(pnlRejectMessages);
    chkRefuse->setObjectName("chkRefuse");
    refuse->addWidget(chkRefuse);
    refuse->addStretch(1);
    column->addWidget(pnlRejectMessages);

    // Hidden at start. Only ShowUnreadBody shows it, for a PalAuthRequest message.
    pnlPalAuthAccept = new QWidget(area);
    pnlPalAuthAccept->setObjectName("pnlPalAuthAccept");
    auto* answer = new QHBoxLayout(pnlPalAuthAccept);
    answer->setContentsMargins(0, 0, 0, 0);
    answer->addWidget(
        new QLabel("Do you wish to authorize this person to place you on their Pal List?", pnlPalAuthAccept));
    btnAccept = new QPushButton("Accept", pnlPalAuthAccept);
    btnAccept->setObjectName("btnAccept");
    btnReject = new QPushButton("Reject", pnlPalAuthAccept);
    btnReject->setObjectName("btnReject");
    // With auto-default off, Enter pressed elsewhere in the window does not press Accept or
    // Reject.
    for (QPushButton* b : {btnAccept, btnReject}) {
        b->setAutoDefault(false);
        answer->addWidget(b);
    }
    answer->addStretch(1);
    connect(btnAccept, &QPushButton::clicked, this, [this] { AnswerPalAuthorization(true); });
    connect(btnReject, &QPushButton::clicked, this, [this] { AnswerPalAuthorization(false); });
    pnlPalAuthAccept->hide();
    column->addWidget(pnlPalAuthAccept);

    sgDownloadServerMessage = new QProgressBar(area);
    sgDownloadServerMessage->setObjectName("sgDownloadServerMessage");
    // The range of 0 to 100 matches the clamp in ServerMessageProgress.
    sgDownloadServerMessage->setRange(0, 100);
    sgDownloadServerMessage->setFormat("Downloading %p%");
    sgDownloadServerMessage->hide();
    column->addWidget(sgDownloadServerMessage);
}

// Resets what is shown: the picture, the text, the play button and the pal panel. A running view
// is left to DeleteView.
void TfrmMessageCenter::ClearView() {
    if (imgVideo)
        imgVideo->Clear();
    if (rvMessage)
        rvMessage->clear();
    setButton(btnPlay, false);
    // Stop stays visible, and its enabled state is left as it was.
    if (btnStop)
        btnStop->setVisible(true);
    if (pnlPalAuthAccept)
        pnlPalAuthAccept->hide();
}

// Does nothing when there is no view. Otherwise it asks the connection manager to stop the view
// and then delete it.
void TfrmMessageCenter::DeleteView() {
    if (FViewId == -1)
        return;
    if (ConMan) {
        ConMan->StopView(FViewId);
        ConMan->DeleteZapView(FViewId);
    }
    // Deleted: nothing may stop or delete it again, nor draw for it.
    FViewId = -1;
    FUIId = -1;
}

void TfrmMessageCenter::ShowMessage() {
    // Runs before the bulk-select check, so selecting all rows still empties the viewer while
    // showing none of them.
    ClearView();
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->ClearMessageIndicator();
    if (FBulkSelect || !ConMan)
        return;
    // Any earlier playback is deleted before the new message is read, so its frames stop reaching
    // imgVideo.
    DeleteView();
    TkavioMessageBody body;
    const std::string id = GetSelectedMessageId();

    // A sent message is the user's own text, shown whole (to the own bound); every other is a peer's.
    const QTreeWidgetItem* selected = IsUnreadView() ? nullptr : selectedRow(lvMsg);
    // Own text is set only for a saved-list row whose image is MessageSent. Unread rows always
    // count as a peer's text.
    if (rvMessage)
        rvMessage->setOwnText(selected && vcl::ListView::ImageIndex(selected) == MessageSent);

    if (IsUnreadView()) {
        QTreeWidgetItem* row = selectedRow(lvUnread);
        // A row that is still on the server has no local body. Instead of showing it, the viewer
        // starts a download, and ServerMessageStatus finishes the job.
        if (row && vcl::ListView::ImageIndex(row) == RowOnServer) {
            if (btnAddPal)
                btnAddPal->setEnabled(false);
            // Lets the view repaint before the fetch starts. If the events closed the window, this
            // returns at once without touching any member.
            if (!RunPendingEvents(this))
                return;
            // Selecting the row again while it downloads starts no second download.
            if (FLastText != DownloadingText) {
                FLastText = DownloadingText;
                DisplayText(FLastText, false, true);
                sgDownloadServerMessage->setValue(0);
                sgDownloadServerMessage->show();
                // The fetch id is kept so that progress and status events can be matched to this
                // download.
                FFetchId = ConMan->FetchServerMessage(id);
            }
            pnlPalAuthAccept->hide();
            return;
        }
        // Viewing a new row marks it read, both in its row image and in the index entry.
        if (row && vcl::ListView::ImageIndex(row) == RowNew)
            SetRowState(row, id, RowRead);
        if (btnAddPal)
            btnAddPal->setEnabled(true);
        // The caption is the peer's name and location: text, never markup. It is read before
        // the events run, which may fill the list again and free the row.
        const std::string header = "From: " + (row ? row->text(0).toStdString() : std::string()) + CRLF;
        if (!RunPendingEvents(this))
            return;

        std::string attachment = NoAttachment;
        std::string raw;
        // The engine fills the attachment name and the raw body. The name was preset to
        // NoAttachment, so an untouched name still means none.
        ConMan->MessageBodyGetUnread(id, attachment, raw);
        if (attachment.empty())
            attachment = NoAttachment;
        // The special kind decides whether a pal authorisation note and the answer panel appear.
        ShowUnreadBody(header, std::move(raw), attachment != NoAttachment, ConMan->GetSpecialMessageKind(id));
        ShowAttachment(false, attachment);
    } else {
        ClearView();
        std::string attachment = NoAttachment;
        std::string sender;
        std::string raw;
        // Saved messages are looked up by message id together with the selected user's uid, and
        // the engine also returns the sender's name.
        ConMan->MessageBodyGetSaved(id, GetSelectedUid(), attachment, sender, raw);
        if (attachment.empty())
            attachment = NoAttachment;
        // SetRaw splits the body into its Extended and Plain forms, and IsExtended says whether an
        // extended form exists.
        body.SetRaw(std::move(raw));
        const bool rich = FRichView && body.IsExtended;
        const bool hasAttachment = attachment != NoAttachment;
        std::string text = rich ? std::move(body.Extended) : std::move(body.Plain);
        const std::string header = "From: " + sender;
        ShowAttachment(true, attachment);
        if (rich) {
            if (text.empty())
                text = NoTextHtml;
            // Only rich text gets the play hint as a block. The plain layout puts the hint as its
            // first line.
            if (hasAttachment)
                text = InsertIntoBody(std::move(text), ClickPlayBlock, true);
            DisplayText(text, true, false);
        } else {
            if (text.empty())
                text = NoText;
            // For example, with an attachment and sender "Ann" the view shows "[Click play to show
            // Audio/Video]", then "From: Ann", a blank line and then the body.
            DisplayText((hasAttachment ? ClickPlayText + CRLF : std::string()) + header + CRLF + CRLF + text,
                        false, false);
        }
        // FLastText keeps the body alone, without the plain header lines.
        FLastText = std::move(text);
    }
    // Only the two branches that show a local body reach these updates. The server-row branch and
    // the early returns skip them.
    UpdateRefuseBox();
    UpdateCommands();
}

void TfrmMessageCenter::ShowUnreadBody(const std::string& Header, std::string Raw, bool HasAttachment,
                                       int Kind) {
    // A body may be megabytes long: the part shown is cut out of it in place rather than
    // copied, and only what can be shown goes into the memo and is decoded.
    std::string text = std::move(Raw);
    // CutToPart trims the text in place to the part that will be shown. It returns whether that
    // part is extended, which means it is markup.
    const bool extended = TkavioMessageBody::CutToPart(text, FRichView);
    const bool rich = FRichView && extended;
    memoBody->clear();

    std::string note;
    // Only an ordinary message hides the panel here. ShowMessage's ClearView has already hidden it
    // before this call.
    if (Kind == NotSpecial)
        pnlPalAuthAccept->hide();
    if (Kind == PalAuthRequest) {
        pnlPalAuthAccept->show();
        // The note matches the form of the body: a paragraph in rich text, or a line of its own
        // between line breaks in plain text.
        note = rich ? "<p>" + PalRequestNote + "</p>" : CRLF + PalRequestNote + CRLF;
    } else if (Kind == PalAuthApproved) {
        note = rich ? "<p>" + PalApprovedNote + "</p>" : CRLF + PalApprovedNote + CRLF;
    }

    std::string memo;
    if (rich) {
        if (text.empty())
            text = NoTextHtml;
        // Each goes in right after the body tag, the last one first: the note, the header,
        // then the click-play line.
        text = InsertIntoBody(std::move(text),
                              noteBlock(note) + headerBlock(TkavioMessageBody::EscapeHtml(Header)) +
                                  (HasAttachment ? ClickPlayBlock : std::string()),
                              true);
    } else {
        // An empty body becomes the placeholder line. Any other body gets a leading line break, so
        // it starts below the header and the note.
        if (text.empty())
            text = NoText + CRLF;
        else
            text.insert(0, CRLF);
        if (HasAttachment)
            memo = ClickPlayText + CRLF;
        memo += Header + note;
        // Only the first MaxUtf8Bytes bytes of the body go into the memo. The header and the note
        // before it are added in full.
        memo.append(text, 0, richtext::DisplayBounds::MaxUtf8Bytes);
    }
    // A reference to whichever string is shown, so that neither one is copied.
    const std::string& shown = rich ? text : memo;
    memoBody->setPlainText(
        richtext::HtmlBound::BoundedPlainText(richtext::DisplayBounds::DecodeFront(shown).text));
    // This passes extended and not rich, because DisplayText checks FRichView again itself.
    DisplayText(shown, extended, false);
    // FLastText keeps the shown body: with its insertions in rich text, or with its leading line
    // break in plain text, but never with the header.
    FLastText = std::move(text);
}

std::string TfrmMessageCenter::InsertIntoBody(std::string Text, const std::string& Insertion,
                                              bool AfterOpening) {
    // For example, "<html><BODY bgcolor=x><p>hi" gets the insertion right after "<BODY
    // bgcolor=x>". Without a '>' after the tag, the text is returned unchanged.
    if (AfterOpening) {
        const size_t tag = findWithoutCase(Text, "<body");
        if (tag == std::string::npos)
            return Text;
        const size_t end = Text.find('>', tag);
        if (end == std::string::npos)
            return Text;
        Text.insert(end + 1, Insertion);
        return Text;
    }
    const std::string_view close = "</body>";
    const size_t at = findWithoutCase(Text, close);
    if (at == std::string::npos)
        return Text;
    // The insertion goes before the end tag, and the tag is written back in lower case. For
    // example, "hi</BODY>" becomes "hi" + Insertion + "</body>".
    Text.replace(at, close.size(), Insertion + std::string(close));
    return Text;
}

void TfrmMessageCenter::DisplayText(const std::string& Text, bool Extended, bool PlainOnly) {
    rvMessage->clear();
    // Markup is used only when the rich view is on, the text is extended and plain display was not
    // asked for. Every other case shows the text literally.
    if (FRichView && Extended && !PlainOnly)
        rvMessage->appendHtmlUtf8(Text);
    else
        rvMessage->appendPlainTextUtf8(Text);
    // Links are marked in both cases, so a plain body's addresses are also clickable through
    // OpenLink.
    rvMessage->markLinks();
}

void TfrmMessageCenter::ShowAttachment(bool Saved, const std::string& Attachment) {
    // With no attachment, both buttons stay visible but disabled.
    if (Attachment.empty() || Attachment == NoAttachment) {
        setButton(btnPlay, false);
        setButton(btnStop, false);
        return;
    }
    // A name that fails the check, or a folder that cannot be found, leaves the buttons in the
    // state ClearView set.
    if (!plainBaseName(Attachment))
        return;
    const std::string folder = attachmentFolder(Saved, Saved ? GetSelectedUid() : std::string());
    if (folder.empty())
        return;
    const std::string file = folder + Attachment;
    // Any name that contains ".jpg", matched case-sensitively, is treated as a picture.
    if (Attachment.find(".jpg") != std::string::npos) {
        if (!LoadPicture(file))
            return;
        const QSize host = pnlVideoHost->size();
        const QSize picture = imgVideo->size();
        // Centres the picture in the host, and uses 0 on an axis where it does not fit. For
        // example, host 176x144 and picture 160x120 give (8, 12).
        imgVideo->move(host.width() > picture.width() ? (host.width() - picture.width()) / 2 : 0,
                       host.height() > picture.height() ? (host.height() - picture.height()) / 2 : 0);
        setButton(btnPlay, false);
        setButton(btnStop, false);
        return;
    }
    // Any other attachment must be a regular file before a preview is played.
    if (AppFolderFile::KindOf(folder, Attachment) != AppFolderFile::Kind::File)
        return;
    // The preview plays first. Play is then enabled and Stop disabled, and the preview's own start
    // had briefly done the opposite.
    PlayMessage(true);
    setButton(btnPlay, true);
    setButton(btnStop, false);
}

bool TfrmMessageCenter::LoadPicture(const std::string& File) {
    const std::filesystem::path path(File);
    // The path is split back into its folder and name, because AppFolderFile reads by folder and
    // name.
    const auto bytes = AppFolderFile::Read(path.parent_path().string(), path.filename().string());
    if (!bytes)
        return false;
    QImage picture = decodePicture(*bytes);
    if (picture.isNull())
        return false;
    // Stored bottom-up with red and blue exchanged.
    picture = picture.mirrored(false, true).rgbSwapped();
    // The image is sized to the picture before it is drawn, so ShowAttachment can centre it by
    // that size.
    imgVideo->resize(picture.size());
    imgVideo->Clear();
    imgVideo->Draw(picture);
    return true;
}

void TfrmMessageCenter::PlayMessage(bool Preview) {
    if (!ConMan)
        return;
    // Stops whatever view is running before the engine is asked for a new one.
    StopMessage();
    const std::string id = GetSelectedMessageId();
    if (id.empty())
        return;
    int ui = -1;
    int view = -1;
    bool played = false;
    if (IsUnreadView()) {
        if (btnStop && btnStop->isEnabled())
            StopMessage();
        // The buttons switch to "playing" before the engine call, so Stop is available while the
        // engine starts the message.
        setButton(btnStop, true);
        setButton(btnPlay, false);
        // On success the engine fills in the UI id and the view id. DrawFrame's caller uses the UI
        // id.
        played = ConMan->PlayUnreadMessage(id, ui, view, Preview);
    } else {
        setButton(btnStop, true);
        setButton(btnPlay, false);
        played = ConMan->PlaySavedMessage(id, GetSelectedUid(), ui, view, Preview);
    }
    if (played) {
        FViewId = view;
        FUIId = ui;
    } else {
        FViewId = -1;
    }
}

// Only stops the view. The ids stay set, so DeleteView can still delete the view later.
void TfrmMessageCenter::StopMessage() {
    if (ConMan && FViewId != -1)
        ConMan->StopView(FViewId);
}

// Any stopped view, whatever its id, makes Play available again and disables Stop.
void TfrmMessageCenter::ViewStopped(int) {
    setButton(btnPlay, true);
    setButton(btnStop, false);
}

void TfrmMessageCenter::ServerMessageStatus(int FetchId, int Code, const std::string& MessageId) {
    // An event concerns the viewer when its message is the selected one or its fetch id is the one
    // ShowMessage started.
    const bool applies = GetSelectedMessageId() == MessageId || FetchId == FFetchId;
    if (!applies) {
        // For any other message, only a finished download matters. Each unread row that carries
        // the id is scanned for and marked new.
        if (Code == DownloadOk && lvUnread)
            for (int i = 0; i < lvUnread->topLevelItemCount(); ++i) {
                QTreeWidgetItem* row = lvUnread->topLevelItem(i);
                if (vcl::ListView::Data(row).toString().toStdString() == MessageId)
                    SetRowState(row, MessageId, RowNew);
            }
        return;
    }
    std::string text;
    // Each code maps to a line of text. NoStatusText adds no text, and an unknown code changes
    // nothing.
    switch (Code) {
    case DownloadFailed:
        text = "Download of Server Message Failed!";
        break;
    case SaveFailed:
        text = "Server Message Save Failed!";
        break;
    case NoStatusText:
        break;
    case Downloading:
        text = "Downloading Server Message, please wait...";
        break;
    case AttachmentFailed:
        text = "Server Message Attachment Failed!";
        break;
    case DownloadOk:
        text = "DOWNLOAD OK";
        break;
    case Ratholed:
        text = "RATHOLED";
        break;
    default:
        return;
    }
    FLastText = text;
    // The bar is shown only while the engine reports Downloading.
    sgDownloadServerMessage->setVisible(Code == Downloading);
    // After a successful download the row is no longer RowOnServer, so ShowMessage shows its body.
    // FLastText no longer equals DownloadingText, so no new fetch starts.
    if (Code == DownloadOk) {
        if (btnAddPal)
            btnAddPal->setEnabled(true);
        QTreeWidgetItem* row = selectedRow(lvUnread);
        if (row && vcl::ListView::Data(row).toString().toStdString() == MessageId)
            SetRowState(row, MessageId, RowNew);
        ShowMessage();
        return;
    }
    // The text continues the viewer's last paragraph.
    QTextCursor end(rvMessage->document());
    // Codes other than DownloadOk are written at the end of the viewer's last paragraph.
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(text));
}

void TfrmMessageCenter::ServerMessageProgress(int FetchId, const char*, int Percent) {
    // Progress for other fetches is ignored, and values outside 0 to 100 are clamped.
    if (FetchId == FFetchId)
        sgDownloadServerMessage->setValue(std::clamp(Percent, 0, 100));
}

void TfrmMessageCenter::AnswerPalAuthorization(bool Accept) {
    // The answer goes out with the selected message and user. The panel is hidden even when there
    // is no connection manager.
    if (ConMan)
        ConMan->AnswerPalAuthorization(GetSelectedMessageId(), GetSelectedUid(),
                                       Accept ? PalAuthAccept : PalAuthReject);
    pnlPalAuthAccept->hide();
}

void TfrmMessageCenter::OpenLink(const QString& Link) {
    // Bodies are peer text: only a web address opens, through the system's opener.
    const QUrl url(Link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme is compared in lower case, and a link with an empty host is refused.
    if (url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty()) {
        // The encoded form is what goes to the system opener.
        KWFiles::OpenDocument(url.toString(QUrl::FullyEncoded).toStdString());
        return;
    }
    // Every refused link is reported in a warning box that shows it as it was given.
    vcl::messageBox("Invalid URL", "The link specified was not a valid link:\n\n" + Link.toStdString(),
                    vcl::MsgIcon::Warning, vcl::mbOK, this);
}

void TfrmMessageCenter::DrawFrame(const void* Pixels, int Width, int Height, int BytesPerPixel) {
    // Frames that VideoFrame rejects are dropped before any bitmap is touched.
    if (!imgVideo || !VideoFrame::IsDrawable(Pixels, Width, Height, BytesPerPixel))
        return;
    // Draws into the main window's bitmap when it has one, and otherwise into FOwnBitmap.
    QImage& bitmap = KAVIOWinMan::SharedFrameBitmap(FOwnBitmap);
    if (!KAVIOWinMan::LoadFrameBitmap(bitmap, Pixels, Width, Height, BytesPerPixel))
        return;
    // The image is resized and cleared only when the frame size changes. Frames of the same size
    // are drawn over the last one.
    if (imgVideo->size() != QSize(Width, Height)) {
        imgVideo->resize(Width, Height);
        imgVideo->Clear();
    }
    const QSize host = pnlVideoHost->size();
    // Centred in the host the same way ShowAttachment centres a picture, and placed at 0 on an
    // axis where the frame is larger.
    imgVideo->move(host.width() > Width ? (host.width() - Width) / 2 : 0,
                   host.height() > Height ? (host.height() - Height) / 2 : 0);
    imgVideo->Draw(bitmap);
}
