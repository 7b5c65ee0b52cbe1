// The window manager's procedures for the incoming-call and quick-message prompts.
#include "KAVIOWinMan.h"

#include <QApplication>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "AcceptCallForm.h"
#include "AcceptZapForm.h"
#include "AddedYouForm.h"
#include "ComposeMessageForm.h"
#include "KAVIOConMan.h"
#include "KAVMainForm.h"
#include "KWFormUtils.h"
#include "kavioUserMan.h"

namespace KAVIOWinMan {

namespace {

// The open forms of exactly class T, in creation order.
template <typename T>
std::vector<T*> formsOf() {
    // Compares metaobjects, so only forms of exactly T are gathered and a derived class is left
    // out.
    std::vector<T*> found;
    for (QWidget* form : vcl::Application::instance().Components())
        if (form->metaObject() == &T::staticMetaObject)
            found.push_back(static_cast<T*>(form));
    return found;
}

bool isClass(const QWidget* form, const char* ClassName) {
    // Letter case is ignored, and a derived class's name does not match.
    return QString::fromLatin1(form->metaObject()->className()).compare(ClassName, Qt::CaseInsensitive) == 0;
}

// Without a connection or user manager no profile is asked for, and the caller goes on.
void requestProfile(const std::string& UserID) {
    if (ConMan && ConMan->UserMan)
        ConMan->UserMan->GetProfile(UserID);
}

void playSound(const std::string& Event) {
    if (TfrmKAV2Main* main = TfrmKAV2Main::Current())
        main->PlaySoundEvent(Event);
}

// Composers already deleted leave null pointers in FComposers and do not count as open.
bool composerOpen() {
    TfrmKAV2Main* main = TfrmKAV2Main::Current();
    return main && std::any_of(main->FComposers.begin(), main->FComposers.end(),
                               [](const QPointer<TfrmComposeMessage>& c) { return !c.isNull(); });
}

void showInFront(QWidget* form) {
    // Raising after showing puts the window on top without taking activation from the current one.
    form->show();
    form->raise();
}

} // namespace

TfrmAcceptCall* ShowAcceptCall(const std::string& Name, const std::string& Location, int ChanId,
                               const std::string& UserID) {
    playSound("CallAppeared");
    auto* prompt = CreateForm<TfrmAcceptCall>();
    prompt->SetCallerName(Name);
    prompt->SetCallerLocation(Location);
    prompt->CallID = ChanId;
    prompt->CallerUID = UserID;
    requestProfile(UserID);
    // With no composer open, the prompt simply takes activation.
    if (!composerOpen()) {
        showInFront(prompt);
        prompt->activateWindow();
        return prompt;
    }
    // Someone typing a quick message keeps typing into it.
    const QPointer<QWidget> control = QApplication::focusWidget();
    const QPointer<QWidget> form = QApplication::activeWindow();
    showInFront(prompt);
    // The prompt keeps activation when nothing was active, when it was itself active, or when the
    // directory or message center was active.
    if (!form || form == prompt || isClass(form, "TfrmDirectory") || isClass(form, "TfrmMessageCenter")) {
        prompt->activateWindow();
        return prompt;
    }
    // Activation goes back only to a window still visible and enabled, and the old control gets
    // focus only if it lies inside that window.
    if (form->isVisible() && form->isEnabled()) {
        form->activateWindow();
        if (control && form->isAncestorOf(control))
            control->setFocus();
    }
    return prompt;
}

void CancelAcceptCall(int ChanId) {
    // Only the first unanswered prompt of the channel is cancelled; answered prompts are passed
    // over.
    for (TfrmAcceptCall* prompt : formsOf<TfrmAcceptCall>())
        if (prompt->CallID == ChanId && !prompt->Answered) {
            // The prompt answers as if its No button were pressed, so its own refusal path runs.
            prompt->btnNoClick();
            return;
        }
}

bool AcceptCallShown() {
    const std::vector<TfrmAcceptCall*> prompts = formsOf<TfrmAcceptCall>();
    // True when any call prompt is unanswered; the direction of the scan does not change the
    // result.
    return std::any_of(prompts.rbegin(), prompts.rend(), [](TfrmAcceptCall* p) { return !p->Answered; });
}

std::vector<TKAVPromptForm*> OpenPrompts() {
    std::vector<TKAVPromptForm*> prompts;
    // Only these two exact classes are prompts here; each is cast to the shared base class.
    for (QWidget* form : vcl::Application::instance().Components())
        if (form->metaObject() == &TfrmAcceptCall::staticMetaObject ||
            form->metaObject() == &TfrmAcceptZap::staticMetaObject)
            prompts.push_back(static_cast<TKAVPromptForm*>(form));
    return prompts;
}

void BringPromptsToFront() {
    // Raising in creation order leaves the newest prompt on top; no prompt is activated.
    for (TKAVPromptForm* prompt : OpenPrompts())
        prompt->raise();
}

TfrmAcceptZap* ShowAcceptZap(int OfferId, const std::string& Name, int Size, const std::string& UserID) {
    // The sound plays before the prompt is made.
    playSound("QMAppeared");
    auto* prompt = CreateForm<TfrmAcceptZap>();
    prompt->SetSender(Name);
    prompt->MessageID = OfferId;
    prompt->SetSize(Size);
    prompt->SenderUID = UserID;
    requestProfile(UserID);
    prompt->show();
    return prompt;
}

TfrmAddedYou* ShowAddedYou(const std::string& UserID, const std::string& Address,
                           const std::string& FriendlyName) {
    for (QWidget* form : vcl::Application::instance().Components()) {
        // qobject_cast also matches classes derived from the question, and only a visible question
        // of that contact is reused.
        auto* open = qobject_cast<TfrmAddedYou*>(form);
        if (open && open->UserID == UserID && open->isVisible()) {
            open->raise();
            return open;
        }
    }
    // Several at once each get a place of their own, the first free one.
    std::vector<int> taken;
    // Hidden questions give up their places; the list is taken before the new question exists, so
    // it never counts itself.
    for (TfrmAddedYou* open : formsOf<TfrmAddedYou>())
        if (open->isVisible())
            taken.push_back(open->Slot);
    auto* question = CreateForm<TfrmAddedYou>(UserID, Address, FriendlyName);
    // Starting from the place the constructor gave it, the place steps past each taken one: from 0
    // with places 0 and 1 taken, the question gets 2.
    while (std::find(taken.begin(), taken.end(), question->Slot) != taken.end())
        ++question->Slot;
    KWFormUtils::CascadeForm(question, question->Slot);
    question->show();
    return question;
}

} // namespace KAVIOWinMan
