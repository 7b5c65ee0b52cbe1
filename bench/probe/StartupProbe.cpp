// Preloaded into kavio5 by the start-up and idle benches (LD_PRELOAD): it follows the running
// client through its windows' object names and tells the bench (BenchReady.h) when the scene
// named in KAVIO_BENCH_SCENE is reached, then stops watching.
//   directory  the directory window lists its rows after loading (the default)
//   call       then also the self view shown and a call to Echo with its video window open
//   paused     the directory listed and the self view shown and paused
//   networks   as paused, and ICQ and AIM signed on (their directory buttons show "on")
#include "BenchReady.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

// A shown window or docked form of that name.
QWidget* visibleForm(const char* name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QWidget* w = top->objectName() == QLatin1String(name) ? top : top->findChild<QWidget*>(name);
        if (w && w->isVisible())
            return w;
    }
    return nullptr;
}

QTreeWidgetItem* rowNamed(QTreeWidget& list, const QString& name) {
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(0) == name)
            return list.topLevelItem(i);
    return nullptr;
}

class Probe : public QObject {
public:
    // Looks each time the client's loop has nothing left to do and is about to wait: the scene
    // is seen as soon as the client has finished the work that made it, with no polling delay.
    enum class Scene { Directory, Call, Paused, Networks };

    explicit Probe(Scene scene) : scene_(scene) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            watch_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { look(); });
    }

private:
    void look() {
        const bool reached = scene_ == Scene::Call       ? callRunning()
                             : scene_ == Scene::Paused   ? selfViewPaused()
                             : scene_ == Scene::Networks ? selfViewPaused() && networksOn()
                                                         : filledDirectory() != nullptr;
        if (!reached)
            return;
        disconnect(watch_);
        kavio::bench::SignalReady();
    }

    // The users list of a directory that has loaded its rows.
    static QTreeWidget* filledDirectory() {
        QWidget* directory = visibleForm("frmDirectory");
        auto* users = directory ? directory->findChild<QTreeWidget*>("lvUsers") : nullptr;
        auto* status = directory ? directory->findChild<QLabel*>("sbPanel1") : nullptr;
        return users && status && users->topLevelItemCount() > 0 && status->text() == "Online!" ? users
                                                                                                : nullptr;
    }

    // Shows the self view unless it shows already and calls Echo; true once both video windows
    // are up.
    bool callRunning() {
        if (!selfViewAsked_ && !visibleForm("frmPreview") && clickOnMain("btnSelfView"))
            selfViewAsked_ = true;
        // The directory hides while the call runs.
        QTreeWidget* users = calledEcho_ ? nullptr : filledDirectory();
        if (users && rowNamed(*users, "Echo")) {
            // The row is looked up again: the list may be refilled before the call runs.
            QTimer::singleShot(0, users, [this, users] {
                if (QTreeWidgetItem* echo = rowNamed(*users, "Echo")) {
                    users->setCurrentItem(echo);
                    emit users->itemDoubleClicked(echo, 0);
                } else {
                    calledEcho_ = false;
                }
            });
            calledEcho_ = true;
        }
        return calledEcho_ && visibleForm("frmPreview") && visibleForm("frmVideoWindow");
    }

    // Shows the self view and pauses it; true once the directory lists its rows and the self
    // view is paused.
    bool selfViewPaused() {
        QWidget* preview = visibleForm("frmPreview");
        if (!selfViewAsked_ && !preview && clickOnMain("btnSelfView"))
            selfViewAsked_ = true;
        auto* pause = preview ? preview->findChild<QToolButton*>("btnPauseVideo") : nullptr;
        auto* size = preview ? preview->findChild<QLabel*>("lblSize") : nullptr;
        const bool paused = size && size->text() == "Video Paused";
        if (!pauseAsked_ && pause && pause->isVisible() && !paused) {
            QTimer::singleShot(0, pause, [pause] { pause->click(); });
            pauseAsked_ = true;
        }
        return paused && filledDirectory();
    }

    // Both networks' directory buttons show their "on" picture.
    static bool networksOn() {
        QWidget* directory = visibleForm("frmDirectory");
        return networkOn(directory, "btnEIMICQ", "btnEIMICQon") &&
               networkOn(directory, "btnEIMAIM", "btnEIMAIMon");
    }

    // Clicks the main window's tool button of that name once it is enabled.
    static bool clickOnMain(const char* name) {
        QWidget* main = visibleForm("frmKAV2Main");
        auto* button = main ? main->findChild<QToolButton*>(name) : nullptr;
        if (!button || !button->isEnabled())
            return false;
        QTimer::singleShot(0, button, [button] { button->click(); });
        return true;
    }

    static bool networkOn(QWidget* directory, const char* button, const char* onPicture) {
        auto* shown = directory ? directory->findChild<QToolButton*>(button) : nullptr;
        auto* on = directory ? directory->findChild<QToolButton*>(onPicture) : nullptr;
        return shown && on && shown->icon().cacheKey() == on->icon().cacheKey();
    }

    const Scene scene_;
    QMetaObject::Connection watch_;
    bool selfViewAsked_ = false;
    bool calledEcho_ = false;
    bool pauseAsked_ = false;
};

void startProbe() {
    const char* scene = std::getenv("KAVIO_BENCH_SCENE");
    Probe::Scene which = Probe::Scene::Directory;
    if (scene && std::strcmp(scene, "call") == 0)
        which = Probe::Scene::Call;
    else if (scene && std::strcmp(scene, "paused") == 0)
        which = Probe::Scene::Paused;
    else if (scene && std::strcmp(scene, "networks") == 0)
        which = Probe::Scene::Networks;
    auto* probe = new Probe(which);
    probe->setParent(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
