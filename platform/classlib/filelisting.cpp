#include "platform/classlib/filelisting.h"

#include "platform/sys/sysutils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tess {

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

} // namespace

int NaturalCompareText(std::string_view A, std::string_view B) {
    size_t i = 0, j = 0;
    while (i < A.size() && j < B.size()) {
        if (IsDigit(A[i]) && IsDigit(B[j])) {
            // A run of digits counts by its value: leading zeros aside, the
            // longer run is the larger number.
            size_t a0 = i, b0 = j;
            while (i < A.size() && IsDigit(A[i])) ++i;
            while (j < B.size() && IsDigit(B[j])) ++j;
            std::string_view a = A.substr(a0, i - a0), b = B.substr(b0, j - b0);
            a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
            b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
            if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
            if (int c = a.compare(b)) return c < 0 ? -1 : 1;
            continue;
        }
        // One character each, compared as a user reads it.
        size_t ni = i, nj = j;
        DecodeUtf8(A, ni);
        DecodeUtf8(B, nj);
        if (int c = AnsiCompareText(A.substr(i, ni - i), B.substr(j, nj - j))) return c;
        i = ni;
        j = nj;
    }
    if (i < A.size() || j < B.size()) return i < A.size() ? 1 : -1;
    return 0;
}

bool NaturalNameLess(const std::string& A, const std::string& B) {
    int c = NaturalCompareText(A, B);
    // Names equal but for case or leading zeros still keep one order.
    return c != 0 ? c < 0 : A < B;
}

namespace {

// All names of a folder but "."; empty when it cannot be read.
std::vector<std::string> ReadNames(const std::string& Folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(Folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* e = ::readdir(dir)) {
        std::string_view n = e->d_name;
        if (n != ".") names.emplace_back(n);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), NaturalNameLess);
    return names;
}

std::string ChildPath(const std::string& Folder, const std::string& Name) {
    return IncludeTrailingPathDelimiter(Folder) + Name;
}

} // namespace

std::vector<std::string> SplitMask(std::string_view Mask) {
    std::vector<std::string> parts;
    while (true) {
        size_t p = Mask.find(';');
        std::string_view part = TrimBlanks(Mask.substr(0, p));
        if (!part.empty()) parts.emplace_back(part);
        if (p == std::string_view::npos) break;
        Mask.remove_prefix(p + 1);
    }
    return parts;
}

bool HasWildcards(std::string_view Name) { return Name.find_first_of("*?") != std::string_view::npos; }

bool TFileEntry::IsDirectory() const { return (Attr & faDirectory) != 0; }

void ForEachFile(const std::string& Folder, std::string_view Mask, TFileType FileType,
                 const std::function<void(const TFileEntry&)>& Add) {
    const int attrMask = int(FileType & 0x3F);
    // Entries of these kinds are found only when asked for by name.
    const int exclude = ~attrMask & (faHidden | faSysFile | faVolumeID | faDirectory);
    const bool atRoot = NormalizeFolder(Folder) == "/";
    const std::vector<std::string> patterns = SplitMask(Mask);
    // One entry per name, however many patterns it matches, and all in name
    // order whatever the order of the patterns.
    for (const std::string& name : ReadNames(Folder)) {
        if (std::none_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return MatchesMask(name, p); }))
            continue;
        if (name == ".." && atRoot) continue;
        int attr = FileGetAttr(ChildPath(Folder, name));
        if (attr < 0 || (attr & exclude) != 0) continue;
        if ((FileType & ftNormal) == 0 && (attr & attrMask) == 0) continue;
        Add(TFileEntry{name, attr});
    }
}

std::vector<TFileEntry> ListFiles(const std::string& Folder, std::string_view Mask, TFileType FileType) {
    std::vector<TFileEntry> entries;
    ForEachFile(Folder, Mask, FileType, [&](const TFileEntry& e) { entries.push_back(e); });
    return entries;
}

std::string NormalizeFolder(std::string_view Folder) {
    if (Folder.empty()) return GetCurrentDir();
    return ExcludeTrailingPathDelimiter(ExpandFileName(Folder));
}

std::vector<std::string> SplitFolderPath(const std::string& Folder) {
    std::vector<std::string> parts{"/"};
    std::string_view rest = Folder;
    while (!rest.empty()) {
        size_t p = rest.find('/');
        std::string_view part = rest.substr(0, p);
        if (!part.empty()) parts.emplace_back(part);
        if (p == std::string_view::npos) break;
        rest.remove_prefix(p + 1);
    }
    return parts;
}

std::string JoinFolderPath(const std::vector<std::string>& Parts, size_t Count) {
    std::string path = "/";
    for (size_t i = 1; i < Count && i < Parts.size(); ++i) {
        if (path.size() > 1) path += '/';
        path += Parts[i];
    }
    return path;
}

std::vector<std::string> ListSubfolders(const std::string& Folder) {
    std::vector<std::string> folders;
    for (const std::string& name : ReadNames(Folder)) {
        if (name == ".." || name.front() == '.') continue;
        if (DirectoryExists(ChildPath(Folder, name))) folders.push_back(name);
    }
    return folders;
}

// ---- Mount points

namespace {

// Mount table fields escape blanks and backslashes as "\ooo".
std::string Unescape(std::string_view s) {
    auto oct = [](char c) { return c >= '0' && c <= '7'; };
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && oct(s[i + 1]) && oct(s[i + 2]) && oct(s[i + 3])) {
            r += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

constexpr std::string_view kPseudoFs[] = {
    "proc",        "sysfs",    "devtmpfs",   "devpts",  "cgroup",    "cgroup2",         "securityfs",  "pstore",
    "debugfs",     "tracefs",  "configfs",   "fusectl", "mqueue",    "hugetlbfs",       "bpf",         "autofs",
    "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",    "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd",
};

constexpr std::string_view kRemoteFs[] = {"nfs", "nfs4", "cifs", "smb3",      "smbfs",       "sshfs", "fuse.sshfs",
                                          "9p",  "afs",  "ceph", "glusterfs", "fuse.rclone", "davfs", "fuse.davfs2"};

bool Under(const std::string& Path, std::string_view Folder) {
    return Path.size() >= Folder.size() && Path.compare(0, Folder.size(), Folder) == 0 &&
           (Path.size() == Folder.size() || Path[Folder.size()] == '/');
}

bool HiddenPlace(const std::string& Root) {
    if (Under(Root, "/run/media")) return false;
    for (std::string_view f : {"/proc", "/sys", "/dev", "/run", "/snap"})
        if (Under(Root, f)) return true;
    return false;
}

// Whether a block device says its medium can be taken out; a partition asks
// its disk.
bool RemovableDevice(const std::string& Source) {
    if (Source.rfind("/dev/", 0) != 0) return false;
    std::string dev = ExtractFileName(Source);
    std::string sys = "/sys/class/block/" + dev;
    char real[PATH_MAX];
    if (::realpath(sys.c_str(), real) == nullptr) return false;
    for (std::string dir = real; dir.size() > 1; dir = ExtractFileDir(dir)) {
        std::ifstream f(dir + "/removable");
        int v = 0;
        if (f >> v) return v == 1;
        if (dir.find("/block/") == std::string::npos) break;
    }
    return false;
}

// udev writes unsafe characters of a label as "\xHH".
std::string UnescapeLabel(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            r += char(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            r += s[i];
        }
    }
    return r;
}

// The label whose link in LabelFolder leads to the device Source.
std::string LabelOf(const std::string& Source, const std::string& LabelFolder) {
    if (Source.rfind("/dev/", 0) != 0) return {};
    char dev[PATH_MAX];
    if (::realpath(Source.c_str(), dev) == nullptr) return {};
    DIR* dir = ::opendir(LabelFolder.c_str());
    if (dir == nullptr) return {};
    std::string label;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        char target[PATH_MAX];
        std::string link = IncludeTrailingPathDelimiter(LabelFolder) + e->d_name;
        if (::realpath(link.c_str(), target) != nullptr && std::string_view(target) == dev) {
            label = UnescapeLabel(e->d_name);
            break;
        }
    }
    ::closedir(dir);
    return label;
}

TDriveType TypeOf(const std::string& FsType, const std::string& Source) {
    for (std::string_view t : kRemoteFs)
        if (FsType == t) return TDriveType::dtNetwork;
    if (FsType == "iso9660" || FsType == "udf") return TDriveType::dtCDROM;
    if (FsType == "tmpfs" || FsType == "ramfs") return TDriveType::dtRAM;
    if (RemovableDevice(Source)) return TDriveType::dtFloppy;
    return TDriveType::dtFixed;
}

} // namespace

std::vector<TMountPoint> ParseMountTable(std::string_view Text, const std::function<bool(const std::string&)>& IsFolder,
                                         const std::string& LabelFolder) {
    std::vector<TMountPoint> found;
    std::istringstream in{std::string(Text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string source, root, fs;
        if (!(fields >> source >> root >> fs)) continue;
        TMountPoint m;
        m.Source = Unescape(source);
        m.Root = Unescape(root);
        m.FsType = fs;
        if (m.Root.empty() || m.Root.front() != '/') continue;
        if (m.Root.size() > 1 && m.Root.back() == '/') m.Root.pop_back();
        if (m.Root != "/") {
            if (std::find(std::begin(kPseudoFs), std::end(kPseudoFs), fs) != std::end(kPseudoFs)) continue;
            if (HiddenPlace(m.Root)) continue;
            if (IsFolder ? !IsFolder(m.Root) : !DirectoryExists(m.Root)) continue;
        }
        m.Type = TypeOf(m.FsType, m.Source);
        m.Label = LabelOf(m.Source, LabelFolder);
        // A later mount over the same point hides the earlier one.
        auto same = std::find_if(found.begin(), found.end(), [&](const TMountPoint& o) { return o.Root == m.Root; });
        if (same != found.end()) *same = m;
        else found.push_back(m);
    }
    if (std::none_of(found.begin(), found.end(), [](const TMountPoint& m) { return m.Root == "/"; }))
        found.push_back(TMountPoint{0, "/", "", "", TDriveType::dtFixed, ""});
    std::sort(found.begin(), found.end(), [](const TMountPoint& a, const TMountPoint& b) {
        if ((a.Root == "/") != (b.Root == "/")) return a.Root == "/";
        return a.Root < b.Root;
    });
    char letter = 'c';
    std::vector<TMountPoint> drives;
    for (TMountPoint& m : found) {
        if (letter > 'z') break;
        m.Letter = letter++;
        drives.push_back(std::move(m));
    }
    return drives;
}

std::vector<TMountPoint> ReadMountPoints(const std::string& MountTable) {
    std::ifstream f(MountTable);
    std::stringstream text;
    if (f) text << f.rdbuf();
    return ParseMountTable(text.str());
}

const TMountPoint* DriveOfPath(const std::vector<TMountPoint>& Drives, const std::string& Path) {
    const TMountPoint* best = nullptr;
    for (const TMountPoint& d : Drives)
        if ((d.Root == "/" || Under(Path, d.Root)) && (best == nullptr || d.Root.size() > best->Root.size())) best = &d;
    return best;
}

const TMountPoint* DriveOfLetter(const std::vector<TMountPoint>& Drives, char Letter) {
    char l = char(std::tolower(static_cast<unsigned char>(Letter)));
    for (const TMountPoint& d : Drives)
        if (d.Letter == l) return &d;
    return nullptr;
}

} // namespace tess
