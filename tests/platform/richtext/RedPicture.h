#pragma once
// A pure red picture stands for anything loaded from outside: a grab that shows red means a
// file or web picture was drawn.
#include <QColor>
#include <QHostAddress>
#include <QImage>
#include <QString>
#include <QTcpServer>
#include <QTextDocument>
#include <QVariant>

#include "TempDir.h"

namespace kavio::test {

inline const QColor Red(255, 0, 0);

inline bool hasRed(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (QColor(rgb.pixel(x, y)) == Red)
                return true;
    return false;
}

// Red pictures where a hostile body may point: a file, and a web server that counts as asked
// once anyone connects. While it lives, whatever else in the program answers resource requests
// counts the questions and answers red.
struct OutsidePictures {
    TempDir dir;
    QString file = QString::fromStdString(dir.file("red.png"));
    QTcpServer web;
    QString webPicture;
    int asked = 0;

    OutsidePictures() {
        QImage red(24, 24, QImage::Format_RGB32);
        red.fill(Red);
        red.save(file);
        web.listen(QHostAddress::LocalHost);
        webPicture = QStringLiteral("http://127.0.0.1:%1/red.png").arg(web.serverPort());
        QTextDocument::setDefaultResourceProvider([this, red](const QUrl&) {
            ++asked;
            return QVariant(red);
        });
    }
    ~OutsidePictures() { QTextDocument::setDefaultResourceProvider(nullptr); }
    OutsidePictures(const OutsidePictures&) = delete;
    OutsidePictures& operator=(const OutsidePictures&) = delete;
};

} // namespace kavio::test
