#include "app/steprecord.h"

#include "app/batchscript.h"
#include "app/checksum.h"
#include "app/filenames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace tess {

namespace {

constexpr const char* kMagic = "tessarine step record 2";
constexpr const char* kRunning = "running";
constexpr const char* kDone = "done";
constexpr const char* kRejectedPrefix = "step.record.rejected-";
constexpr const char* kAsideSuffix = ".tessarine-older";
constexpr const char* kShortAside = "tessarine-older-";
constexpr int kAsideNames = 1000;
// A record names one RAW file, two folders and a handful of outputs (more
// only for older DNG files in many letter cases).
constexpr size_t kMaxRecordBytes = 1 << 20;
constexpr size_t kMaxEntries = 256;
constexpr size_t kMaxNameBytes = 255;
// File systems that keep modification times to 2 seconds (FAT on memory cards).
constexpr long long kTimeSlackNs = 2'000'000'000LL;

long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

long long Ns(const timespec& T) { return static_cast<long long>(T.tv_sec) * 1'000'000'000LL + T.tv_nsec; }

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

std::string FolderOf(const std::string& Path) {
    size_t slash = Path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : Path.substr(0, slash);
}

// Absolute, without an empty, "." or ".." component or a "/" at the end, so
// that the name says which file it is without the system's help.
bool NormalPath(const std::string& Path) {
    if (Path.empty() || Path.front() != '/') return false;
    if (Path == "/") return true;
    for (size_t i = 1;;) {
        size_t end = std::min(Path.find('/', i), Path.size());
        std::string_view part(Path.data() + i, end - i);
        if (part.empty() || part == "." || part == "..") return false;
        if (end == Path.size()) return true;
        i = end + 1;
    }
}

bool NormalFile(const std::string& Path) { return Path != "/" && NormalPath(Path); }

bool SameNameAnyCase(const std::string& A, const std::string& B) {
    return A.size() == B.size() && ::strncasecmp(A.data(), B.data(), A.size()) == 0;
}

// The name an older output waits under, the N-th choice: a short one when the
// long one is more than the folder takes.
std::string AsideCandidate(const std::string& Path, int N) {
    std::string folder = Path.substr(0, Path.rfind('/') + 1);
    std::string name = ExtractFileName(Path) + kAsideSuffix + (N == 1 ? std::string() : "-" + std::to_string(N));
    if (name.size() > kMaxNameBytes) name = kShortAside + std::to_string(N);
    return folder + name;
}

// A free name beside Path for its older version.
std::string AsideName(const std::string& Path) {
    for (int n = 1; n < kAsideNames; ++n)
        if (std::string c = AsideCandidate(Path, n); !Present(c)) return c;
    return {};
}

bool IsAsideNameOf(const std::string& Older, const std::string& Aside) {
    for (int n = 1; n < kAsideNames; ++n)
        if (AsideCandidate(Older, n) == Aside) return true;
    return false;
}

// The files of the step that converts Step.Raw, named as the converters and
// the run name them.
struct TStepNames {
    std::vector<std::string> Exact;
    std::string AnyCaseFolder, AnyCaseName; // the DNG converter's output
    explicit TStepNames(const TStepOutputs& Step) {
        if (!Step.TIFFFolder.empty()) {
            std::string target = JoinPath(Step.TIFFFolder, ChecksumOutputName("TIFF", Step.Raw));
            Exact = {IntermediateTIFFPath(Step.Raw), target, target + ".md5"};
        }
        if (!Step.DNGFolder.empty()) {
            AnyCaseFolder = Step.DNGFolder;
            AnyCaseName = ChecksumOutputName("DNG", Step.Raw);
            Exact.push_back(JoinPath(Step.DNGFolder, AnyCaseName + ".md5"));
        }
    }
    bool AnyCase(const std::string& Path) const {
        return !AnyCaseName.empty() && FolderOf(Path) == AnyCaseFolder &&
               SameNameAnyCase(ExtractFileName(Path), AnyCaseName);
    }
    bool Holds(const std::string& Path) const {
        return std::find(Exact.begin(), Exact.end(), Path) != Exact.end() || AnyCase(Path);
    }
};

// Path is the RAW file by its name, in any letter case, since a file system
// may not tell the cases apart.
bool IsRawName(const std::string& Path, const std::string& Raw) {
    return FolderOf(Path) == FolderOf(Raw) && SameNameAnyCase(ExtractFileName(Path), ExtractFileName(Raw));
}

// Path is the RAW file itself, under any name or link.
bool IsRawFile(const std::string& Path, const std::string& Raw) {
    struct stat p {};
    struct stat r {};
    if (::lstat(Path.c_str(), &p) != 0) return false;
    if (::lstat(Raw.c_str(), &r) == 0 && p.st_dev == r.st_dev && p.st_ino == r.st_ino) return true;
    return ::stat(Raw.c_str(), &r) == 0 && p.st_dev == r.st_dev && p.st_ino == r.st_ino;
}

// The step's own file: a plain file of one name whose last change came after
// SinceNs. Anything older was there before and is the user's; a time set back
// by hand counts as older.
bool MadeSince(const std::string& Path, long long SinceNs) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    return std::min(Ns(st.st_mtim), Ns(st.st_ctim)) >= SinceNs - kTimeSlackNs;
}

struct TRecordData {
    std::string State;
    TStepOutputs Step;
    std::vector<std::string> Made;
    std::string AnyCaseFolder, AnyCaseName;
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
    field("raw");
    field(D.Step.Raw);
    if (!D.Step.TIFFFolder.empty()) {
        field("tiff");
        field(D.Step.TIFFFolder);
    }
    if (!D.Step.DNGFolder.empty()) {
        field("dng");
        field(D.Step.DNGFolder);
    }
    for (const std::string& p : D.Made) {
        field("made");
        field(p);
    }
    if (!D.AnyCaseName.empty()) {
        field("anycase");
        field(D.AnyCaseFolder);
        field(D.AnyCaseName);
    }
    for (const auto& [older, aside] : D.Aside) {
        field("aside");
        field(older);
        field(aside);
    }
    return s;
}

// Only a whole record of this program's making reads: it is only ever
// replaced whole, and names each thing once. Why says what is wrong.
bool Parse(const std::string& Text, TRecordData& D, std::string& Why) {
    auto fail = [&](const char* Reason) {
        Why = Reason;
        return false;
    };
    if (Text.size() > kMaxRecordBytes) return fail("it is larger than any step record");
    if (Text.empty() || Text.back() != '\0') return fail("it is not whole");
    std::vector<std::string> f;
    for (size_t i = 0; i < Text.size();) {
        size_t end = Text.find('\0', i);
        f.push_back(Text.substr(i, end - i));
        i = end + 1;
    }
    if (f.size() < 2 || f[0] != kMagic) return fail("it is not a step record of this version");
    if (f[1] != kRunning && f[1] != kDone) return fail("its state is unknown");
    D.State = f[1];
    bool raw = false, tiff = false, dng = false, anyCase = false;
    size_t entries = 0;
    for (size_t k = 2; k < f.size();) {
        const std::string& kind = f[k];
        size_t need = kind == "anycase" || kind == "aside" ? 2 : 1;
        if (k + need >= f.size()) return fail("an entry is cut short");
        if (++entries > kMaxEntries) return fail("it holds more entries than a step makes");
        const std::string& a = f[k + 1];
        if (kind == "raw" || kind == "tiff" || kind == "dng") {
            bool& seen = kind == "raw" ? raw : kind == "tiff" ? tiff : dng;
            if (seen) return fail("it names a file or folder twice");
            seen = true;
            (kind == "raw" ? D.Step.Raw : kind == "tiff" ? D.Step.TIFFFolder : D.Step.DNGFolder) = a;
        } else if (kind == "made") {
            if (std::find(D.Made.begin(), D.Made.end(), a) != D.Made.end())
                return fail("it names a file or folder twice");
            D.Made.push_back(a);
        } else if (kind == "anycase") {
            if (anyCase) return fail("it names a file or folder twice");
            anyCase = true;
            D.AnyCaseFolder = a;
            D.AnyCaseName = f[k + 2];
        } else if (kind == "aside") {
            for (const auto& [older, aside] : D.Aside)
                if (older == a || aside == f[k + 2] || older == f[k + 2] || aside == a)
                    return fail("it names a file or folder twice");
            D.Aside.emplace_back(a, f[k + 2]);
        } else {
            return fail("it holds an entry of an unknown kind");
        }
        k += need + 1;
    }
    return true;
}

// True when every name in the record is one the step writes: the RAW file's
// outputs in the step's folders, never the RAW file itself, and the older
// outputs' names meanwhile the ones AsideName gives. Why says what is wrong.
bool Trusted(const TRecordData& D, std::string& Why) {
    auto fail = [&](std::string Reason) {
        Why = std::move(Reason);
        return false;
    };
    const TStepOutputs& s = D.Step;
    if (!NormalFile(s.Raw)) return fail("its RAW file is not named by a whole path");
    if (s.TIFFFolder.empty() && s.DNGFolder.empty()) return fail("it names no output folder");
    for (const std::string* folder : {&s.TIFFFolder, &s.DNGFolder})
        if (!folder->empty() && !NormalPath(*folder)) return fail("an output folder is not named by a whole path");
    TStepNames names(s);
    auto own = [&](const std::string& P) { return NormalFile(P) && names.Holds(P) && !IsRawName(P, s.Raw); };
    for (const std::string& p : D.Made)
        if (!own(p)) return fail(p + " is not a file the step writes");
    if (!D.AnyCaseName.empty() || !D.AnyCaseFolder.empty()) {
        if (D.AnyCaseFolder != names.AnyCaseFolder || D.AnyCaseName != names.AnyCaseName || names.AnyCaseName.empty() ||
            IsRawName(JoinPath(D.AnyCaseFolder, D.AnyCaseName), s.Raw))
            return fail(JoinPath(D.AnyCaseFolder, D.AnyCaseName) + " is not the file the DNG converter writes");
    }
    for (const auto& [older, aside] : D.Aside) {
        if (!own(older)) return fail(older + " is not a file the step replaces");
        if (!NormalFile(aside) || !IsAsideNameOf(older, aside) || IsRawName(aside, s.Raw))
            return fail(aside + " is not where the step keeps " + ExtractFileName(older));
    }
    return true;
}

// Removes what the step made and puts the older outputs back; an older output
// whose place is taken stays where it waits rather than replace anything. An
// older output that was never moved aside (the step ended before it got that
// far) is still in its place and is no file the step made. The RAW file is
// never touched, whatever name reaches it.
void UndoOutputs(const TRecordData& D, long long SinceNs, const std::function<bool(const std::string&)>& Keep) {
    std::vector<std::string> made = D.Made;
    if (!D.AnyCaseName.empty()) {
        for (const std::string& p : OutputFiles(D.AnyCaseFolder, D.AnyCaseName)) made.push_back(p);
    }
    auto unmoved = [&](const std::string& P) {
        for (const auto& [older, aside] : D.Aside)
            if (older == P && !Present(aside)) return true;
        return false;
    };
    for (const std::string& p : made)
        if ((!Keep || !Keep(p)) && !unmoved(p) && !IsRawFile(p, D.Step.Raw) && MadeSince(p, SinceNs))
            ::unlink(p.c_str());
    for (const auto& [older, aside] : D.Aside)
        if (Present(aside) && !IsRawFile(aside, D.Step.Raw)) MoveNoReplace(aside, older);
}

// A step read back that ended well: lets go of the older outputs it kept
// aside, but only those set aside before the record was last written, and
// only where the new output stands; one whose place is empty goes back.
void DropAsideRecovered(const TRecordData& D, long long RecordNs) {
    for (const auto& [older, aside] : D.Aside) {
        struct stat st {};
        if (::lstat(aside.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || IsRawFile(aside, D.Step.Raw)) continue;
        if (Ns(st.st_ctim) > RecordNs + kTimeSlackNs) continue;
        bool replaced = Present(older) || (!D.AnyCaseName.empty() && FolderOf(older) == D.AnyCaseFolder &&
                                           !OutputFiles(D.AnyCaseFolder, D.AnyCaseName).empty());
        if (replaced) ::unlink(aside.c_str());
        else MoveNoReplace(aside, older);
    }
}

int OpenFolder(const std::string& Path) { return ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The record's bytes, no more than one byte past the most a record holds, and
// when the file was last written, which no text can set. False, with why, for
// anything but a plain file that reads.
bool ReadRecord(const std::string& Path, std::string& Text, long long& ChangedNs, std::string& Why) {
    // Never opened when it is anything but a plain file: a device or a pipe could act or block.
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Why = "it is not a plain file";
        return false;
    }
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Why = fd < 0 ? std::string("it cannot be read: ") + std::strerror(errno) : "it is not a plain file";
        if (fd >= 0) ::close(fd);
        return false;
    }
    ChangedNs = Ns(st.st_ctim);
    char buffer[4096];
    ssize_t n = 0;
    while (Text.size() <= kMaxRecordBytes && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) Text.append(buffer, static_cast<size_t>(n));
    int err = n < 0 ? errno : 0;
    ::close(fd);
    if (err != 0) Why = std::string("it cannot be read: ") + std::strerror(err);
    return Why.empty();
}

// Keeps an untrusted record under a name of its own beside it, never over a
// file that is there; what the user is told.
std::string SetAside(const std::string& WorkDir, const std::string& Path, const std::string& Why) {
    std::string told = "The record of an unfinished conversion step in " + WorkDir + " was not used: " + Why +
                       ". Nothing it names was removed or moved.";
    char stamp[32] = "";
    time_t now = ::time(nullptr);
    tm local{};
    if (::localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    int err = 0;
    for (int n = 1; n < kAsideNames; ++n) {
        std::string kept = JoinPath(WorkDir, kRejectedPrefix + std::string(stamp) +
                                                 (n == 1 ? std::string() : "-" + std::to_string(n)));
        err = MoveNoReplace(Path, kept);
        if (err == 0) return told + " It is kept as " + kept + ".";
        if (err != EEXIST) break;
    }
    return told + " It stays as " + Path + ", since it cannot be kept under another name (" + std::strerror(err) + ").";
}

// Puts right what the record in WorkDir says, with the folder's lock held;
// what the user is to be told of a record set aside.
std::string RecoverHeld(const std::string& WorkDir) {
    std::string path = JoinPath(WorkDir, kStepRecordName);
    if (!Present(path)) return {};
    std::string text, why;
    long long written = 0;
    TRecordData d;
    if (!ReadRecord(path, text, written, why) || !Parse(text, d, why) || !Trusted(d, why))
        return SetAside(WorkDir, path, why);
    if (d.State == kDone) DropAsideRecovered(d, written);
    else UndoOutputs(d, written, {});
    ::unlink(path.c_str());
    return {};
}

// The step with its folders as the system finds them, without links or
// "..", so that the record names each file by one whole path.
std::string Resolved(const TStepOutputs& Step, TStepOutputs& Out) {
    auto resolve = [](const std::string& Folder, std::string& Whole) -> std::string {
        if (Folder.empty()) return {};
        char* real = ::realpath(Folder.c_str(), nullptr);
        if (real == nullptr) return "the folder " + Folder + " cannot be reached: " + std::strerror(errno);
        Whole = real;
        std::free(real);
        return {};
    };
    std::string name = ExtractFileName(Step.Raw);
    if (name.empty() || name == "." || name == "..") return "the RAW file " + Step.Raw + " is not a file";
    std::string rawFolder, why;
    std::string folder = FolderOf(Step.Raw);
    if (!(why = resolve(folder.empty() ? std::string(".") : folder, rawFolder)).empty()) return why;
    Out.Raw = JoinPath(rawFolder, name);
    if (!(why = resolve(Step.TIFFFolder, Out.TIFFFolder)).empty()) return why;
    return resolve(Step.DNGFolder, Out.DNGFolder);
}

} // namespace

TStepRecord::TStepRecord(std::string WorkDir) : FWorkDir(std::move(WorkDir)) {}

TStepRecord::~TStepRecord() {
    if (FActive) Undo();
    Unlock();
}

std::string TStepRecord::RecordPath() const { return JoinPath(FWorkDir, kStepRecordName); }

std::string TStepRecord::TakeNotice() { return std::exchange(FNotice, {}); }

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
// old record or the new one, never a part. The temporary file is made new,
// never opened through a name something else put there.
bool TStepRecord::Write(const char* State) {
    TRecordData d{State, FStep, FPlan.Made, FPlan.AnyCaseFolder, FPlan.AnyCaseName, FAside};
    std::string text = Serialise(d);
    std::string temp = RecordPath() + ".new";
    ::unlink(temp.c_str());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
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
    FPlan = {};
    FStep = {};
    Unlock();
}

std::string TStepRecord::Begin(const TStepOutputs& Outputs) {
    if (FActive) Undo();
    if (!Lock()) return "the working folder " + FWorkDir + " is in use by another conversion or cannot be opened";
    // A step of a program that died in it comes first.
    FNotice = RecoverHeld(FWorkDir);
    if (!FNotice.empty() && Present(RecordPath())) {
        Unlock();
        return std::exchange(FNotice, {});
    }
    TStepOutputs step;
    if (std::string why = Resolved(Outputs, step); !why.empty()) {
        Unlock();
        return why;
    }
    FStep = step;
    TStepNames names(step);
    FPlan = {};
    FPlan.Made = names.Exact;
    // Every output and checksum is replaced, the converter's own file beside the RAW file is not.
    for (const std::string& p : names.Exact)
        if (p != IntermediateTIFFPath(step.Raw)) FPlan.Older.push_back(p);
    if (!step.DNGFolder.empty()) {
        FPlan.AnyCaseFolder = names.AnyCaseFolder;
        FPlan.AnyCaseName = names.AnyCaseName;
        for (const std::string& p : OutputFiles(names.AnyCaseFolder, names.AnyCaseName)) FPlan.Older.push_back(p);
    }
    FStartedNs = NowNs();
    FAside.clear();
    for (const std::string& p : FPlan.Older) {
        if (!Present(p)) continue;
        std::string aside = AsideName(p);
        if (aside.empty()) {
            std::string why = "the older " + ExtractFileName(p) + " cannot be kept aside: no free name beside it";
            Finish(); // nothing was moved or recorded yet
            return why;
        }
        FAside.emplace_back(p, aside);
    }
    // The step's record must read back as its own, or a killed step could not be put right.
    TRecordData back;
    if (std::string why;
        !Parse(Serialise({kRunning, FStep, FPlan.Made, FPlan.AnyCaseFolder, FPlan.AnyCaseName, FAside}), back, why) ||
        !Trusted(back, why)) {
        Finish();
        return "its files cannot be recorded safely: " + why;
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
    for (const auto& [older, aside] : FAside) ::unlink(aside.c_str());
    Finish();
}

void TStepRecord::Undo(const std::function<bool(const std::string&)>& Keep) {
    if (!FActive) return;
    UndoOutputs({kRunning, FStep, FPlan.Made, FPlan.AnyCaseFolder, FPlan.AnyCaseName, FAside}, FStartedNs, Keep);
    Finish();
}

std::string TStepRecord::Recover(const std::string& WorkDir) {
    int lock = OpenFolder(WorkDir);
    if (lock < 0) return {};
    std::string told;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) told = RecoverHeld(WorkDir);
    ::close(lock);
    return told;
}

} // namespace tess
