#include "app/steprecord.h"

#include "app/batchscript.h"
#include "app/checksum.h"
#include "app/filenames.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

constexpr const char* kMagic = "tessarine step record 3";
constexpr const char* kRunning = "running";
constexpr const char* kDone = "done";
constexpr const char* kEnd = "end"; // the last field: a record cut short never reads
constexpr const char* kRejectedPrefix = "step.record.rejected-";
// A record is written whole under such a name first, then takes its place.
constexpr const char* kTempRecordPrefix = "step.record.new-";
constexpr const char* kAsideSuffix = ".tessarine-older";
constexpr const char* kShortAside = "tessarine-older-";
constexpr const char* kTempSuffix = ".tessarine-new";
constexpr const char* kShortTemp = "tessarine-new-";
constexpr int kAsideNames = 1000;
// A record names one RAW file, two folders and a handful of files (more only
// for older DNG files in many letter cases).
constexpr size_t kMaxRecordBytes = 1 << 20;
constexpr size_t kMaxEntries = 256;
constexpr size_t kMaxNameBytes = 255;
constexpr long long kSecondNs = 1'000'000'000LL;
constexpr int kRefreshMs = 1000;
// File systems that keep modification times to 2 seconds (FAT on memory
// cards) round them down: a file written as the step began may seem older.
constexpr long long kCoarseNs = 2 * kSecondNs;
// The step's programs end with the program, up to one refresh after the last
// one; half a second more for a refresh that came late.
constexpr long long kLeaseNs = kRefreshMs * 1'000'000LL + kSecondNs / 2;

long long RealNow() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * kSecondNs + t.tv_nsec;
}

long long Ns(const statx_timestamp& T) { return static_cast<long long>(T.tv_sec) * kSecondNs + T.tv_nsec; }

// What makes a file the one the record means: a file rewritten in place has
// another size or time, a new one another inode.
struct TIdentity {
    unsigned long long Dev = 0, Ino = 0;
    long long Size = 0, MtimeNs = 0;
    bool operator==(const TIdentity&) const = default;
    bool SameInode(const TIdentity& O) const { return Dev == O.Dev && Ino == O.Ino; }
};

// What is found at a name, never through a link.
struct TLook {
    bool Found = false;
    bool Plain = false; // a plain file of one name
    TIdentity Id;
    long long BirthNs = 0; // 0 where the file system keeps none
    // When the file last changed in any way. No tool sets it: a time put on
    // a file (touch -d, cp -p, tar) moves its modification time only.
    long long CtimeNs = 0;
    unsigned Uid = 0, Mode = 0;
    bool Link = false; // a symbolic link
};

TLook LookAt(int Dir, const char* Name, int Flags = AT_SYMLINK_NOFOLLOW) {
    TLook l;
    struct statx sx {};
    if (Dir < 0 || ::statx(Dir, Name, Flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return l;
    l.Found = true;
    l.Plain = S_ISREG(sx.stx_mode) && sx.stx_nlink == 1;
    l.Id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, static_cast<long long>(sx.stx_size),
            Ns(sx.stx_mtime)};
    if ((sx.stx_mask & STATX_BTIME) != 0) l.BirthNs = Ns(sx.stx_btime);
    l.CtimeNs = Ns(sx.stx_ctime);
    l.Uid = sx.stx_uid;
    l.Mode = sx.stx_mode & 07777;
    l.Link = S_ISLNK(sx.stx_mode);
    return l;
}
TLook LookAt(int Dir, const std::string& Name) { return LookAt(Dir, Name.c_str()); }
TLook LookAtFd(int Fd) { return LookAt(Fd, "", AT_EMPTY_PATH); }

// Moves From to To in Dir, never over a file that is there; 0 or errno.
int MoveNoReplaceAt(int Dir, const std::string& From, const std::string& To) {
    if (::renameat2(Dir, From.c_str(), Dir, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a look first, then a plain move.
    if (LookAt(Dir, To).Found) return EEXIST;
    return ::renameat(Dir, From.c_str(), Dir, To.c_str()) == 0 ? 0 : errno;
}

// Removes Name from Dir while it is still the file (the inode) Was names.
bool RemoveIfSame(int Dir, const std::string& Name, const TIdentity& Was) {
    TLook l = LookAt(Dir, Name);
    return l.Found && l.Id.SameInode(Was) && ::unlinkat(Dir, Name.c_str(), 0) == 0;
}

bool WriteAll(int Fd, const std::string& Text, int& Err) {
    for (size_t done = 0; done < Text.size();) {
        ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Err = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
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

// Opens a whole path one folder at a time without following a link; 0 or
// errno (ELOOP or ENOTDIR for a link on the way).
int OpenNoLinks(const std::string& Path, int& Fd) {
    Fd = -1;
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 1; fd >= 0 && i < Path.size();) {
        size_t end = std::min(Path.find('/', i), Path.size());
        int next = ::openat(fd, Path.substr(i, end - i).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int err = errno;
        ::close(fd);
        fd = next;
        errno = err;
        i = end + 1;
    }
    if (fd < 0) return errno;
    // Readable where it may be, to list it and flush it.
    if (int readable = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); readable >= 0) {
        ::close(fd);
        fd = readable;
    }
    Fd = fd;
    return 0;
}

// The name an older output waits under, the N-th choice: a short one when the
// long one is more than the folder takes.
std::string AsideCandidate(const std::string& Name, int N) {
    std::string aside = Name + kAsideSuffix + (N == 1 ? std::string() : "-" + std::to_string(N));
    return aside.size() > kMaxNameBytes ? kShortAside + std::to_string(N) : aside;
}

bool IsAsideNameOf(const std::string& Older, const std::string& Aside) {
    if (FolderOf(Older) != FolderOf(Aside)) return false;
    for (int n = 1; n < kAsideNames; ++n)
        if (AsideCandidate(ExtractFileName(Older), n) == ExtractFileName(Aside)) return true;
    return false;
}

std::string TempRecordName(unsigned N) {
    return kTempRecordPrefix + std::to_string(::getpid()) + "-" + std::to_string(N);
}

// A name TempRecordName gives, in the working folder: a record names no other
// file there.
bool IsTempRecordName(const std::string& Name) {
    std::string_view rest(Name);
    if (!rest.starts_with(kTempRecordPrefix)) return false;
    rest.remove_prefix(std::strlen(kTempRecordPrefix));
    size_t dash = rest.find('-');
    auto digits = [](std::string_view S) {
        return !S.empty() && S.size() <= 20 && S.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Path is the RAW file by its name, in any letter case, since a file system
// may not tell the cases apart.
bool IsRawName(const std::string& Path, const std::string& Raw) {
    return FolderOf(Path) == FolderOf(Raw) && SameNameAnyCase(ExtractFileName(Path), ExtractFileName(Raw));
}

// A file the step made or moved, and what it was then.
struct TMade {
    std::string Path;
    TIdentity Id;
};
struct TAside {
    std::string Older, Aside;
    TIdentity Id;
};
// A file at a name the step's programs write, as the last refresh saw it.
struct TSeen {
    std::string Path;
    unsigned long long Dev = 0, Ino = 0;
    long long BirthNs = 0;
};

struct TRecordData {
    std::string State;
    // The record this one replaces, under the name it waits at until it
    // goes, and the name the next record is written under: what a program
    // killed while writing a record leaves in the working folder.
    TMade Spare;
    std::string Next;
    TStepOutputs Step;
    long long StartedNs = 0, RefreshedNs = 0;
    std::vector<std::string> Free; // names the step's programs write, free when it began
    // The RAW file's folder when the step began (0, 0 where the record does
    // not say): the TIFF converter's file is reached only within it.
    unsigned long long RawFolderDev = 0, RawFolderIno = 0;
    std::string AnyCaseFolder, AnyCaseName; // such a name in any letter case (the DNG converter's)
    std::vector<TSeen> Seen;
    std::vector<TMade> Made;
    std::vector<TAside> Aside;
};

// The files of the step that converts Step.Raw, named as the converters and
// the run name them.
struct TStepNames {
    std::vector<std::string> Free, Made, Older;
    std::string AnyCaseFolder, AnyCaseName;
    explicit TStepNames(const TStepOutputs& Step) {
        if (!Step.TIFFFolder.empty()) {
            std::string target = JoinPath(Step.TIFFFolder, ChecksumOutputName("TIFF", Step.Raw));
            std::string sum = target + ".md5";
            Free = {IntermediateTIFFPath(Step.Raw), StepTempPath(target), StepTempPath(sum)};
            Made = {target, sum, StepTempPath(target), StepTempPath(sum)};
            // The checksum goes aside first: it never stands without its picture.
            Older = {sum, target};
        }
        if (!Step.DNGFolder.empty()) {
            AnyCaseFolder = Step.DNGFolder;
            AnyCaseName = ChecksumOutputName("DNG", Step.Raw);
            std::string sum = JoinPath(Step.DNGFolder, AnyCaseName + ".md5");
            Free.push_back(StepTempPath(sum));
            Made.insert(Made.end(), {sum, StepTempPath(sum)});
            Older.push_back(sum);
        }
    }
};

bool Holds(const std::vector<std::string>& Names, const std::string& Path) {
    return std::find(Names.begin(), Names.end(), Path) != Names.end();
}

// Records Path as made by the step, as it is now.
void AddMade(TRecordData& D, const std::string& Path, const TIdentity& Id) {
    std::erase_if(D.Made, [&](const TMade& M) { return M.Path == Path; });
    D.Made.push_back({Path, Id});
}

bool IsAnyCase(const TRecordData& D, const std::string& Path) {
    return !D.AnyCaseName.empty() && FolderOf(Path) == D.AnyCaseFolder &&
           SameNameAnyCase(ExtractFileName(Path), D.AnyCaseName);
}

// The step's folders, each opened without following a link: the RAW file's,
// the TIFF and the DNG folder.
struct TFolders {
    std::string Path[3];
    int Fd[3] = {-1, -1, -1};
    TFolders() = default;
    TFolders(const TFolders&) = delete;
    TFolders& operator=(const TFolders&) = delete;
    ~TFolders() {
        for (int fd : Fd)
            if (fd >= 0) ::close(fd);
    }
    // Empty, or why a folder cannot be used. A folder that is gone holds
    // nothing of the step, when Gone allows it.
    std::string Open(const TStepOutputs& Step, bool Gone) {
        const std::string paths[3] = {FolderOf(Step.Raw), Step.TIFFFolder, Step.DNGFolder};
        for (int i = 0; i < 3; ++i) {
            if (paths[i].empty()) continue;
            Path[i] = paths[i];
            int err = OpenNoLinks(paths[i], Fd[i]);
            if (err == 0 || (err == ENOENT && Gone)) continue;
            if (err == ELOOP || err == ENOTDIR)
                return "the folder " + paths[i] + " is not a folder's own path (a symbolic link is on the way)";
            return "the folder " + paths[i] + " cannot be opened: " + std::strerror(err);
        }
        return {};
    }
    // The handle of the folder Path lies in; -1 when it is none of the
    // step's folders or is gone.
    int Dir(const std::string& Path) const {
        std::string folder = FolderOf(Path);
        for (int i = 0; i < 3; ++i)
            if (!this->Path[i].empty() && this->Path[i] == folder) return Fd[i];
        return -1;
    }
    TLook Look(const std::string& Path) const { return LookAt(Dir(Path), ExtractFileName(Path)); }
    // The folder at Folder's path now, opened without links, when it is no
    // longer the one held there (moved away or replaced meanwhile); else -1.
    int OpenReplaced(const std::string& Folder) const {
        int held = Dir(JoinPath(Folder, "x")), now = -1;
        if (held < 0 || OpenNoLinks(Folder, now) != 0) return -1;
        if (!LookAtFd(now).Id.SameInode(LookAtFd(held).Id)) return now;
        ::close(now);
        return -1;
    }
    // The folder Folder's path no longer leads to the one held: moved away,
    // replaced, or reached through a link now.
    bool Moved(const std::string& Folder) const {
        int held = Dir(JoinPath(Folder, "x")), now = -1;
        if (held < 0) return false;
        if (OpenNoLinks(Folder, now) != 0) return true;
        bool moved = !LookAtFd(now).Id.SameInode(LookAtFd(held).Id);
        ::close(now);
        return moved;
    }
    // Where the folder held for Folder is now; empty when that is not known.
    std::string Now(const std::string& Folder) const {
        int held = Dir(JoinPath(Folder, "x"));
        char path[4096];
        std::string self = "/proc/self/fd/" + std::to_string(held);
        ssize_t n = held < 0 ? -1 : ::readlink(self.c_str(), path, sizeof path);
        if (n <= 0 || static_cast<size_t>(n) == sizeof path) return {};
        std::string now(path, static_cast<size_t>(n));
        return now.ends_with(" (deleted)") ? std::string() : now;
    }
    // Removes Path only while it is still the file Was names, looked at just before.
    bool Remove(const std::string& Path, const TIdentity& Was) const {
        TLook l = Look(Path);
        return l.Found && l.Id == Was && ::unlinkat(Dir(Path), ExtractFileName(Path).c_str(), 0) == 0;
    }
};

// Why a step whose folder was moved or replaced while it ran failed, and
// where the folder it holds is now: its older outputs come back there.
std::string MovedText(const TFolders& F, const std::string& Folder) {
    std::string now = F.Now(Folder);
    return "the folder " + Folder + " was moved or replaced while the converter ran" +
           (now.empty() || now == Folder ? std::string() : "; the folder that was there is now " + now);
}

// What is at the names the step's programs write.
std::vector<std::string> AtFreeNames(const TRecordData& D, const TFolders& F) {
    std::vector<std::string> found;
    for (const std::string& p : D.Free)
        if (F.Look(p).Found) found.push_back(p);
    if (!D.AnyCaseName.empty()) {
        for (const std::string& n : CaseVariantsAt(F.Dir(JoinPath(D.AnyCaseFolder, D.AnyCaseName)), D.AnyCaseName))
            found.push_back(JoinPath(D.AnyCaseFolder, n));
    }
    return found;
}

std::string Serialise(const TRecordData& D) {
    std::string s;
    auto field = [&](const std::string& F) {
        s += F;
        s += '\0';
    };
    auto id = [&](const TIdentity& I) {
        for (long long n : {static_cast<long long>(I.Dev), static_cast<long long>(I.Ino), I.Size, I.MtimeNs})
            field(std::to_string(n));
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
    if (D.RawFolderIno != 0) {
        field("rawfolder");
        field(std::to_string(static_cast<long long>(D.RawFolderDev)));
        field(std::to_string(static_cast<long long>(D.RawFolderIno)));
    }
    field("started");
    field(std::to_string(D.StartedNs));
    field("refreshed");
    field(std::to_string(D.RefreshedNs));
    if (!D.Spare.Path.empty()) {
        field("spare");
        field(D.Spare.Path);
        id(D.Spare.Id);
    }
    if (!D.Next.empty()) {
        field("next");
        field(D.Next);
    }
    for (const std::string& p : D.Free) {
        field("free");
        field(p);
    }
    if (!D.AnyCaseName.empty()) {
        field("anycase");
        field(D.AnyCaseFolder);
        field(D.AnyCaseName);
    }
    for (const TSeen& e : D.Seen) {
        field("seen");
        field(e.Path);
        field(std::to_string(static_cast<long long>(e.Dev)));
        field(std::to_string(static_cast<long long>(e.Ino)));
        field(std::to_string(e.BirthNs));
    }
    for (const TMade& m : D.Made) {
        field("made");
        field(m.Path);
        id(m.Id);
    }
    for (const TAside& a : D.Aside) {
        field("aside");
        field(a.Older);
        field(a.Aside);
        id(a.Id);
    }
    field(kEnd);
    return s;
}

// A number as the record writes it: digits, a "-" before them at most.
bool Number(const std::string& Text, long long& N) {
    size_t digits = !Text.empty() && Text[0] == '-' ? 1 : 0;
    if (Text.size() == digits || Text.size() > 20 || Text.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    errno = 0;
    N = std::strtoll(Text.c_str(), nullptr, 10);
    return errno == 0;
}

// Only a whole record of this program's making reads: it is only ever
// replaced whole, ends with its end mark, and names each thing once. Why says
// what is wrong.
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
    bool raw = false, tiff = false, dng = false, started = false, refreshed = false, anyCase = false, end = false,
         rawFolder = false;
    size_t entries = 0;
    for (size_t k = 2; k < f.size();) {
        const std::string& kind = f[k];
        if (end) return fail("it goes on after its end");
        if (kind == kEnd) {
            end = true;
            ++k;
            continue;
        }
        size_t need = kind == "anycase" || kind == "rawfolder" ? 2
                      : kind == "seen"                         ? 4
                      : kind == "made" || kind == "spare"      ? 5
                      : kind == "aside"                        ? 6
                                                               : 1;
        if (k + need >= f.size()) return fail("an entry is cut short");
        if (++entries > kMaxEntries) return fail("it holds more entries than a step makes");
        const std::string& a = f[k + 1];
        long long n[4] = {};
        size_t numbers = kind == "seen"                                         ? 3
                         : kind == "rawfolder"                                  ? 2
                         : kind == "made" || kind == "aside" || kind == "spare" ? 4
                                                                                : 0;
        size_t first = k + 1 + need - numbers;
        for (size_t i = 0; i < numbers; ++i)
            if (!Number(f[first + i], n[i])) return fail("a number in it is not one");
        TIdentity id{static_cast<unsigned long long>(n[0]), static_cast<unsigned long long>(n[1]), n[2], n[3]};
        if (kind == "raw" || kind == "tiff" || kind == "dng") {
            bool& seen = kind == "raw" ? raw : kind == "tiff" ? tiff : dng;
            if (seen) return fail("it names a file or folder twice");
            seen = true;
            (kind == "raw" ? D.Step.Raw : kind == "tiff" ? D.Step.TIFFFolder : D.Step.DNGFolder) = a;
        } else if (kind == "started" || kind == "refreshed") {
            bool& seen = kind == "started" ? started : refreshed;
            if (seen) return fail("it names a time twice");
            seen = true;
            if (!Number(a, (kind == "started" ? D.StartedNs : D.RefreshedNs))) return fail("a time in it is not one");
        } else if (kind == "spare" || kind == "next") {
            std::string& name = kind == "spare" ? D.Spare.Path : D.Next;
            if (!name.empty() || a.empty()) return fail("it names a file or folder twice");
            name = a;
            if (kind == "spare") D.Spare.Id = id;
        } else if (kind == "free") {
            if (Holds(D.Free, a)) return fail("it names a file or folder twice");
            D.Free.push_back(a);
        } else if (kind == "anycase") {
            if (anyCase) return fail("it names a file or folder twice");
            anyCase = true;
            D.AnyCaseFolder = a;
            D.AnyCaseName = f[k + 2];
        } else if (kind == "rawfolder") {
            if (rawFolder) return fail("it names a file or folder twice");
            rawFolder = true;
            D.RawFolderDev = id.Dev;
            D.RawFolderIno = id.Ino;
        } else if (kind == "seen") {
            D.Seen.push_back({a, id.Dev, id.Ino, n[2]});
        } else if (kind == "made") {
            for (const TMade& m : D.Made)
                if (m.Path == a) return fail("it names a file or folder twice");
            D.Made.push_back({a, id});
        } else if (kind == "aside") {
            const std::string& b = f[k + 2];
            for (const TAside& x : D.Aside)
                if (x.Older == a || x.Aside == b || x.Older == b || x.Aside == a)
                    return fail("it names a file or folder twice");
            D.Aside.push_back({a, b, id});
        } else {
            return fail("it holds an entry of an unknown kind");
        }
        k += need + 1;
    }
    if (!end) return fail("it is not whole");
    if (!raw || !started || !refreshed) return fail("it does not name its RAW file and its times");
    return true;
}

// True when every name in the record is one the step writes: the RAW file's
// outputs in the step's folders, never the RAW file itself, and the older
// outputs' names meanwhile the ones the step gives them. Why says what is
// wrong.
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
    if (D.AnyCaseFolder != names.AnyCaseFolder || D.AnyCaseName != names.AnyCaseName)
        return fail("it does not name the DNG converter's file as its step does");
    auto own = [&](const std::string& P, const std::vector<std::string>& Names) {
        return NormalFile(P) && (Holds(Names, P) || IsAnyCase(D, P)) && !IsRawName(P, s.Raw);
    };
    for (const std::string& p : D.Free)
        if (!NormalFile(p) || !Holds(names.Free, p) || IsRawName(p, s.Raw))
            return fail(p + " is not a file the step's programs write");
    if (!D.AnyCaseName.empty() && IsRawName(JoinPath(D.AnyCaseFolder, D.AnyCaseName), s.Raw))
        return fail(JoinPath(D.AnyCaseFolder, D.AnyCaseName) + " is not the file the DNG converter writes");
    for (const std::string* temp : {&D.Spare.Path, &D.Next})
        if (!temp->empty() && !IsTempRecordName(*temp)) return fail(*temp + " is not a name the step's record takes");
    for (const TSeen& e : D.Seen)
        if (!own(e.Path, D.Free)) return fail(e.Path + " is not a file the step's programs write");
    for (const TMade& m : D.Made)
        if (!own(m.Path, names.Made)) return fail(m.Path + " is not a file the step writes");
    for (const TAside& a : D.Aside) {
        if (!own(a.Older, names.Older)) return fail(a.Older + " is not a file the step replaces");
        if (!NormalFile(a.Aside) || !IsAsideNameOf(a.Older, a.Aside) || IsRawName(a.Aside, s.Raw))
            return fail(a.Aside + " is not where the step keeps " + ExtractFileName(a.Older));
    }
    return true;
}

// What undoing a step did, and what it left that was not its own.
struct TUndone {
    bool Done = false; // of a step that ended well, whose own new files may stand in the way
    bool Acted = false;
    bool Removed = false;          // it removed a file the step made
    std::vector<std::string> Back; // older outputs put back
    std::vector<std::string> Left; // files at the step's names it did not make
    // Files the step made that could not be removed (their folder turned
    // read-only, say): name, and why.
    std::vector<std::pair<std::string, std::string>> Kept;
    std::vector<std::pair<std::string, std::string>> Waiting; // older outputs that stay aside: name, aside
    // Older outputs not put back since their aside is no longer the file set
    // aside (nor are the others of their set): name, aside, and whether
    // another file is there.
    struct TLost {
        std::string Older, Aside;
        bool Replaced;
    };
    std::vector<TLost> Lost;
};

// What takes the place of an older output but the step's older outputs; for
// the DNG converter's file, in any letter case.
std::vector<std::string> InPlace(const TRecordData& D, const TFolders& F, const std::string& Older) {
    int dir = F.Dir(Older);
    std::vector<std::string> there =
        IsAnyCase(D, Older) ? CaseVariantsAt(dir, D.AnyCaseName) : std::vector<std::string>{ExtractFileName(Older)};
    std::vector<std::string> taken;
    for (const std::string& n : there) {
        TLook l = LookAt(dir, n);
        bool older = std::any_of(D.Aside.begin(), D.Aside.end(), [&](const TAside& a) { return a.Id == l.Id; });
        if (l.Found && !older) taken.push_back(JoinPath(FolderOf(Older), n));
    }
    return taken;
}

// The older outputs of one picture: the picture (for the DNG converter's, in
// each letter case it had) and its checksum. A checksum sums the picture beside
// it, so they go aside, come back or stay aside together.
struct TOlderSet {
    std::string Picture;                // the picture's name, as the step writes it
    std::vector<const TAside*> Members; // the pictures first, the checksum last
};

constexpr std::string_view kChecksumSuffix = ".md5";

bool IsChecksum(const std::string& Path) { return Path.ends_with(kChecksumSuffix); }

std::vector<TOlderSet> OlderSets(const TRecordData& D) {
    std::vector<TOlderSet> sets;
    for (const TAside& a : D.Aside) {
        std::string picture =
            IsChecksum(a.Older) ? a.Older.substr(0, a.Older.size() - kChecksumSuffix.size()) : a.Older;
        if (IsAnyCase(D, picture)) picture = JoinPath(D.AnyCaseFolder, D.AnyCaseName);
        auto set = std::find_if(sets.begin(), sets.end(), [&](const TOlderSet& S) { return S.Picture == picture; });
        if (set == sets.end()) set = sets.insert(sets.end(), TOlderSet{picture, {}});
        set->Members.push_back(&a);
    }
    for (TOlderSet& s : sets)
        std::stable_partition(s.Members.begin(), s.Members.end(),
                              [](const TAside* A) { return !IsChecksum(A->Older); });
    return sets;
}

// Where an older output the step set aside is now: still aside, back in its
// place (never moved, or put back by a start that ended before its record
// went), or neither, its aside gone or another file (the RAW file too).
enum class TWhere { Aside, Back, Lost };

TWhere Where(const TFolders& F, const TLook& Raw, const TAside& A) {
    TLook l = F.Look(A.Aside);
    if (l.Found && l.Id == A.Id && !(Raw.Found && Raw.Id.SameInode(l.Id))) return TWhere::Aside;
    TLook o = F.Look(A.Older);
    return o.Found && o.Id == A.Id ? TWhere::Back : TWhere::Lost;
}

// Whether Path is a file the step made that stays, its removal failed.
bool IsKept(const TUndone& U, const std::string& Path) {
    return std::any_of(U.Kept.begin(), U.Kept.end(), [&](const auto& K) { return K.first == Path; });
}

// Puts a set of older outputs back when every one of them is still the file
// set aside and no other file stands at the picture's or the checksum's name;
// else each stays where it is, and so does what is in their places. A set
// with a lost member is told of only when Tell says so.
void PutBack(const TRecordData& D, const TFolders& F, const TLook& Raw, const TOlderSet& S, bool Tell, TUndone& U) {
    std::vector<const TAside*> aside;
    bool lost = false;
    for (const TAside* a : S.Members) {
        TWhere w = Where(F, Raw, *a);
        if (w == TWhere::Aside) aside.push_back(a);
        if (w != TWhere::Lost) continue;
        lost = true;
        if (Tell) U.Lost.push_back({a->Older, a->Aside, F.Look(a->Aside).Found});
    }
    if (aside.empty()) return;
    U.Acted = true;
    std::vector<std::string> taken;
    if (!lost) {
        taken = InPlace(D, F, S.Picture);
        for (const std::string& p : InPlace(D, F, S.Picture + std::string(kChecksumSuffix))) taken.push_back(p);
    }
    size_t n = 0;
    if (!lost && taken.empty()) {
        // The checksum last: it never stands without its picture.
        while (n < aside.size() && MoveNoReplaceAt(F.Dir(aside[n]->Aside), ExtractFileName(aside[n]->Aside),
                                                   ExtractFileName(aside[n]->Older)) == 0)
            U.Back.push_back(aside[n++]->Older);
    }
    for (; n < aside.size(); ++n) U.Waiting.emplace_back(aside[n]->Older, aside[n]->Aside);
    for (const std::string& p : taken)
        if (!Holds(U.Left, p) && !IsKept(U, p)) U.Left.push_back(p);
}

// Removes what the step made in the folders F holds. A file the step made is
// known by its identity; one its programs wrote by a change time between the
// step's start and UntilNs, and by being the one the last refresh saw there.
// Anything else at those names is left as it is. The RAW file (Raw) is never
// touched, whatever name reaches it.
void RemoveMade(const TRecordData& D, const TFolders& F, const TLook& Raw, long long UntilNs,
                const std::function<bool(const std::string&)>& Keep, TUndone& U) {
    auto removable = [&](const TLook& L, const std::string& P) {
        return L.Plain && !(Raw.Found && Raw.Id.SameInode(L.Id)) && !(Keep && Keep(P));
    };
    auto remove = [&](const std::string& P, const TLook& L) {
        bool removed = F.Remove(P, L.Id);
        const int err = errno;
        if (TLook now = F.Look(P); !removed && now.Found && now.Id == L.Id) U.Kept.emplace_back(P, std::strerror(err));
        U.Removed = U.Removed || removed;
        U.Acted = U.Acted || removed;
    };
    std::vector<std::string> done;
    for (const TMade& m : D.Made) {
        TLook l = F.Look(m.Path);
        if (!l.Found) continue;
        done.push_back(m.Path);
        if (removable(l, m.Path) && l.Id == m.Id) remove(m.Path, l);
        else if (!(Keep && Keep(m.Path))) U.Left.push_back(m.Path);
    }
    for (const std::string& p : AtFreeNames(D, F)) {
        TLook l = F.Look(p);
        // An older output the step never got to move aside is still in its place.
        bool older = std::any_of(D.Aside.begin(), D.Aside.end(), [&](const TAside& a) { return a.Id == l.Id; });
        if (Holds(done, p) || (Keep && Keep(p)) || older) continue;
        bool seenAny = false, seenThis = false;
        for (const TSeen& e : D.Seen) {
            if (e.Path != p && !(IsAnyCase(D, e.Path) && IsAnyCase(D, p))) continue;
            seenAny = true;
            seenThis = seenThis || (e.Dev == l.Id.Dev && e.Ino == l.Id.Ino &&
                                    (e.BirthNs == 0 || l.BirthNs == 0 || e.BirthNs == l.BirthNs));
        }
        bool inTime = l.CtimeNs >= D.StartedNs - kCoarseNs && l.CtimeNs <= UntilNs;
        if (removable(l, p) && inTime && (!seenAny || seenThis)) remove(p, l);
        else U.Left.push_back(p);
    }
}

// Removes what the step made and puts the older outputs back; an older output
// stays aside while anything is left at its names.
void UndoStep(const TRecordData& D, const TFolders& F, long long UntilNs,
              const std::function<bool(const std::string&)>& Keep, TUndone& U) {
    TLook raw = F.Look(D.Step.Raw);
    RemoveMade(D, F, raw, UntilNs, Keep, U);
    for (const TOlderSet& s : OlderSets(D)) PutBack(D, F, raw, s, true, U);
}

// A step that ended well: lets go of the older outputs it kept aside, only
// those that are still the files it moved, and only where the new picture
// stands, its checksum with it whether a new one stands or not; a set whose
// picture's place is empty goes back.
void DropAsides(const TRecordData& D, const TFolders& F, TUndone& U) {
    U.Done = true;
    TLook raw = F.Look(D.Step.Raw);
    for (const TOlderSet& s : OlderSets(D)) {
        if (InPlace(D, F, s.Picture).empty()) {
            PutBack(D, F, raw, s, false, U);
            continue;
        }
        for (const TAside* a : s.Members) {
            if (Where(F, raw, *a) != TWhere::Aside) continue;
            U.Acted = true;
            F.Remove(a->Aside, a->Id);
        }
    }
}

// What the step converts to, in the user's words.
std::string StepKind(const TStepOutputs& S) {
    return !S.TIFFFolder.empty() && !S.DNGFolder.empty() ? "TIFF and DNG" : !S.TIFFFolder.empty() ? "TIFF" : "DNG";
}

std::string PathList(const std::vector<std::string>& Paths) {
    std::string s;
    for (const std::string& p : Paths) s += (s.empty() ? "" : ", ") + p;
    return s;
}

// The files left, in the user's words: each file the step made that could not
// be removed, each at the step's names that it did not make, where the older
// outputs wait, and those not put back.
std::string LeftText(const TUndone& U) {
    std::string s;
    for (const auto& [path, why] : U.Kept)
        s += "\n" + path + " was made by the step but could not be removed (" + why + "); it stays in its place.";
    for (const std::string& p : U.Left)
        s += "\n" + p + (U.Done ? " stays in its place." : " was not made by the step and stays as it is.");
    for (const TUndone::TLost& l : U.Lost)
        s += "\nThe older " + ExtractFileName(l.Older) + " was not put back: " + l.Aside +
             (l.Replaced ? " is no longer the file set aside there." : " is no longer there.");
    for (const auto& [older, aside] : U.Waiting)
        s += "\nThe older " + ExtractFileName(older) + " waits aside as " + aside + ".";
    return s;
}

bool LeftAny(const TUndone& U) { return !U.Left.empty() || !U.Kept.empty() || !U.Waiting.empty() || !U.Lost.empty(); }

// The record's bytes, no more than one byte past the most a record holds, and
// its identity. False, with why, for anything but a plain file that reads.
bool ReadRecord(int Work, std::string& Text, TIdentity& Id, std::string& Why) {
    // Never opened when it is anything but a plain file: a device or a pipe could act or block.
    TLook l = LookAt(Work, kStepRecordName);
    int fd = l.Plain ? ::openat(Work, kStepRecordName, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) : -1;
    if (fd < 0 && l.Plain) {
        Why = std::string("it cannot be read: ") + std::strerror(errno);
        return false;
    }
    if (fd >= 0) l = LookAtFd(fd);
    if (fd < 0 || !l.Plain) {
        Why = "it is not a plain file of its own";
        if (fd >= 0) ::close(fd);
        return false;
    }
    Id = l.Id;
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
std::string SetAside(int Work, const std::string& WorkDir, const std::string& Why) {
    std::string told = "The record of an unfinished conversion step in " + WorkDir + " was not used: " + Why +
                       ". Nothing it names was removed or moved.";
    char stamp[32] = "";
    time_t now = ::time(nullptr);
    tm local{};
    if (::localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    int err = 0;
    for (int n = 1; n < kAsideNames; ++n) {
        std::string kept = kRejectedPrefix + std::string(stamp) + (n == 1 ? std::string() : "-" + std::to_string(n));
        err = MoveNoReplaceAt(Work, kStepRecordName, kept);
        if (err == 0) return told + " It is kept as " + JoinPath(WorkDir, kept) + ".";
        if (err != EEXIST) break;
    }
    return told + " It stays as " + JoinPath(WorkDir, kStepRecordName) +
           ", since it cannot be kept under another name (" + std::strerror(err) + ").";
}

// True when Name in the working folder is a record this program began: a
// plain file of this user's, private, that changed after the step began and
// starts as a record does (or is still empty).
bool BegunRecord(int Work, const std::string& Name, long long StartedNs) {
    TLook l = LookAt(Work, Name);
    if (!l.Plain || l.Uid != ::geteuid() || (l.Mode & 077) != 0 || l.CtimeNs < StartedNs - kCoarseNs) return false;
    int fd = ::openat(Work, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    std::string magic(kMagic, std::strlen(kMagic) + 1);
    char head[64];
    ssize_t n = LookAtFd(fd).Id == l.Id ? ::read(fd, head, std::min(sizeof head, magic.size())) : -1;
    ::close(fd);
    return n >= 0 && magic.compare(0, static_cast<size_t>(n), head, static_cast<size_t>(n)) == 0;
}

// What a program killed while it wrote the record left beside it: the record
// it replaced, while that is still the file it was, and the one it was
// writing, under the name the record in place gave it.
void RemoveTempRecords(int Work, const TRecordData& D, const TIdentity& Record) {
    if (!D.Spare.Path.empty()) {
        TLook l = LookAt(Work, D.Spare.Path);
        if (l.Plain && l.Id == D.Spare.Id && !l.Id.SameInode(Record)) RemoveIfSame(Work, D.Spare.Path, l.Id);
    }
    if (!D.Next.empty() && BegunRecord(Work, D.Next, D.StartedNs)) {
        TLook l = LookAt(Work, D.Next);
        if (!l.Id.SameInode(Record)) RemoveIfSame(Work, D.Next, l.Id);
    }
}

// Puts right what the record in the working folder says, with the folder's
// lock held; what the user is to be told.
std::string RecoverHeld(int Work, const std::string& WorkDir) {
    if (!LookAt(Work, kStepRecordName).Found) return {};
    std::string text, why;
    TIdentity id;
    TRecordData d;
    if (!ReadRecord(Work, text, id, why) || !Parse(text, d, why) || !Trusted(d, why))
        return SetAside(Work, WorkDir, why);
    TFolders folders;
    if (why = folders.Open(d.Step, true); !why.empty()) return SetAside(Work, WorkDir, why);
    // The TIFF converter worked within the folder the step began in: in
    // another folder at that path now, a file at its name is somebody else's.
    if (const TLook now = LookAtFd(folders.Fd[0]);
        d.RawFolderIno != 0 && !(now.Found && now.Id.Dev == d.RawFolderDev && now.Id.Ino == d.RawFolderIno))
        std::erase(d.Free, IntermediateTIFFPath(d.Step.Raw));
    TUndone u;
    if (d.State == kDone) DropAsides(d, folders, u);
    else UndoStep(d, folders, d.RefreshedNs + kLeaseNs, {}, u);
    RemoveTempRecords(Work, d, id);
    RemoveIfSame(Work, kStepRecordName, id);
    std::string kind = StepKind(d.Step);
    if (d.State == kDone) {
        // The file was converted; only what could not be let go of is news.
        if (LeftAny(u))
            return "The conversion of " + d.Step.Raw + " to " + kind +
                   " had ended when the program ended, but not every older output could be let go of:" + LeftText(u);
    } else if (u.Acted || LeftAny(u)) {
        // Said even when all went back: the file is not converted.
        std::string told = "The conversion of " + d.Step.Raw + " to " + kind +
                           " did not finish: the program ended during it, and " + ExtractFileName(d.Step.Raw) +
                           " was not converted to " + kind + ".";
        if (u.Removed) told += " What the conversion had made was removed.";
        if (!u.Back.empty()) told += " The older outputs were put back: " + PathList(u.Back) + ".";
        else if (!LeftAny(u)) told += " There was no older output to put back.";
        return told + LeftText(u);
    }
    if (!u.Acted)
        return "The record of an unfinished conversion step in " + WorkDir +
               " named nothing that is still there. Nothing was removed or moved, and the record was dropped.";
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

std::string StepTempPath(const std::string& Path) {
    std::string name = ExtractFileName(Path);
    std::string temp = name + kTempSuffix;
    if (temp.size() > kMaxNameBytes) {
        // FNV-1a: a short name of its own for each long one.
        unsigned long long h = 0xcbf29ce484222325ULL;
        for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ULL;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", h);
        temp = kShortTemp + std::string(hex);
    }
    return Path.substr(0, Path.size() - name.size()) + temp;
}

struct TStepRecord::TStep {
    TRecordData Data;
    TFolders Folders;
    TIdentity Record;     // the record file this step wrote last
    bool Written = false; // it wrote one
    bool Lost = false;    // another file took its place
    int Err = 0;          // why the last write failed
    long long NextRefreshNs = 0;
    std::string Output() const { return Data.Step.TIFFFolder.empty() ? Data.Step.DNGFolder : Data.Step.TIFFFolder; }
};

TStepRecord::TStepRecord(std::string WorkDir) : Clock(RealNow), FWorkDir(std::move(WorkDir)) {}

TStepRecord::~TStepRecord() {
    if (FActive) Undo();
    Unlock();
}

std::string TStepRecord::TakeNotice() { return std::exchange(FNotice, {}); }

bool TStepRecord::Lock() {
    if (FLock >= 0) return true;
    FLock = ::open(FWorkDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// Replaces the record whole with what the step knows now, so that a program
// killed at any moment leaves the old record or the new one, never a part,
// and never over a file that took the record's place. True when the step may
// go on: written, or no longer the step's to write.
bool TStepRecord::Write() {
    TStep& s = *FStep;
    if (s.Lost) return true;
    s.Err = 0;
    TRecordData& d = s.Data;
    // What the step's programs have written so far, but for older outputs not yet moved aside.
    d.RefreshedNs = Clock();
    d.Seen.clear();
    for (const std::string& p : AtFreeNames(d, s.Folders)) {
        TLook l = s.Folders.Look(p);
        if (std::none_of(d.Aside.begin(), d.Aside.end(), [&](const TAside& a) { return a.Id.SameInode(l.Id); }))
            d.Seen.push_back({p, l.Id.Dev, l.Id.Ino, l.BirthNs});
    }
    static unsigned counter = 0;
    // A name free now, for the record after this one.
    auto nextName = [&] {
        std::string n;
        for (int i = 0; i < 100 && LookAt(FLock, n = TempRecordName(++counter)).Found; ++i) {
        }
        return n;
    };
    auto placed = [&](const TIdentity& Mine) {
        ::fsync(FLock);
        s.Record = Mine;
        s.Written = true;
        s.NextRefreshNs = d.RefreshedNs + kRefreshMs * 1'000'000LL;
        return true;
    };
    const std::string next = d.Next;
    // The first record is made without a name and linked in whole, so that a
    // program killed while writing it leaves nothing behind.
    if (!s.Written) {
        if (int fd = ::openat(FLock, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); fd >= 0) {
            d.Spare = {};
            d.Next = nextName();
            bool ok = WriteAll(fd, Serialise(d), s.Err) && ::fsync(fd) == 0;
            if (!ok && s.Err == 0) s.Err = errno;
            TIdentity mine = LookAtFd(fd).Id;
            std::string self = "/proc/self/fd/" + std::to_string(fd);
            int linked = s.Err;
            if (ok)
                linked = ::linkat(AT_FDCWD, self.c_str(), FLock, kStepRecordName, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
            ::close(fd);
            if (linked == 0) return placed(mine);
            d.Next = next;
            if (!ok || linked == EEXIST) {
                s.Err = linked;
                return false;
            }
            // Without /proc it cannot be linked: written under a name, as a later one is.
        }
    }
    // A later record goes under the name the one before it gave, so that the
    // one in place names what a program killed now leaves.
    std::string temp;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        temp = n == 0 && !next.empty() ? next : TempRecordName(++counter);
        fd = ::openat(FLock, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        s.Err = errno;
        return false;
    }
    // Once swapped in, this record leaves the one it replaces under temp until that goes.
    d.Spare = s.Written ? TMade{temp, s.Record} : TMade{};
    d.Next = nextName();
    bool ok = WriteAll(fd, Serialise(d), s.Err) && ::fsync(fd) == 0;
    TIdentity mine = LookAtFd(fd).Id;
    ok = ::close(fd) == 0 && ok;
    if (!ok && s.Err == 0) s.Err = errno;
    // The first record never goes over a file that is there; a later one
    // swaps places with the record and looks at what it swapped out.
    bool put = false;
    if (ok && !s.Written) {
        put = (s.Err = MoveNoReplaceAt(FLock, temp, kStepRecordName)) == 0;
    } else if (ok && ::renameat2(FLock, temp.c_str(), FLock, kStepRecordName, RENAME_EXCHANGE) == 0) {
        put = LookAt(FLock, temp).Id.SameInode(s.Record);
        if (put) RemoveIfSame(FLock, temp, s.Record);
        else ::renameat2(FLock, temp.c_str(), FLock, kStepRecordName, RENAME_EXCHANGE); // back, untouched
        s.Lost = !put;
    } else if (ok && errno == ENOENT) {
        put = (s.Err = MoveNoReplaceAt(FLock, temp, kStepRecordName)) == 0; // removed meanwhile: written anew
    } else if (ok) {
        // A file system that cannot swap two names: a look first.
        TLook there = LookAt(FLock, kStepRecordName);
        s.Lost = there.Found && !there.Id.SameInode(s.Record);
        put = !s.Lost && ::renameat(FLock, temp.c_str(), FLock, kStepRecordName) == 0;
        if (!put && !s.Lost) s.Err = errno;
    }
    if (s.Lost)
        FNotice += "While the conversion step of " + d.Step.Raw + " ran, another file took the place of its record " +
                   JoinPath(FWorkDir, kStepRecordName) + "; that file is left as it is.\n";
    if (!put) {
        RemoveIfSame(FLock, temp, mine);
        d.Next = next; // free again
        return s.Lost;
    }
    return placed(mine);
}

// A refresh is due a millisecond early: a loop that waits whole milliseconds
// may wake a fraction early, and must not find it due again at once.
constexpr long long kDueNs = 1'000'000;

void TStepRecord::Refresh() {
    if (!FActive || FStep->NextRefreshNs - Clock() >= kDueNs) return;
    // Due again in a second even when this one fails, so the wait never spins.
    FStep->NextRefreshNs = Clock() + kRefreshMs * 1'000'000LL;
    Write();
}

int TStepRecord::MsToRefresh() const {
    if (!FActive) return -1;
    long long ns = FStep->NextRefreshNs - Clock();
    return ns < kDueNs ? 0 : static_cast<int>(std::min<long long>((ns + 999'999) / 1'000'000, kRefreshMs));
}

void TStepRecord::RemoveRecord() {
    if (FStep && FStep->Written && !FStep->Lost) RemoveIfSame(FLock, kStepRecordName, FStep->Record);
}

void TStepRecord::Finish() {
    RemoveRecord();
    FActive = false;
    FStep.reset();
    Unlock();
}

std::string TStepRecord::Begin(const TStepOutputs& Outputs) {
    if (FActive) Undo();
    if (!Lock()) return "the working folder " + FWorkDir + " is in use by another conversion or cannot be opened";
    // A step of a program that died in it comes first.
    FNotice = RecoverHeld(FLock, FWorkDir);
    auto fail = [&](std::string Why) {
        Finish();
        return Why;
    };
    if (LookAt(FLock, kStepRecordName).Found)
        return fail(FNotice.empty() ? "a step record in " + FWorkDir + " is in the way" : std::exchange(FNotice, {}));
    FStep = std::make_unique<TStep>();
    TRecordData& d = FStep->Data;
    if (std::string why = Resolved(Outputs, d.Step); !why.empty()) return fail(why);
    if (std::string why = FStep->Folders.Open(d.Step, false); !why.empty()) return fail(why);
    const TFolders& folders = FStep->Folders;
    TStepNames names(d.Step);
    const TLook rawFolder = LookAtFd(folders.Fd[0]);
    d.RawFolderDev = rawFolder.Id.Dev;
    d.RawFolderIno = rawFolder.Id.Ino;
    if (!Outputs.RawFolderId.empty() && Outputs.RawFolderId != FolderIdText(d.RawFolderDev, d.RawFolderIno))
        return fail("the folder " + FolderOf(d.Step.Raw) +
                    " was moved or replaced as the conversion began; nothing was converted");
    d.State = kRunning;
    d.StartedNs = Clock();
    d.Free = names.Free;
    d.AnyCaseFolder = names.AnyCaseFolder;
    d.AnyCaseName = names.AnyCaseName;
    for (const std::string& p : d.Free)
        if (folders.Look(p).Found) return fail("the file " + p + " is in the way of the step's own");
    std::vector<std::string> older = names.Older;
    for (const std::string& p : AtFreeNames(d, folders)) older.push_back(p); // the DNG converter's, any case
    for (const std::string& p : older) {
        std::string name = ExtractFileName(p);
        int dir = folders.Dir(p);
        TLook l = LookAt(dir, name);
        if (!l.Found) continue;
        std::string aside;
        for (int n = 1; n < kAsideNames && aside.empty(); ++n) {
            std::string c = AsideCandidate(name, n);
            bool taken = std::any_of(d.Aside.begin(), d.Aside.end(),
                                     [&](const TAside& a) { return a.Aside == JoinPath(FolderOf(p), c); });
            if (!taken && !LookAt(dir, c).Found) aside = c;
        }
        if (aside.empty())
            return fail("the older " + name + " cannot be kept aside: no free name beside it"); // nothing moved yet
        d.Aside.push_back({p, JoinPath(FolderOf(p), aside), l.Id});
    }
    // The step's record must read back as its own, or a killed step could not be put right.
    TRecordData back;
    if (std::string why; !Parse(Serialise(d), back, why) || !Trusted(back, why))
        return fail("its files cannot be recorded safely: " + why);
    FActive = true;
    if (!Write() || FStep->Lost)
        return fail("the step record in " + FWorkDir + " cannot be written: " + std::strerror(FStep->Err));
    for (const TAside& a : d.Aside) {
        std::string name = ExtractFileName(a.Older);
        if (int err = MoveNoReplaceAt(folders.Dir(a.Older), name, ExtractFileName(a.Aside)); err != 0) {
            Undo();
            return "the older " + name + " cannot be kept aside: " + std::strerror(err);
        }
    }
    return {};
}

std::string TStepRecord::PlaceCopy() {
    if (!FActive) return "no step is under way";
    TRecordData& d = FStep->Data;
    std::string target = JoinPath(d.Step.TIFFFolder, ChecksumOutputName("TIFF", d.Step.Raw));
    std::string temp = StepTempPath(target), name = ExtractFileName(temp);
    int dir = FStep->Folders.Dir(target);
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FStep->Folders.Moved(d.Step.TIFFFolder) ? MovedText(FStep->Folders, d.Step.TIFFFolder)
                                                       : "no output was written";
    // On the disk before it takes the output's name.
    TLook l = LookAtFd(fd);
    bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!l.Plain || !flushed) return "the output " + temp + " cannot be kept";
    AddMade(d, temp, l.Id);
    // An empty picture is no output: the older one comes back.
    if (l.Id.Size == 0) return "the converter wrote an empty " + ExtractFileName(IntermediateTIFFPath(d.Step.Raw));
    AddMade(d, target, l.Id);
    if (!Write()) return "the step record cannot be written: " + std::string(std::strerror(FStep->Err));
    if (int err = MoveNoReplaceAt(dir, name, ExtractFileName(target)); err != 0)
        return err == EEXIST ? "another file took the name " + target + " meanwhile; it stays as it is"
                             : "the output cannot take the name " + target + ": " + std::strerror(err);
    ::fsync(dir);
    return {};
}

std::string TStepRecord::Adopt(const std::string& Path) {
    if (!FActive) return "no step is under way";
    TRecordData& d = FStep->Data;
    std::string path = JoinPath(d.AnyCaseFolder, ExtractFileName(Path));
    TLook l = FStep->Folders.Look(path);
    if (!l.Found && FStep->Folders.Moved(d.AnyCaseFolder)) return MovedText(FStep->Folders, d.AnyCaseFolder);
    if (!IsAnyCase(d, path) || !l.Plain) return "the output " + Path + " is not a plain file of its own";
    AddMade(d, path, l.Id);
    if (l.Id.Size == 0) return "the converter wrote an empty " + ExtractFileName(path) + " into " + d.AnyCaseFolder;
    return Write() ? std::string() : "the step record cannot be written: " + std::string(std::strerror(FStep->Err));
}

std::string TStepRecord::ConverterFileProblem() const {
    if (!FActive || FStep->Data.Step.TIFFFolder.empty()) return {};
    const TFolders& f = FStep->Folders;
    const std::string path = IntermediateTIFFPath(FStep->Data.Step.Raw), name = ExtractFileName(path);
    const TLook l = f.Look(path);
    if (!l.Found || l.Plain) return {};
    const TLook raw = f.Look(FStep->Data.Step.Raw);
    std::string what = raw.Found && raw.Id.SameInode(l.Id)
                           ? "is another name of the RAW file " + ExtractFileName(FStep->Data.Step.Raw)
                       : l.Link ? "is a symbolic link, not a file of its own"
                                : "is not a plain file of its own";
    return "the converter's " + name + " " + what + "; it is left as it is";
}

std::string TStepRecord::RawFolderReplaced() const {
    if (!FActive) return {};
    const std::string folder = FolderOf(FStep->Data.Step.Raw);
    if (!FStep->Folders.Moved(folder)) return {};
    const std::string now = FStep->Folders.Now(folder);
    return "the folder " + folder + " was moved or replaced before the converter began; nothing was converted" +
           (now.empty() || now == folder ? std::string() : "; the folder that was there is now " + now);
}

void TStepRecord::PlaceFile(const std::string& Path, const std::string& Text) {
    if (!FActive) throw EInOutError("Cannot create " + Path + ": no step is under way");
    TRecordData& d = FStep->Data;
    std::string path = JoinPath(FStep->Output(), ExtractFileName(Path));
    std::string temp = StepTempPath(path), name = ExtractFileName(path), tempName = ExtractFileName(temp);
    int dir = FStep->Folders.Dir(path);
    int fd = ::openat(dir, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) throw EInOutError("Cannot create " + Path + ": " + std::strerror(errno));
    int err = 0;
    bool ok = WriteAll(fd, Text, err) && ::fsync(fd) == 0;
    TLook l = LookAtFd(fd);
    ok = ::close(fd) == 0 && ok;
    if (!ok && err == 0) err = errno;
    if (!ok) {
        RemoveIfSame(dir, tempName, l.Id);
        throw EInOutError("Cannot write " + Path + ": " + std::strerror(err));
    }
    std::vector<TMade> before = d.Made;
    AddMade(d, temp, l.Id);
    AddMade(d, path, l.Id);
    err = Write() ? MoveNoReplaceAt(dir, tempName, name) : FStep->Err;
    if (err != 0) {
        RemoveIfSame(dir, tempName, l.Id);
        d.Made = before; // a file there before is not this one
        throw EInOutError("Cannot create " + Path + ": " + std::strerror(err));
    }
}

void TStepRecord::Commit() {
    if (!FActive) return;
    // Marked done first: a program killed now keeps the new output. Without
    // that mark the record goes first, and the older outputs stay aside.
    FStep->Data.State = kDone;
    if (!Write()) RemoveRecord();
    for (const TAside& a : FStep->Data.Aside) FStep->Folders.Remove(a.Aside, a.Id);
    Finish();
}

void TStepRecord::Undo(const std::function<bool(const std::string&)>& Keep) {
    if (!FActive) return;
    TUndone u;
    const TFolders& held = FStep->Folders;
    UndoStep(FStep->Data, held, Clock(), Keep, u);
    // The step's programs write by path: into a folder put in place of one of
    // the step's while they ran, too. Their files there go by the same rules.
    // The TIFF converter's file is not among them: it is reached only within
    // the folder the step began in, and a file at its name in a folder put in
    // that one's place is somebody else's.
    TRecordData byPath = FStep->Data;
    std::erase(byPath.Free, IntermediateTIFFPath(byPath.Step.Raw));
    TFolders now;
    for (int i = 0; i < 3; ++i) {
        if (held.Path[i].empty()) continue;
        now.Fd[i] = held.OpenReplaced(held.Path[i]);
        if (now.Fd[i] >= 0) now.Path[i] = held.Path[i];
    }
    RemoveMade(byPath, now, held.Look(FStep->Data.Step.Raw), Clock(), Keep, u);
    if (LeftAny(u))
        FNotice +=
            "The conversion step of " + FStep->Data.Step.Raw +
            " was undone: what it made was removed and the older outputs were put back, but for these:" + LeftText(u) +
            "\n";
    Finish();
}

std::string TStepRecord::Recover(const std::string& WorkDir) {
    int lock = ::open(WorkDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0) return {};
    std::string told;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0) told = RecoverHeld(lock, WorkDir);
    ::close(lock);
    return told;
}

} // namespace tess
