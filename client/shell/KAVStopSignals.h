#pragma once
// Turns SIGTERM and SIGINT into a call on the Qt loop, so the program can close its main
// window the normal way (and write its files) when it is asked to stop.
#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

class KAVStopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; only one object may do so at a time.
    KAVStopSignals();
    // Puts the previous handlers back.
    ~KAVStopSignals() override;
    KAVStopSignals(const KAVStopSignals&) = delete;
    KAVStopSignals& operator=(const KAVStopSignals&) = delete;

    // False when the handlers could not be installed.
    bool Installed() const { return notifier_ != nullptr; }

    // Raised on the Qt loop when a stop signal came (signals close together may raise it once).
    std::function<void()> OnStop;

private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};
