/*
 * A modal progress window that runs one backup or restore on a worker thread and reports the
 * result. Backup and Restore set up a form on the stack and block in exec. The first show starts a
 * single-shot timer, Timer1 for a backup and Timer2 for a restore. The timer's handler starts the
 * worker. The worker's events reach the widgets only through Post, queued to the window, and its
 * last act is to post BackupDone or RestoreDone. Those join the worker, show message boxes and
 * call Finish. Closing during the work only sets Stop_ and stops the finder, so the window stays
 * open until the worker's last call closes it. A restore's BeforeChanges hook runs on the GUI
 * thread while the worker waits in RunHereAndWait.
 */
#include "KAVBackupProgressForm.h"

#include "AccountBackup.h"
#include "DialogService.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// At most this many lines of a list go into one message box.
constexpr std::size_t ListedNotes = 20;

// Each note starts on its own line. With 23 notes, 20 lines are listed, followed by "... and 3
// more".
std::string NoteList(const std::vector<AccountRestore::EntryNote>& Notes) {
    std::string Text;
    for (std::size_t i = 0; i < Notes.size() && i < ListedNotes; ++i)
        Text += "\n" + Notes[i].Name + ": " + Notes[i].Reason;
    if (Notes.size() > ListedNotes)
        Text += "\n... and " + std::to_string(Notes.size() - ListedNotes) + " more";
    return Text;
}

} // namespace

TfrmKAVBackupProgress::TfrmKAVBackupProgress(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("frmKAVBackupProgress");
    setWindowTitle("Backing Up Files");
    setModal(true);

    lblStep = new QLabel("Building File List...", this);
    lblStep->setObjectName("lblStep");
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    lblStatus->setTextFormat(Qt::PlainText);
    lblStatus->setMinimumWidth(360);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    // The work starts 250 ms after the first show, once.
    for (QTimer* Timer : {Timer1, Timer2}) {
        Timer->setInterval(250);
        Timer->setSingleShot(true);
    }
    connect(Timer1, &QTimer::timeout, this, &TfrmKAVBackupProgress::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TfrmKAVBackupProgress::Timer2Timer);

    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(lblStep);
    Layout->addWidget(lblStatus);
    Layout->addWidget(ProgressBar1);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmKAVBackupProgress::~TfrmKAVBackupProgress() {
    // The order matters. Stop_ asks the worker to end at its next step. Going_, set under the lock
    // and notified, frees a worker waiting in RunHereAndWait for a queued call that will never run
    // once the window is gone. Without it, join could wait forever.
    Stop_ = true;
    {
        std::lock_guard<std::mutex> Lock(HandOff_);
        Going_ = true;
    }
    HandedBack_.notify_all();
    KWFileFinder1.Stop();
    if (Worker_.joinable())
        Worker_.join();
}

TfrmKAVBackupProgress::Outcome TfrmKAVBackupProgress::Backup(const std::string& Folder,
                                                             const std::string& ArchiveName,
                                                             bool IncludeSaved, QWidget* Parent,
                                                             AccountLock::RunningClient Client) {
    // A form on the stack: exec returns after Finish calls done, and Outcome_ is copied out.
    TfrmKAVBackupProgress Form(Parent);
    Form.setWindowTitle("Backing Up Files");
    Form.RootFolder = Folder;
    Form.ArchiveName = ArchiveName;
    Form.IncludeSaved = IncludeSaved;
    Form.BackupFlag = true;
    Form.Client_ = Client;
    Form.exec();
    return Form.Outcome_;
}

TfrmKAVBackupProgress::Outcome TfrmKAVBackupProgress::Restore(const std::string& Folder,
                                                              const std::string& ArchiveName, QWidget* Parent,
                                                              AccountLock::RunningClient Client,
                                                              std::function<void()> BeforeChanges) {
    TfrmKAVBackupProgress Form(Parent);
    Form.setWindowTitle("Restoring Files");
    Form.RootFolder = Folder;
    Form.ArchiveName = ArchiveName;
    Form.BackupFlag = false;
    Form.Client_ = Client;
    Form.BeforeChanges_ = std::move(BeforeChanges);
    Form.exec();
    return Form.Outcome_;
}

void TfrmKAVBackupProgress::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // showEvent can come again, for example after the window is minimised. This guard starts the
    // work only once, and not at all after a cancel.
    if (Working_ || Worker_.joinable() || Finished_)
        return;
    (BackupFlag ? Timer1 : Timer2)->start();
}

void TfrmKAVBackupProgress::closeEvent(QCloseEvent* Event) {
    if (Working_) {
        // The work ends at its next step and then closes the window.
        Stop_ = true;
        KWFileFinder1.Stop();
        Event->ignore();
        return;
    }
    // The window is closed while idle, so the run counts as cancelled before it started.
    CancelBeforeStart();
    QDialog::closeEvent(Event);
}

void TfrmKAVBackupProgress::reject() {
    // The Escape key also lands here. During the work, the window stays open until the worker's
    // last posted call.
    if (Working_) {
        Stop_ = true;
        KWFileFinder1.Stop();
        return;
    }
    CancelBeforeStart();
    QDialog::reject();
}

void TfrmKAVBackupProgress::CancelBeforeStart() {
    // Closed before the work began: nothing was done, and nothing will be.
    if (Finished_)
        return;
    Timer1->stop();
    Timer2->stop();
    Finished_ = true;
    Outcome_.Cancelled = true;
}

void TfrmKAVBackupProgress::Post(std::function<void()> Call) {
    // Queued calls to a window that is gone are dropped by Qt; the worker ends before the
    // window does.
    QMetaObject::invokeMethod(this, std::move(Call), Qt::QueuedConnection);
}

bool TfrmKAVBackupProgress::RunHereAndWait(const std::function<void()>& Call) {
    // The lock is held while posting. The posted call locks HandOff_ before setting Ran, so it
    // cannot notify until this thread is waiting, and no notify is lost.
    std::unique_lock<std::mutex> Lock(HandOff_);
    bool Ran = false;
    Post([this, &Call, &Ran] {
        Call();
        std::lock_guard<std::mutex> Done(HandOff_);
        Ran = true;
        HandedBack_.notify_all();
    });
    // A close asked for meanwhile does not end the wait: once Call is on its way it runs, and the
    // restore has to know that it did.
    HandedBack_.wait(Lock, [&] { return Ran || Going_; });
    // False only when the destructor's Going_ ended the wait before Call ran.
    return Ran;
}

void TfrmKAVBackupProgress::RunOnWorker(std::function<void()> Work) {
    // Working_ is set before the thread starts, so any close from now on asks for a stop instead
    // of closing.
    Working_ = true;
    Worker_ = std::thread(std::move(Work));
}

void TfrmKAVBackupProgress::SetStep(const std::string& Text) {
    lblStep->setText(QString::fromStdString(Text));
}

void TfrmKAVBackupProgress::SetStatus(const std::string& Text) {
    lblStatus->setText(QString::fromStdString(Text));
}

void TfrmKAVBackupProgress::SetTotalParts(int Parts) {
    // The count is kept as a property of the bar; the bar's range stays 0..100.
    ProgressBar1->setProperty("TotalParts", Parts);
}

void TfrmKAVBackupProgress::SetPercent(int Percent) {
    // Values outside 0..100 are dropped, not clamped.
    if (Percent >= 0 && Percent <= 100)
        ProgressBar1->setValue(Percent);
}

void TfrmKAVBackupProgress::Timer1Timer() {
    Timer1->stop();
    lblStep->setText("Building File List...");
    lblStatus->clear();
    AccountBackup::Events Events;
    // Each event is wrapped in Post, so the worker never touches a widget itself.
    Events.OnStep = [this](const std::string& s) { Post([this, s] { SetStep(s); }); };
    Events.OnStatus = [this](const std::string& s) { Post([this, s] { SetStatus(s); }); };
    Events.OnTotalParts = [this](int n) { Post([this, n] { SetTotalParts(n); }); };
    Events.OnPercent = [this](int p) { Post([this, p] { SetPercent(p); }); };
    // Read on this thread only once the worker has ended.
    Events.OnLeftOut = [this](const std::string& Path, const std::string& Reason) {
        LeftOut_.push_back({Path, Reason});
    };
    RunOnWorker([this, Events] {
        kzip::ZipResult Result = AccountBackup::Run(KWFileFinder1, AccountLock::Take(RootFolder, Client_),
                                                    ArchiveName, IncludeSaved, Events, &Stop_);
        // Result is copied into the queued call, which runs on the GUI thread after the worker has
        // returned from Run.
        Post([this, Result] { BackupDone(Result.ok, Result.cancelled, Result.error); });
    });
}

void TfrmKAVBackupProgress::Timer2Timer() {
    Timer2->stop();
    lblStep->setText("Restoring Files...");
    lblStatus->clear();
    AccountRestore::Events Events;
    Events.OnStep = [this](const std::string& s) { Post([this, s] { SetStep(s); }); };
    Events.OnStatus = [this](const std::string& s) { Post([this, s] { SetStatus(s); }); };
    Events.OnTotalParts = [this](int n) { Post([this, n] { SetTotalParts(n); }); };
    Events.OnPercent = [this](int p) { Post([this, p] { SetPercent(p); }); };
    if (BeforeChanges_)
        Events.BeforeChanges = [this] { return RunHereAndWait(BeforeChanges_); };
    RunOnWorker([this, Events] {
        AccountRestore::Outcome Done =
            AccountRestore::Run(AccountLock::Take(RootFolder, Client_), ArchiveName, Events, &Stop_);
        Post([this, Done] { RestoreDone(Done); });
    });
}

void TfrmKAVBackupProgress::BackupDone(bool Ok, bool Cancelled, const std::string& Error) {
    // The worker posted this call as its last act, so the join returns promptly, and LeftOut_ is
    // safe to read after it.
    if (Worker_.joinable())
        Worker_.join();
    Working_ = false;
    if (Ok) {
        ProgressBar1->setValue(100);
        if (!LeftOut_.empty())
            vcl::messageBox("Backup", "These files and folders were not backed up:\n" + NoteList(LeftOut_),
                            vcl::MsgIcon::Warning, vcl::mbOK);
        vcl::messageBox("Backup Complete", "The Backup Operation has Completed!", vcl::MsgIcon::Information,
                        vcl::mbOK);
    } else if (!Cancelled && !Stop_) {
        vcl::messageBox("Backup Failed", "The Backup Operation has Failed!\n\n" + Error, vcl::MsgIcon::Error,
                        vcl::mbOK);
    }
    Finish(Ok, Cancelled || (!Ok && Stop_));
}

void TfrmKAVBackupProgress::RestoreDone(const AccountRestore::Outcome& Done) {
    if (Worker_.joinable())
        Worker_.join();
    Working_ = false;
    Outcome_.Restored = Done.Restored.size();
    Outcome_.WentAhead = Done.WentAhead;
    Outcome_.Unfinished = Done.Unfinished;
    bool Cancelled = Done.Result.cancelled || (!Done.Result.ok && Stop_);
    // Skipped entries are listed whether the restore succeeded or failed, but not after a cancel.
    if (!Done.Skipped.empty() && !Cancelled)
        vcl::messageBox("Restore",
                        "These entries of the backup file were not restored:\n" + NoteList(Done.Skipped),
                        vcl::MsgIcon::Warning, vcl::mbOK);
    if (Done.Result.ok) {
        ProgressBar1->setValue(100);
        vcl::messageBox("Backup Complete", "The Restore Operation has Completed!", vcl::MsgIcon::Information,
                        vcl::mbOK);
    } else if (!Cancelled) {
        vcl::messageBox("Restore Failed",
                        "The Restore Operation has Failed!\n\n" + Done.Result.error + NoteList(Done.Failed),
                        vcl::MsgIcon::Error, vcl::mbOK);
    }
    Finish(Done.Result.ok, Cancelled);
}

void TfrmKAVBackupProgress::Finish(bool Ok, bool Cancelled) {
    // Finished_ keeps a later show or close from restarting the work or overwriting this outcome.
    // done ends exec, with Accepted only on success.
    Finished_ = true;
    Outcome_.Completed = Ok;
    Outcome_.Cancelled = Cancelled;
    done(Ok ? QDialog::Accepted : QDialog::Rejected);
}
