#pragma once
// A captioned panel that rolls up to its caption and down again; a click on the caption
// toggles it. Its controls go in content(). A sideways panel folds to its caption's width
// instead, for panels that stand beside others.
#include <QWidget>

#include <functional>

class QToolButton;

namespace vcl {

class RollPanel : public QWidget {
    Q_OBJECT
public:
    explicit RollPanel(const QString& caption = {}, QWidget* parent = nullptr);

    void setCaption(const QString& caption);
    QString caption() const;
    QWidget* content() const { return content_; }

    bool Rolled() const { return rolled_; }
    void setRolled(bool rolled);
    void Unroll() { setRolled(false); }

    bool Sideways() const { return sideways_; }
    void setSideways(bool sideways);

    // Fired after the panel rolled up or down.
    std::function<void()> OnRolled;

private:
    void applyRoll();

    QToolButton* captionButton_;
    QWidget* content_;
    bool rolled_ = false;
    bool sideways_ = false;
};

} // namespace vcl
