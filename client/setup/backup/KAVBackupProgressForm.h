#pragma once
// The modal progress window of one backup or restore. The work runs on a worker thread and
// reports through queued calls, so the window paints and answers while it runs; closing the
// window asks the work to stop and waits for it.
#include "AccountLock.h"
#include "AccountRestore.h"
#include "KWFileFinder.h"

#include <QDialog>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QLabel;
class QProgressBar;
class QTimer;

class TfrmKAVBackupProgress : public QDialog {
    Q_OBJECT
public:
    struct Outcome {
        bool Completed = false;   // the work ended without error
        bool Cancelled = false;   // the window was closed while it ran
        std::size_t Restored = 0; // files written by a restore
        bool WentAhead = false;   // the restore passed its checks and went on to put files in place
        bool Unfinished = false;  // ... and could neither finish nor go back: the next start finishes it
    };

    // Backs the account files of Folder (with a trailing "/") up into ArchiveName. Both take
    // the account's lock first, and say so when another backup or restore holds it or, unless
    // Client allows it, a client runs on the folder.
    static Outcome Backup(const std::string& Folder, const std::string& ArchiveName, bool IncludeSaved,
                          QWidget* Parent = nullptr,
                          AccountLock::RunningClient Client = AccountLock::RunningClient::Refused);
    // Restores the account files of ArchiveName into Folder. BeforeChanges runs on this thread once
    // the restore has passed its checks and goes on to put files in place, and the restore waits
    // for it: a client running on Folder stops writing there.
    static Outcome Restore(const std::string& Folder, const std::string& ArchiveName,
                           QWidget* Parent = nullptr,
                           AccountLock::RunningClient Client = AccountLock::RunningClient::Refused,
                           std::function<void()> BeforeChanges = {});

    explicit TfrmKAVBackupProgress(QWidget* Parent = nullptr);
    ~TfrmKAVBackupProgress() override;

    QLabel* lblStep = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr; // starts a backup once the window is shown
    QTimer* Timer2 = nullptr; // starts a restore
    TKWFileFinder KWFileFinder1;

    const Outcome& Result() const { return Outcome_; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    void Timer1Timer();
    void Timer2Timer();
    void RunOnWorker(std::function<void()> Work);
    void Post(std::function<void()> Call);
    // From the worker: runs Call on this window's thread and waits until it has run. False, with
    // Call not run, when the window goes first.
    bool RunHereAndWait(const std::function<void()>& Call);
    void CancelBeforeStart();
    void SetStep(const std::string& Text);
    void SetStatus(const std::string& Text);
    void SetTotalParts(int Parts);
    void SetPercent(int Percent);
    void BackupDone(bool Ok, bool Cancelled, const std::string& Error);
    void RestoreDone(const AccountRestore::Outcome& Done);
    void Finish(bool Ok, bool Cancelled);

    std::string RootFolder;
    std::string ArchiveName;
    bool IncludeSaved = false;
    bool BackupFlag = false;
    AccountLock::RunningClient Client_ = AccountLock::RunningClient::Refused;

    std::function<void()> BeforeChanges_;

    std::atomic<bool> Stop_{false};
    std::mutex HandOff_;
    std::condition_variable HandedBack_;
    bool Going_ = false; // under HandOff_: the window is being destroyed
    std::thread Worker_;
    bool Working_ = false;
    bool Finished_ = false;
    Outcome Outcome_;
    std::vector<AccountRestore::EntryNote> LeftOut_; // files the backup did not carry
};
