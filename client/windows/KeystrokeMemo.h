#pragma once
// A plain-text box of a keystroke chat. Every change to its text must travel to the peer, so the
// box takes no text by ways the chat does not see: no drops, no input-method composition, no
// middle-button paste of the selection. Its keys and mouse buttons go first to the window's hooks.
#include <QPlainTextEdit>

#include <functional>

#include "KeystrokePositions.h"

class QKeyEvent;
class QTextCursor;

class TKeystrokeMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TKeystrokeMemo(QWidget* parent = nullptr);

    // A key: true when the hook took it; false lets the box handle it as usual.
    std::function<bool(QKeyEvent* Key)> OnKeyPress;
    std::function<bool(QKeyEvent* Key)> OnKeyRelease;
    // A mouse button, after the box has moved its caret.
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

    // The text's line breaks, for the conversions to the peer's positions.
    KeystrokePositions::LineBreaks Breaks() const;
    // Where the selection starts and how long it is (the caret when nothing is selected).
    KeystrokePositions::Span Selection() const;
    void Select(KeystrokePositions::Span Span);
    // A cursor over the span, clamped to the text, for edits made by code.
    QTextCursor CursorOver(KeystrokePositions::Span Span) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};
