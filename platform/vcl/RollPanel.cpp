/*
 * A panel whose caption button rolls its content away and back. A click toggles setRolled, which
 * hides the content, makes the layout recompute at once and calls applyRoll; setSideways calls
 * applyRoll too, after lifting the old size cap. applyRoll sets the arrow, hides the caption text
 * when rolled sideways and caps the panel's height, or its width when sideways, at the caption's
 * size hint.
 */
#include "RollPanel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace vcl {

RollPanel::RollPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    captionButton_ = new QToolButton(this);
    captionButton_->setObjectName("caption");
    captionButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    captionButton_->setArrowType(Qt::DownArrow);
    captionButton_->setAutoRaise(true);
    captionButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    captionButton_->setText(caption);
    content_ = new QWidget(this);
    content_->setObjectName("content");
    // The caption stays at the top; the content takes stretch 1, so any spare room goes to it.
    layout->addWidget(captionButton_, 0, Qt::AlignTop);
    layout->addWidget(content_, 1);
    connect(captionButton_, &QToolButton::clicked, this, [this] { setRolled(!rolled_); });
}

void RollPanel::setCaption(const QString& caption) {
    captionButton_->setText(caption);
}

QString RollPanel::caption() const {
    return captionButton_->text();
}

void RollPanel::setRolled(bool rolled) {
    // An unchanged state returns early, so OnRolled fires only on a real change.
    if (rolled == rolled_)
        return;
    rolled_ = rolled;
    content_->setVisible(!rolled);
    // The minimum height follows the hidden content now, not at the next layout pass.
    layout()->activate();
    applyRoll();
    if (OnRolled)
        OnRolled();
}

void RollPanel::setSideways(bool sideways) {
    if (sideways == sideways_)
        return;
    sideways_ = sideways;
    // Both caps are lifted first: switching direction would otherwise keep the cap applyRoll set
    // on the other axis.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    applyRoll();
}

void RollPanel::applyRoll() {
    captionButton_->setArrowType(rolled_ ? Qt::RightArrow : sideways_ ? Qt::LeftArrow : Qt::DownArrow);
    // Folded sideways, the caption keeps only its arrow; its text becomes the hint.
    const bool arrowOnly = sideways_ && rolled_;
    captionButton_->setToolButtonStyle(arrowOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    captionButton_->setToolTip(arrowOnly ? captionButton_->text() : QString());
    // Rolled, the panel is no taller (sideways: no wider) than its caption.
    const QSize caption = captionButton_->sizeHint();
    if (sideways_)
        setMaximumWidth(rolled_ ? caption.width() : QWIDGETSIZE_MAX);
    else
        setMaximumHeight(rolled_ ? caption.height() : QWIDGETSIZE_MAX);
}

} // namespace vcl
