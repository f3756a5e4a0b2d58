#include "update/autoupdater.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "platform/kernel/process.h"
#include "platform/kernel/programpath.h"
#include "platform/kernel/tempfiles.h"
#include "platform/net/connection.h"
#include "platform/net/http.h"
#include "platform/sys/exception.h"
#include "update/upgrader.h"

namespace tess {

namespace {

constexpr const char* kUserAgent = "AutoUpdater (https://www.tessarine.example)";
constexpr const char* kDownloadName = "Upgrade.tmp";
constexpr const char* kUpgraderName = "Upgrader";
// An information file is a few lines; anything this large is not one.
constexpr size_t kMaxInfoText = 1 << 20;

std::string LowerCase(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool WriteAll(int Fd, const char* Data, size_t Size) {
    while (Size > 0) {
        ssize_t n = write(Fd, Data, Size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        Data += n;
        Size -= size_t(n);
    }
    return true;
}

// A new file only: a name someone planted first is never written through.
bool WriteNewFile(const std::string& Path, const std::string& Bytes, unsigned Mode, std::string& Error) {
    int fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode);
    if (fd < 0) {
        Error = "Cannot create " + Path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, Bytes.data(), Bytes.size());
    if (close(fd) != 0) ok = false;
    if (!ok) Error = "Cannot write " + Path;
    return ok;
}

// Through a copy: a handler may free the component, and the handler with it.
template <class Event, class... Args>
void Fire(const Event& Handler, Args&&... Arguments) {
    Event handler = Handler;
    if (handler) handler(std::forward<Args>(Arguments)...);
}

void ChangeToProgramFolder() {
    std::string dir = GetProgramDir();
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        // Not fatal: the upgrader is started in that folder anyway.
    }
}

} // namespace

std::string TodayMMDDYYYY() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%m/%d/%Y", &local);
    return text;
}

// ---------------------------------------------------------------------------

TAutoUpdaterInfo::TAutoUpdaterInfo()
    : DlgCaption("My software"),
      DlgMessage("The newer version of this software is available!...\r\nWould you like to upgrade this program?"),
      SoftwareURL("http://") {}

void TAutoUpdaterInfo::Assign(TPersistent* Source) {
    if (auto* other = dynamic_cast<TAutoUpdaterInfo*>(Source)) {
        DlgCaption = other->DlgCaption;
        DlgMessage = other->DlgMessage;
        SoftwareURL = other->SoftwareURL;
        UpgradeMethod = other->UpgradeMethod;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------

// What the worker and the window thread share. Thread is touched only on the
// window thread and is null once the worker object is gone.
struct TAutoUpdaterThread::TShared {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool ProgressPending = false;
    std::atomic<bool> Cancel{false};
    TAutoUpdaterThread* Thread = nullptr;
    TAutoUpdater* Owner = nullptr;
};

TAutoUpdaterThread::TAutoUpdaterThread(const std::string& URL, TAutoUpdater* Owner, TMode Mode)
    : FURL(URL), FMode(Mode), FUserName(Owner->Username), FPassword(Owner->Password), FHost(Owner->FHost),
      FShared(std::make_shared<TShared>()) {
    FShared->Thread = this;
    FShared->Owner = Owner;
    FCaFile = Owner->CaFile;
    FTimeoutMs = Mode == mText ? Owner->CheckTimeoutMs : 0;
    if (Mode == mDownload) {
        FTargetFile = Owner->FUpdateFolder + "/" + kDownloadName;
        FReportProgress = static_cast<bool>(Owner->OnProgress);
    }
    FThread = std::thread([this] { Execute(); });
}

TAutoUpdaterThread::~TAutoUpdaterThread() {
    FShared->Cancel = true;
    {
        std::lock_guard lock(FShared->Mutex);
        FShared->Changed.notify_all();
    }
    Join();
    FShared->Thread = nullptr;
    FShared->Owner = nullptr;
}

void TAutoUpdaterThread::Join() {
    if (FThread.joinable()) FThread.join();
}

void TAutoUpdaterThread::Execute() {
    std::shared_ptr<TShared> shared = FShared;
    int fd = -1;
    int64_t reported = -1;

    // Runs DoProgress on the window thread and waits for it (or for cancelling).
    auto progress = [&] {
        if (!FReportProgress || Total == reported) return;
        reported = Total;
        {
            std::lock_guard lock(shared->Mutex);
            shared->ProgressPending = true;
        }
        FHost->Post([shared] {
            if (shared->Thread) shared->Thread->DoProgress();
            std::lock_guard lock(shared->Mutex);
            shared->ProgressPending = false;
            shared->Changed.notify_all();
        });
        std::unique_lock lock(shared->Mutex);
        shared->Changed.wait(lock, [&] { return !shared->ProgressPending || shared->Cancel.load(); });
    };

    auto fetch = [&] {
        TSplitURL parts = SplitURL(FURL);
        if (parts.Host.empty()) {
            Error = "No host in the address \"" + FURL + "\"";
            return;
        }
        if (FMode == mDownload) {
            fd = open(FTargetFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0) {
                Error = "Cannot create " + FTargetFile + ": " + std::strerror(errno);
                return;
            }
        }
        TNetRequest request;
        request.Url = parts.Scheme + "://" + parts.Host + parts.Path;
        request.Version = THttpVersion::Http10;
        request.UserAgent = kUserAgent;
        request.UserName = FUserName;
        request.Password = FPassword;
        request.NoCache = true;
        request.CaFile = FCaFile;
        request.TotalTimeoutMs = FTimeoutMs;
        request.Cancel = &shared->Cancel;
        bool noLength = false;
        request.OnProgress = [&](int64_t, int64_t Announced) {
            if (Announced >= 0) ContentLength = Announced;
            // Without a length a download cannot be checked for completeness.
            if (FMode == mDownload && Announced < 0) {
                noLength = true;
                return false;
            }
            progress();
            return !shared->Cancel.load();
        };
        bool tooLong = false, writeFailed = false;
        const auto started = std::chrono::steady_clock::now();
        TNetResponse response = NetGet(request, [&](const char* Data, size_t Size) {
            if (FMode == mText) {
                if (ReceivedText.size() + Size > kMaxInfoText) return !(tooLong = true);
                ReceivedText.append(Data, Size);
            } else if (!WriteAll(fd, Data, Size)) {
                return !(writeFailed = true);
            }
            Total += int64_t(Size);
            return true;
        });
        ContentLength = response.ContentLength;
        if (response.Cancelled && shared->Cancel.load()) {
            Error = "Cancelled";
        } else if (FMode == mDownload && (noLength || (response.Success && !response.HasContentLength))) {
            Error = "The server did not give the size of the download";
        } else if (response.HasContentLength && response.ContentLength < 0) {
            Error = "Bad Content-Length \"" + response.ContentLengthText + "\"";
        } else if (tooLong) {
            Error = "The information file is too large";
        } else if (writeFailed) {
            Error = "Cannot write " + FTargetFile + ": " + std::strerror(errno);
        } else if (!response.Success && FTimeoutMs > 0 &&
                   std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(FTimeoutMs)) {
            Error = "No complete answer within " + std::to_string(FTimeoutMs) + " ms (" + response.Error + ")";
        } else if (!response.Success) {
            Error = response.Error;
        } else if (FMode == mDownload) {
            // An empty file is never a program, whatever the server says.
            Success = Total == ContentLength && Total > 0;
            if (!Success)
                Error = "Received " + std::to_string(Total) + " of " + std::to_string(ContentLength) + " bytes";
            else progress(); // the last block, when curl did not report it
        } else {
            Success = Total > 0;
            if (!Success) Error = "The information file is empty";
        }
    };
    try {
        fetch();
    } catch (const std::exception& e) { // nothing may escape a thread
        Success = false;
        Error = e.what();
    }
    if (fd >= 0) close(fd);
    if (!Success) ReceivedText.clear();
    FHost->Post([shared] {
        if (shared->Thread && shared->Owner) {
            shared->Thread->Join();
            TAutoUpdater* owner = shared->Owner;
            if (shared->Thread->FMode == mText) owner->InfoReceived();
            else owner->DownloadFinished();
        }
    });
}

void TAutoUpdaterThread::DoProgress() {
    TAutoUpdater* owner = FShared->Owner;
    if (!owner || !owner->OnProgress) return;
    int percents = 100;
    if (ContentLength > 0) percents = int((Total * 200 + ContentLength) / (ContentLength * 2));
    Fire(owner->OnProgress, this, ContentLength, Total, percents);
}

// ---------------------------------------------------------------------------

TAutoUpdater::TAutoUpdater(TComponent* AOwner, TUpdateHost* Host)
    : TComponent(AOwner), FHost(Host ? Host : &DefaultUpdateHost()), FInfoFile(std::make_unique<TAutoUpdaterInfo>()) {
    UpgraderProgram = DefaultUpgraderScript();
    if (AOwner) {
        for (int i = 0; i < AOwner->GetComponentCount(); ++i) {
            TComponent* c = AOwner->GetComponent(i);
            if (c != this && dynamic_cast<TAutoUpdater*>(c)) throw EComponentError("Only ONE AutoUpdater per form!");
        }
    }
    VersionDate = TodayMMDDYYYY();
    StartTimer();
}

TAutoUpdater::~TAutoUpdater() {
    FAlive.reset();
    StopTimer();
    FInfoThread.reset(); // cancels and waits
    FDownloadThread.reset();
    if (FConnectionThread.joinable()) FConnectionThread.join();
    if (!FUpdateFolder.empty() && !FHandedOver) RemoveTempDir(FUpdateFolder);
}

// A plain store: the timer keeps testing the connection either way, and the
// next tick that finds one starts the check once Active is set.
void TAutoUpdater::SetActive(bool Value) { FActive = Value; }

void TAutoUpdater::SetVersionDateAutoSet(bool Value) {
    FVersionDateAutoSet = Value;
    if (Value && HasState(csDesigning)) VersionDate = TodayMMDDYYYY();
}

void TAutoUpdater::StartTimer() {
    if (FTimerId != 0 || FAutoChecked || HasState(csDesigning)) return;
    FTimerId = FHost->StartTimer(kTimerInterval, [this] { TimerTick(); });
}

void TAutoUpdater::StopTimer() {
    if (FTimerId == 0) return;
    FHost->StopTimer(FTimerId);
    FTimerId = 0;
}

void TAutoUpdater::TimerTick() {
    // The test runs on a thread of its own so a slow look-up never holds the window.
    if (FTesting) return;
    try {
        if (FConnectionThread.joinable()) FConnectionThread.join();
        std::function<bool()> test = ConnectionTest ? ConnectionTest : [] { return IsInternetConnected(); };
        std::weak_ptr<bool> alive = FAlive;
        TUpdateHost* host = FHost;
        FTesting = true;
        FConnectionThread = std::thread([this, test, alive, host] {
            bool connected = false;
            std::string error;
            try {
                connected = test();
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                error = "The connection test failed";
            }
            host->Post([this, alive, connected, error] {
                if (alive.expired()) return;
                FTesting = false;
                if (!error.empty()) {
                    FHost->HandleException(Exception(error));
                    return;
                }
                ConnectionTested(connected);
            });
        });
    } catch (const std::exception& e) {
        FTesting = false;
        FHost->HandleException(e);
    }
}

void TAutoUpdater::ConnectionTested(bool Connected) {
    if (!Connected || !FActive || FAutoChecked || FTimerId == 0) return;
    try {
        CheckNow();
        FAutoChecked = true;
        StopTimer();
    } catch (const std::exception& e) {
        FHost->HandleException(e);
    }
}

void TAutoUpdater::CheckNow() {
    if (FInfoThread) return;
    FInfoThread = std::make_unique<TAutoUpdaterThread>(InfoFileURL, this, TAutoUpdaterThread::mText);
}

void TAutoUpdater::StartDownload(const std::string& URL) {
    if (FDownloadThread) return;
    if (!FUpdateFolder.empty() && !FHandedOver) RemoveTempDir(FUpdateFolder);
    FUpdateFolder.clear();
    FHandedOver = false;
    FUpdateFolder = CreatePrivateTempDir("tessarine-update-");
    FDownloadThread = std::make_unique<TAutoUpdaterThread>(URL, this, TAutoUpdaterThread::mDownload);
}

void TAutoUpdater::InfoReceived() {
    std::weak_ptr<bool> alive = FAlive;
    TAutoUpdaterThread& worker = *FInfoThread;
    const std::string text = worker.ReceivedText;
    if (!worker.Success) {
        if (!ReportError(worker.Error)) return;
    } else if (!text.empty() && text[0] == '#' && IsInfoMessageUnclosed(text)) {
        if (!ReportError("The update information is damaged: its message has no closing \"]\"")) return;
    } else if (!text.empty() && text[0] == '#' && IsNewerVersion(VersionControl, text, VersionNumber, VersionDate)) {
        [&] {
            bool showMessageBox = true;
            if (OnUpgrade) {
                int served = StrToIntDef(GetInfoValue(kInfoServed, text, '\r'), -1);
                bool canUpgrade = true;
                Fire(OnUpgrade, this, served, showMessageBox, canUpgrade);
                if (!Alive(alive) || !canUpgrade) return;
            }
            if (showMessageBox) {
                bool yes =
                    FHost->AskYesNo(GetInfoValue(kInfoMessage, text, ']'), GetInfoValue(kInfoCaption, text, '\r'));
                if (!Alive(alive) || !yes) return;
            }
            std::string url = GetInfoValue(kInfoUrl, text, '\r');
            if (LowerCase(GetInfoValue(kInfoRedirect, text, '\r')) == "yes") {
                // The address comes from whoever answered; the browser must not
                // read it as an option or as more than one argument.
                std::string reason;
                if (IsWebAddress(url, &reason)) FHost->OpenURL(url, true);
                else ReportError(reason);
                return;
            }
            ChangeToProgramFolder();
            try {
                StartDownload(url);
            } catch (const std::exception& e) {
                ReportError(e.what());
            }
        }();
        if (!Alive(alive)) return;
    } else if (OnNoUpdateAvailable) {
        Fire(OnNoUpdateAvailable, this);
        if (!Alive(alive)) return;
    }
    FInfoThread.reset();
}

void TAutoUpdater::DownloadFinished() {
    std::weak_ptr<bool> alive = FAlive;
    TAutoUpdaterThread& worker = *FDownloadThread;
    const bool success = worker.Success;
    const int64_t size = worker.ContentLength;
    const std::string url = worker.URL();
    std::string error = worker.Error;
    if (success) {
        if (OnDone) {
            Fire(OnDone, this, size);
            if (!Alive(alive)) return;
        }
        ChangeToProgramFolder();
        if (HandOver(url, error)) {
            FDownloadThread.reset();
            FHost->TerminateApplication();
            return;
        }
    }
    FDownloadThread.reset();
    ReportError(error);
}

bool TAutoUpdater::ReportError(const std::string& Reason) {
    std::weak_ptr<bool> alive = FAlive;
    Fire(OnError, this, Reason.empty() ? std::string("The update check failed") : Reason);
    return Alive(alive);
}

bool TAutoUpdater::HandOver(const std::string& URL, std::string& Error) {
    std::string upgrader = FUpdateFolder + "/" + kUpgraderName;
    if (!WriteNewFile(upgrader, UpgraderProgram, 0700, Error)) return false;
    std::string program = GetProgramPath();
    program = program.substr(program.rfind('/') + 1);
    TProcessStartInfo info({upgrader, program, FUpdateFolder + "/" + kDownloadName, DownloadFileName(URL)});
    info.WorkingDir = GetProgramDir();
    std::unique_ptr<TProcess> process = TProcess::Start(info, &Error);
    if (!process) return false;
    FHandedOver = true; // the upgrader owns the folder now
    return true;
}

} // namespace tess
