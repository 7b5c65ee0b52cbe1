#pragma once
// The window manager: the procedures through which the main window and the other windows
// open, find and address the client's secondary windows. It keeps nothing of its own: the
// windows it finds are the forms the application owns (vcl::Application's components, in
// creation order), matched by their exact class name.
#include <QWidget>

#include "VclApplication.h"

#include <string>
#include <utility>
#include <vector>

class TfrmCallingStatus;
class TfrmAcceptCall;
class TfrmAcceptZap;
class TfrmAddedYou;
class QImage;
class TVideoImage;
class TfrmComposeMessage;
class TfrmProfileGet;
class TKAVPromptForm;
class TfrmPrivChat;
class TfrmAutoUpdate;
class TfrmEmail;

namespace KAVIOWinMan {

enum class SearchFrom { First, Last };

// The first (or last) form the application owns whose class name is ClassName, letter case
// ignored; a derived class does not match. Null when none is open.
QWidget* FindForm(const char* ClassName, SearchFrom From = SearchFrom::First);

// Creates a form of class T owned by the application.
template <typename T, typename... Args>
T* CreateForm(Args&&... args) {
    auto* form = new T(std::forward<Args>(args)...);
    form->setAttribute(Qt::WA_DeleteOnClose);
    vcl::Application::instance().InsertComponent(form);
    return form;
}

// The first form the application owns named FormName exactly comes back to its normal state
// and to the front.
void RestoreFormByName(const std::string& FormName);
// Asks for a new server password; on OK with a password, stores it in the settings and in
// server.lif and logs in again with it. Cancel, or an empty entry, changes nothing.
void ShowServerPassword();

// The first composer of the main window's list that works on the composition.
TfrmComposeMessage* FindComposer(int CompId);
// Opens a composer to the user: a forward when ForwardMessageID names a message (the text is
// the forwarded one), else a new message or reply with Text in its editor; SpecialKind other
// than -1 makes a special message. An MSN pal while one is invisible gets a note instead, in a
// box of Asker (the window that asked), and the result is null.
TfrmComposeMessage* ComposeMessage(const std::string& Name, const std::string& Location,
                                   const std::string& UserID, int SpecialKind, const std::string& Text,
                                   const std::string& ForwardMessageID, QWidget* Asker = nullptr);
// The open composers and private chats take the settings' chat fonts.
void ApplyChatFonts();

// Placing calls to users (KAVIOWinManCalls.cpp).
// The first open calling-status window of the user id (compared exactly), or of the channel.
TfrmCallingStatus* FindCallingStatusByUid(const std::string& UserID);
TfrmCallingStatus* FindCallingStatusByChannel(int ChanId);
// Places a call to the user from that user's calling-status window, opening one if none is.
void CallUser(const std::string& Name, const std::string& Location, const std::string& UserID,
              const std::string& Host, const std::string& Password);
// The channel's calling-status window calls again with the password.
void RetryCallWithPassword(int ChanId, const std::string& Password);
// A status of a call to a user: to the channel's window, or to the one still waiting for its
// channel; "incorrect password" also opens a password prompt for the channel.
void ShowCallStatus(int ChanId, const std::string& Text);
// The status of a call the callee refused for its contact password.
inline constexpr const char* IncorrectPassword = "incorrect password";
// Opens a prompt for the contact password of the channel's call (-1: the call still waiting).
void ShowScreeningPassword(int ChanId);
void CloseCallingStatus(int ChanId);
// The window that windows of a call centre on: the directory while shown, else the main window.
QWidget* DirectoryOrMainForm();
// ---- call and quick-message prompts (KAVIOWinManPrompts.cpp) ----
// Plays "CallAppeared" and opens the call prompt, which asks for the caller's profile. When a
// composer is open, the window that had the focus gets it back (unless it was the directory
// or the message center), so typing goes on where it was.
TfrmAcceptCall* ShowAcceptCall(const std::string& Name, const std::string& Location, int ChanId,
                               const std::string& UserID);
// The prompt of the channel answers as No; nothing when there is none.
void CancelAcceptCall(int ChanId);
// True while a call prompt waits for its answer.
bool AcceptCallShown();
// The open call and quick-message prompts, in creation order.
std::vector<TKAVPromptForm*> OpenPrompts();
// The open prompts come to the front.
void BringPromptsToFront();
// Plays "QMAppeared" and opens a quick-message prompt, which asks for the sender's profile.
TfrmAcceptZap* ShowAcceptZap(int OfferId, const std::string& Name, int Size, const std::string& UserID);
// Asks what to do about an MSN contact who added the user; while that contact's question is
// open, the open one comes to the front instead.
TfrmAddedYou* ShowAddedYou(const std::string& UserID, const std::string& Address,
                           const std::string& FriendlyName);
// Private chats (KAVIOWinManChats.cpp), held in the main window's list.
// Opens a chat for the call's ui id and channel, titled with the engine's text, and lists it.
TfrmPrivChat* ShowPrivateChat(int UIId, int ChanId, const std::string& Name);
// The first listed chat of the channel, or null.
TfrmPrivChat* FindPrivateChat(int ChanId);
// Takes the first chat of the channel off the list and lets it go (it is freed at the next turn
// of the loop, never inside the handler that asked); true when there was one.
bool RemovePrivateChat(int ChanId);
// Asks the engine to end every listed chat's call; the windows go as the ends are reported.
void EndAllPrivateChats();
// Video frames (KAVIOWinManVideo.cpp). A frame is Height rows of Width pixels, BytesPerPixel
// bytes each, the first row the picture's bottom line; one that cannot be drawn (see
// VideoFrame::IsDrawable) changes nothing.
// The main window's shared frame bitmap, or Fallback while there is none.
QImage& SharedFrameBitmap(QImage& Fallback);
// Bitmap takes the frame's size as a 24-bit picture and the frame, upright. False for a frame
// that cannot be drawn.
bool LoadFrameBitmap(QImage& Bitmap, const void* Pixels, int Width, int Height, int BytesPerPixel);
// Draws a frame through the shared bitmap into Image: fitted to the image with Fit, else at
// its own size with the image sized to it. Always 0.
int DrawVideoFrame(TVideoImage* Image, const void* Pixels, int Width, int Height, int BytesPerPixel,
                   bool Fit);
// Profiles and external pals (KAVIOWinManProfile.cpp).
// Opens a profile viewer for the user, or with ReuseProfile clears and re-targets the first
// one open, and asks for the profile, which fills it when it arrives.
TfrmProfileGet* ShowProfile(const std::string& UserID);
// The main window's viewers, in the order they were made.
std::vector<TfrmProfileGet*> ProfileViewers();
// Asks for an external pal; on Add the pal manager adds it.
void AddExternalPal();
// Updates, issues, debug log (KAVIOWinManUpdates.cpp).
// Opens a new auto-update window; the caller keeps it.
TfrmAutoUpdate* ShowAutoUpdate();
// True while the options window is open.
bool OptionsShown();
// Flips debugging on or off, for the settings and the connection manager; off hides the
// debug log, on shows it and writes its first line.
void ToggleDebugLog();

// Sounds, skins, ignore list (KAVIOWinManSetup.cpp).
// The skin chooser, modally; whatever it applied stays.
void ShowSkinChooser();
// The main window's one ignore-list window, created when there is none, shown.
void ShowIgnoreList();

// Picture e-mail windows (KAVIOWinManEmail.cpp).
// Opens a new e-mail window, owned by the application.
void ShowEmailForm();
// The first open e-mail window whose one-frame picture has the ui id, or null.
TfrmEmail* FindEmailForm(int UIId);
// Hands an own-camera frame to every open e-mail window whose self-timer runs.
void RouteFrameToEmailForms(int UIId, void* Pixels, int Width, int Height, int BytesPerPixel);

} // namespace KAVIOWinMan
