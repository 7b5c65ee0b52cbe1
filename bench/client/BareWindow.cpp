// The reference of the start-up bench: a bare Qt program that shows one empty window and says
// so (BenchReady.h) when the window is first painted.
#include "BenchReady.h"

#include <QApplication>
#include <QWidget>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!painted_)
            kavio::bench::SignalReady();
        painted_ = true;
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(640, 480);
    window.show();
    return app.exec();
}
