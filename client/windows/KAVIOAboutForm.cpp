/*
 * Builds and shows the program's about box: a logo painted in code, a bold title line of the
 * application title plus the settings' version, the settings' notice text, two fixed
 * acknowledgement lines and an Ok button. The Ok button ends the modal loop with vcl::mrOk.
 * Execute creates a fresh box on the stack, parented to the main form, runs it modally and
 * destroys it when exec returns. showEvent centres the box every time it appears. When Settings is
 * null, the version and the notice are left empty.
 */
#include "KAVIOAboutForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "DialogService.h"
#include "KAV2Settings.h"
#include "KWFormUtils.h"
#include "VclApplication.h"

// Paints a new 64×64 picture on each call, starting from a transparent background. It draws a
// rounded square shaded diagonally from a lighter to a darker blue, then a white rounded rectangle
// and a white triangle over it. Antialiasing is on, so the rounded edges blend with whatever is
// behind the label.
QPixmap TfrmKAVIOAbout::Logo() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 64, 64);
    shade.setColorAt(0, QColor(40, 120, 210));
    shade.setColorAt(1, QColor(10, 50, 110));
    p.setBrush(shade);
    p.setPen(Qt::NoPen);
    // The 2-pixel inset on every side keeps the antialiased rim inside the 64-pixel picture: 2 +
    // 60 = 62.
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 22, 28, 20), 4, 4);
    // The triangle's left tip (40, 32) touches the rectangle's right edge (12 + 28 = 40) at its
    // vertical middle (22 + 20 / 2 = 32).
    const QPointF lens[] = {{40, 32}, {54, 22}, {54, 42}};
    p.drawPolygon(lens, 3);
    return pixmap;
}

TfrmKAVIOAbout::TfrmKAVIOAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmKAVIOAbout");
    setWindowTitle("About KAVIO");

    lblAppTitle = new QLabel(this);
    lblAppTitle->setObjectName("lblAppTitle");
    // Plain text, so a title or version read from the settings is never interpreted as rich-text
    // markup.
    lblAppTitle->setTextFormat(Qt::PlainText);
    QFont big = lblAppTitle->font();
    big.setBold(true);
    // Scales the label's default size by 1.3; for example, 9 points becomes 11.7.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblAppTitle->setFont(big);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName("lblNotice");
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setWordWrap(true);
    auto* engine = new QLabel("Video conferencing engine licensed from its vendor.", this);
    auto* jpeg =
        new QLabel("This software is based in part on the work of the Independent JPEG Group.", this);
    for (QLabel* l : {engine, jpeg})
        l->setWordWrap(true);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName("imgLogo");
    imgLogo->setPixmap(Logo());
    btnOk = new QPushButton("Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(vcl::mrOk); });

    const QString title = vcl::Application::instance().title();
    // With no Settings, the line reads the title, then "Version " with nothing after it.
    const QString version = Settings ? QString::fromStdString(Settings->Version) : QString();
    lblAppTitle->setText(title + " " + "Version " + version);
    lblNotice->setText(Settings ? QString::fromStdString(Settings->AboutNotice) : QString());

    auto* text = new QVBoxLayout;
    text->addWidget(lblAppTitle);
    text->addWidget(lblNotice);
    text->addSpacing(8);
    text->addWidget(engine);
    text->addWidget(jpeg);
    auto* top = new QHBoxLayout;
    // AlignTop keeps the logo at the top instead of centring it beside text that wraps onto
    // several lines.
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // Gives the word-wrapped labels enough width so they are not squeezed into many short lines.
    setMinimumWidth(380);
}

void TfrmKAVIOAbout::Execute() {
    TfrmKAVIOAbout about(vcl::Application::instance().mainForm());
    about.exec();
}

void TfrmKAVIOAbout::showEvent(QShowEvent* event) {
    // Centres the box before the base class shows it, so it never appears first at its default
    // place.
    KWFormUtils::CenterForm(this);
    QDialog::showEvent(event);
}
