#pragma once
// The update component: looks for a network connection every 5 seconds while
// active, fetches the update-information file on a worker thread, decides
// whether it offers a newer release, asks the user, and then opens the
// release's page or downloads the new program and hands over to the upgrader.
// Every failure (no answer in time, a broken download, an address that is not
// a web page's) ends in OnError with its reason.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/classlib/component.h"
#include "update/updatehost.h"
#include "update/updateinfo.h"

namespace tess {

enum TAutoUpdaterUpgradeMethod { umAutoUpdate, umRedirectToURL };

// A description of the information file stored with the component; the
// running check does not read it.
class TAutoUpdaterInfo : public TPersistent {
public:
    TAutoUpdaterInfo();
    void Assign(TPersistent* Source) override;

    std::string DlgCaption;
    std::string DlgMessage;
    std::string SoftwareURL;
    TAutoUpdaterUpgradeMethod UpgradeMethod = umAutoUpdate;
};

class TAutoUpdater;

using TOnProgressEvent = std::function<void(TObject* Sender, int64_t TotalSize, int64_t ReadSize, int ReadPercents)>;
using TOnDoneEvent = std::function<void(TObject* Sender, int64_t FileSize)>;
using TOnUpgradeEvent = std::function<void(TObject* Sender, int UsersServed, bool& ShowMessageBox, bool& CanUpgrade)>;
// Reason: why the check or download failed, in words.
using TOnErrorEvent = std::function<void(TObject* Sender, const std::string& Reason)>;

// One fetch on a thread of its own: the information file into text, or the new
// program into the update folder. It reaches its component only through work
// posted to the window thread, and only while the component lives.
class TAutoUpdaterThread : public TObject {
public:
    enum TMode { mText = 0, mDownload = 1 };
    struct TShared;

    TAutoUpdaterThread(const std::string& URL, TAutoUpdater* Owner, TMode Mode);
    ~TAutoUpdaterThread() override; // cancels and waits

    TMode Mode() const { return FMode; }
    const std::string& URL() const { return FURL; }
    // Read on the window thread once the thread has ended.
    bool Success = false;
    std::string ReceivedText;
    int64_t ContentLength = -1;
    int64_t Total = 0;
    std::string Error;

private:
    friend class TAutoUpdater;
    void Execute();
    // The component's progress event on the window thread; the worker waits.
    void DoProgress();
    void Join();

    std::string FURL;
    TMode FMode;
    std::string FUserName, FPassword, FCaFile, FTargetFile;
    long FTimeoutMs = 0;
    bool FReportProgress = false;
    TUpdateHost* FHost;
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};

class TAutoUpdater : public TComponent {
public:
    // Host null: DefaultUpdateHost().
    explicit TAutoUpdater(TComponent* AOwner, TUpdateHost* Host = nullptr);
    ~TAutoUpdater() override;

    bool GetActive() const { return FActive; }
    // The connection test runs only while active.
    void SetActive(bool Value);
    TAutoUpdaterInfo& InfoFile() { return *FInfoFile; }
    std::string InfoFileURL;
    std::string Username;
    std::string Password;
    // Extra certificates trusted for HTTPS (PEM); empty: the system's only.
    std::string CaFile;
    TAUVersionControl VersionControl = byDate;
    std::string VersionDate;
    bool GetVersionDateAutoSet() const { return FVersionDateAutoSet; }
    void SetVersionDateAutoSet(bool Value);
    std::string VersionNumber;
    // The longest a check may take, connecting included (two minutes unless
    // set); a server that sends a byte now and then is cut off there. 0: no bound.
    long CheckTimeoutMs = kDefaultCheckTimeoutMs;

    TOnProgressEvent OnProgress;
    TOnDoneEvent OnDone;
    TOnErrorEvent OnError;
    TNotifyEvent OnNoUpdateAvailable;
    TOnUpgradeEvent OnUpgrade;

    // Starts a check unless one runs.
    void CheckNow();
    // Starts downloading the new program unless a download runs.
    void StartDownload(const std::string& URL);

    // The upgrader program written out at hand-over (a shell script by default);
    // it is started as: upgrader PROGRAM-FILE-NAME DOWNLOADED-FILE SERVER-FILE-NAME
    // in the program's folder.
    std::string UpgraderProgram;
    // The connection test the timer runs (off the window thread).
    std::function<bool()> ConnectionTest;
    // The private folder of the last download ("" before one); it goes with the
    // component unless it was handed to the upgrader.
    const std::string& GetUpdateFolder() const { return FUpdateFolder; }
    bool IsChecking() const { return FInfoThread != nullptr; }
    bool IsDownloading() const { return FDownloadThread != nullptr; }

    static constexpr unsigned kTimerInterval = 5000;
    static constexpr long kDefaultCheckTimeoutMs = 2 * 60 * 1000;

protected:
    // Completion handlers, on the window thread.
    void InfoReceived();
    void DownloadFinished();

private:
    friend class TAutoUpdaterThread;
    void TimerTick();
    void ConnectionTested(bool Connected);
    void StartTimer();
    void StopTimer();
    bool HandOver(const std::string& URL, std::string& Error);
    // OnError with the reason; false when the handler freed the component.
    bool ReportError(const std::string& Reason);
    static bool Alive(const std::weak_ptr<bool>& Token) { return !Token.expired(); }

    TUpdateHost* FHost;
    std::unique_ptr<TAutoUpdaterInfo> FInfoFile;
    bool FActive = true;
    bool FVersionDateAutoSet = true;
    bool FAutoChecked = false;
    int FTimerId = 0;
    std::unique_ptr<TAutoUpdaterThread> FInfoThread;
    std::unique_ptr<TAutoUpdaterThread> FDownloadThread;
    std::thread FConnectionThread;
    bool FTesting = false;
    std::string FUpdateFolder;
    bool FHandedOver = false;
    // Gone with the component: work posted earlier checks it before touching us.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Today as MM/DD/YYYY.
std::string TodayMMDDYYYY();

} // namespace tess
