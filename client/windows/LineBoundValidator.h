#pragma once
// A one-line box's bound on its length that the user is told of: an edit that would make the line
// longer than the bound (a paste, a drop, a key) is refused whole rather than cut, and the owner
// hears the length it would have made, to say so.
#include <QValidator>

#include <functional>

class TLineBoundValidator : public QValidator {
    Q_OBJECT
public:
    explicit TLineBoundValidator(QObject* parent = nullptr) : QValidator(parent) {}

    // The most UTF-16 units the line may hold.
    void SetBound(qsizetype Bound) { bound_ = Bound; }
    qsizetype Bound() const { return bound_; }

    State validate(QString& Input, int& Pos) const override;

    // An edit was refused; Length is what the line would have held.
    std::function<void(qsizetype Length)> OnRefused;

private:
    qsizetype bound_ = 0;
};
