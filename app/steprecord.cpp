#include "app/steprecord.h"

#include "app/checksum.h"
#include "app/filenames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace tess {

namespace {

constexpr const char* kMagic = "tessarine step record 1";
constexpr const char* kRunning = "running";
constexpr const char* kDone = "done";
// File systems that keep modification times to 2 seconds (FAT on memory cards).
constexpr long long kTimeSlackNs = 2'000'000'000LL;

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Moves From to To, never over a file that is there.
int MoveNoReplace(const std::string& From, const std::string& To) {
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a look first, then a plain move.
    struct stat st {};
    if (::lstat(To.c_str(), &st) == 0) return EEXIST;
    return ::rename(From.c_str(), To.c_str()) == 0 ? 0 : errno;
}

bool Present(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0;
}

// A free name beside Path for its older version; a short one when the long
// one is more than the folder takes.
std::string AsideName(const std::string& Path) {
    std::string folder = Path.substr(0, Path.rfind('/') + 1);
    for (int n = 1; n < 1000; ++n) {
        std::string suffix = ".tessarine-older" + (n == 1 ? std::string() : "-" + std::to_string(n));
        std::string name = ExtractFileName(Path) + suffix;
        if (name.size() > 255) name = "tessarine-older-" + std::to_string(n);
        if (!Present(folder + name)) return folder + name;
    }
    return {};
}

// The step's own file: a plain file whose last change came after the step
// began. Anything older was there before and is the user's.
bool MadeSince(const std::string& Path, long long StartedNs) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    long long changed = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
    return changed >= StartedNs - kTimeSlackNs;
}

struct TRecordData {
    std::string State;
    long long StartedNs = 0;
    TStepOutputs Outputs;
    std::vector<std::pair<std::string, std::string>> Aside;
};

std::string Serialise(const TRecordData& D) {
    std::string s;
    auto field = [&](const std::string& F) {
        s += F;
        s += '\0';
    };
    field(kMagic);
    field(D.State);
    field(std::to_string(D.StartedNs));
    for (const std::string& p : D.Outputs.Made) {
        field("made");
        field(p);
    }
    if (!D.Outputs.AnyCaseName.empty()) {
        field("anycase");
        field(D.Outputs.AnyCaseFolder);
        field(D.Outputs.AnyCaseName);
    }
    for (const auto& [older, aside] : D.Aside) {
        field("aside");
        field(older);
        field(aside);
    }
    return s;
}

// False for anything but a whole record (it is only ever replaced whole).
bool Parse(const std::string& Text, TRecordData& D) {
    std::vector<std::string> f;
    size_t i = 0;
    while (i < Text.size()) {
        size_t end = Text.find('\0', i);
        if (end == std::string::npos) return false;
        f.push_back(Text.substr(i, end - i));
        i = end + 1;
    }
    if (f.size() < 3 || f[0] != kMagic) return false;
    D.State = f[1];
    char* end = nullptr;
    D.StartedNs = std::strtoll(f[2].c_str(), &end, 10);
    if (end == f[2].c_str() || *end != '\0') return false;
    for (size_t k = 3; k < f.size();) {
        const std::string& kind = f[k];
        size_t need = kind == "made" ? 1 : kind == "anycase" || kind == "aside" ? 2 : 0;
        if (need == 0 || k + need >= f.size()) return false;
        if (kind == "made") D.Outputs.Made.push_back(f[k + 1]);
        else if (kind == "anycase") {
            D.Outputs.AnyCaseFolder = f[k + 1];
            D.Outputs.AnyCaseName = f[k + 2];
        } else D.Aside.emplace_back(f[k + 1], f[k + 2]);
        k += need + 1;
    }
    return true;
}

// Removes what the step made and puts the older outputs back; an older output
// whose place is taken stays where it waits rather than replace anything. An
// older output that was never moved aside (the step ended before it got that
// far) is still in its place and is no file the step made.
void UndoOutputs(const TRecordData& D, const std::function<bool(const std::string&)>& Keep) {
    std::vector<std::string> made = D.Outputs.Made;
    if (!D.Outputs.AnyCaseName.empty()) {
        for (const std::string& p : OutputFiles(D.Outputs.AnyCaseFolder, D.Outputs.AnyCaseName)) made.push_back(p);
    }
    auto unmoved = [&](const std::string& P) {
        for (const auto& [older, aside] : D.Aside)
            if (older == P && !Present(aside)) return true;
        return false;
    };
    for (const std::string& p : made)
        if ((!Keep || !Keep(p)) && !unmoved(p) && MadeSince(p, D.StartedNs)) ::unlink(p.c_str());
    for (const auto& [older, aside] : D.Aside)
        if (Present(aside)) MoveNoReplace(aside, older);
}

void DropAside(const TRecordData& D) {
    for (const auto& [older, aside] : D.Aside) ::unlink(aside.c_str());
}

int OpenFolder(const std::string& Path) { return ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

bool ReadWhole(const std::string& Path, std::string& Text) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) Text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}

// Puts right what the record in WorkDir says, with the folder's lock held.
void RecoverHeld(const std::string& WorkDir) {
    std::string path = JoinPath(WorkDir, kStepRecordName);
    std::string text;
    TRecordData d;
    if (!ReadWhole(path, text)) return;
    if (Parse(text, d)) {
        if (d.State == kDone) DropAside(d);
        else UndoOutputs(d, {});
    }
    ::unlink(path.c_str());
}

} // namespace

TStepRecord::TStepRecord(std::string WorkDir) : FWorkDir(std::move(WorkDir)) {}

TStepRecord::~TStepRecord() {
    if (FActive) Undo();
    Unlock();
}

std::string TStepRecord::RecordPath() const { return JoinPath(FWorkDir, kStepRecordName); }

bool TStepRecord::Lock() {
    if (FLock >= 0) return true;
    FLock = OpenFolder(FWorkDir);
    if (FLock < 0) return false;
    if (::flock(FLock, LOCK_EX | LOCK_NB) != 0) {
        Unlock();
        return false;
    }
    return true;
}

void TStepRecord::Unlock() {
    if (FLock >= 0) ::close(FLock); // closing releases the lock
    FLock = -1;
}

// Replaces the record whole, so that a program killed at any moment leaves the
// old record or the new one, never a part.
bool TStepRecord::Write(const char* State) {
    TRecordData d{State, FStartedNs, FOutputs, FAside};
    std::string text = Serialise(d);
    std::string temp = RecordPath() + ".new";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), RecordPath().c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    ::fsync(FLock);
    return true;
}

void TStepRecord::Finish() {
    ::unlink(RecordPath().c_str());
    FActive = false;
    FAside.clear();
    FOutputs = {};
    Unlock();
}

std::string TStepRecord::Begin(TStepOutputs Outputs) {
    if (FActive) Undo();
    if (!Lock()) return "the working folder " + FWorkDir + " is in use by another conversion or cannot be opened";
    // A step of a program that died in it comes first.
    RecoverHeld(FWorkDir);
    FOutputs = std::move(Outputs);
    FStartedNs = NowNs();
    FAside.clear();
    for (const std::string& p : FOutputs.Older) {
        if (!Present(p)) continue;
        std::string aside = AsideName(p);
        if (aside.empty()) {
            std::string why = "the older " + ExtractFileName(p) + " cannot be kept aside: no free name beside it";
            Finish(); // nothing was moved or recorded yet
            return why;
        }
        FAside.emplace_back(p, aside);
    }
    FActive = true;
    if (!Write(kRunning)) {
        int err = errno;
        FAside.clear();
        Finish();
        return std::string("the step record in ") + FWorkDir + " cannot be written: " + std::strerror(err);
    }
    for (size_t i = 0; i < FAside.size(); ++i) {
        int err = MoveNoReplace(FAside[i].first, FAside[i].second);
        if (err != 0) {
            std::string older = FAside[i].first;
            Undo();
            return "the older " + ExtractFileName(older) + " cannot be kept aside: " + std::strerror(err);
        }
    }
    return {};
}

void TStepRecord::Commit() {
    if (!FActive) return;
    // Marked done first: a program killed now keeps the new output.
    Write(kDone);
    DropAside(TRecordData{kDone, FStartedNs, FOutputs, FAside});
    Finish();
}

void TStepRecord::Undo(const std::function<bool(const std::string&)>& Keep) {
    if (!FActive) return;
    UndoOutputs(TRecordData{kRunning, FStartedNs, FOutputs, FAside}, Keep);
    Finish();
}

void TStepRecord::Recover(const std::string& WorkDir) {
    int lock = OpenFolder(WorkDir);
    if (lock < 0) return;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) RecoverHeld(WorkDir);
    ::close(lock);
}

} // namespace tess
