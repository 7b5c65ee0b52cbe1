#pragma once
// What the incoming-call and quick-message prompts share: a small fixed window with the other
// user's mini profile (a picture over a text), a button for the full profile and a help
// button. It frees itself when closed, keeps its position between runs (first shown at the
// work area's top-left), passes every key-up to the panic keys, copies from a focused edit
// box with Ctrl+C and fits its size to the help button when the skin changes.
#include <QWidget>

#include <string>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

class TKAVPromptForm : public QWidget {
    Q_OBJECT
public:
    // The profile text that means there is none to open.
    static constexpr const char* NoProfileText = "No Profile Available!";
    static constexpr const char* RetrievingProfileText = "Retrieving Profile...";

    // Name is the window's objectName; HelpTopic its topic in the program's help file. The
    // profile panel's top-left is ProfileAt, the full-profile button's place FullDetails.
    TKAVPromptForm(const char* Name, const QString& Caption, QSize ClientSize, QPoint ProfileAt,
                   const QRect& FullDetails, const char* HelpTopic, QWidget* parent = nullptr);
    ~TKAVPromptForm() override;

    // The user whose profile the prompt shows.
    virtual const std::string& ProfileUID() const = 0;

    // Shows the text under the picture; the full profile can be opened unless it is the
    // no-profile text.
    void SetProfileText(const std::string& Text);
    // Draws the picture over the profile text; false, and nothing drawn, when the bytes are no
    // picture.
    bool SetPicture(const std::string& Bytes);
    // The client area ends 8 pixels to the right of and below the help button.
    void SkinChanged();

    void btnFullDetailsClick();
    void btnHelpClick();

    std::string ProfileText;
    bool ShownOnce = false;
    // The one answer has gone to the main window; nothing more will.
    bool Answered = false;

    QFrame* pnlProfile = nullptr;
    QLabel* lblProfile = nullptr;
    QLabel* imgCapture = nullptr;
    QPushButton* btnFullDetails = nullptr;
    QToolButton* btnHelp = nullptr;

protected:
    // The prompt's answer to Esc.
    virtual void EscapePressed() = 0;
    // Hands the answer to the main window.
    virtual void Deliver(int Code) = 0;
    // Delivers the answer unless one went already (false then).
    bool SendAnswer(int Code);
    // Delivers the answer and closes; nothing when one went already.
    void Answer(int Code);
    // A button of the window, placed at Geometry.
    QPushButton* AddButton(const char* Name, const QString& Caption, const QString& Hint,
                           const QRect& Geometry);
    QLabel* AddLabel(const QString& Caption, const QRect& Geometry, Qt::Alignment Align = Qt::AlignLeft);

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    const char* helpTopic_;
};
