#include "platform/shell/trash.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/syserror.h"
#include "platform/shell/specialfolders.h"

namespace fs = std::filesystem;

namespace tess {
namespace {

bool MakeDir0700(const std::string& Path) {
    if (mkdir(Path.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    return lstat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Creates Dir and its files/ and info/ folders as needed.
bool PrepareTrash(const std::string& Dir, bool CreateParents) {
    if (CreateParents) {
        std::error_code ec;
        fs::create_directories(fs::path(Dir).parent_path(), ec);
    }
    return MakeDir0700(Dir) && MakeDir0700(Dir + "/files") && MakeDir0700(Dir + "/info");
}

// An absolute path without "." and ".." parts; the file itself is not resolved
// (a link is trashed as a link).
std::string AbsolutePath(const std::string& Path) {
    std::error_code ec;
    fs::path p = fs::absolute(Path, ec).lexically_normal();
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string DeletionDate() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char buf[32];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

struct Trash {
    std::string Dir;    // the trash folder (holding files/ and info/)
    std::string TopDir; // for a file system's own trash: its mount point, else empty
};

// The trash on the file system of Path, in the freedesktop order:
// the administrator's $topdir/.Trash/$uid, then $topdir/.Trash-$uid.
bool VolumeTrash(const std::string& Top, Trash& Out) {
    std::string uid = std::to_string(getuid());
    std::string shared = (Top == "/" ? "" : Top) + "/.Trash";
    struct stat st {};
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        if (PrepareTrash(shared + "/" + uid, false)) {
            Out = {shared + "/" + uid, Top};
            return true;
        }
    }
    std::string own = (Top == "/" ? "" : Top) + "/.Trash-" + uid;
    if (PrepareTrash(own, false)) {
        Out = {own, Top};
        return true;
    }
    return false;
}

// Reserves a name in info/ by creating its .trashinfo exclusively.
bool WriteInfo(const Trash& T, const std::string& Base, const std::string& PathText, std::string& Name,
               std::string& InfoPath) {
    for (int n = 1; n < 10000; ++n) {
        Name = n == 1 ? Base : Base + "." + std::to_string(n);
        std::string files = T.Dir + "/files/" + Name;
        struct stat st {};
        if (lstat(files.c_str(), &st) == 0) continue;
        InfoPath = T.Dir + "/info/" + Name + ".trashinfo";
        int fd = open(InfoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::string text =
            "[Trash Info]\nPath=" + TrashEncodePath(PathText) + "\nDeletionDate=" + DeletionDate() + "\n";
        bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
        ok = close(fd) == 0 && ok;
        if (!ok) unlink(InfoPath.c_str());
        return ok;
    }
    errno = EEXIST;
    return false;
}

bool TrashInto(const Trash& T, const std::string& Abs, bool Copy, std::string* Error) {
    std::string base = fs::path(Abs).filename().string();
    std::string pathText = Abs;
    if (!T.TopDir.empty() && T.TopDir != "/") pathText = Abs.substr(T.TopDir.size() + 1); // relative to the volume
    else if (T.TopDir == "/") pathText = Abs.substr(1);
    std::string name, info;
    if (!WriteInfo(T, base, pathText, name, info)) {
        if (Error) *Error = "Cannot write to the trash " + T.Dir + ": " + SysErrorText(errno);
        return false;
    }
    std::string target = T.Dir + "/files/" + name;
    if (!Copy) {
        if (rename(Abs.c_str(), target.c_str()) == 0) return true;
        if (Error) *Error = "Cannot move " + Abs + " to the trash: " + SysErrorText(errno);
        unlink(info.c_str());
        return false;
    }
    std::error_code ec;
    fs::copy(Abs, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) fs::remove_all(Abs, ec);
    if (ec) {
        if (Error) *Error = "Cannot copy " + Abs + " to the trash: " + ec.message();
        std::error_code ignore;
        fs::remove_all(target, ignore);
        unlink(info.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string TrashEncodePath(const std::string& Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : Path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                    c == '-' || c == '_' || c == '.' || c == '~' || c == '!' || c == '*' || c == '\'' || c == '(' ||
                    c == ')';
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string MountPointOf(const std::string& Path) {
    fs::path p = AbsolutePath(Path);
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0) return {};
    dev_t dev = st.st_dev;
    while (p.has_parent_path() && p != p.root_path()) {
        fs::path parent = p.parent_path();
        struct stat ps {};
        if (stat(parent.c_str(), &ps) != 0 || ps.st_dev != dev) break;
        p = parent;
    }
    return p.string();
}

bool MoveToTrash(const std::string& Path, std::string* Error) {
    std::string abs = AbsolutePath(Path);
    struct stat st {};
    if (Path.empty() || lstat(abs.c_str(), &st) != 0) {
        if (Error) *Error = "Cannot find " + Path;
        return false;
    }
    std::string dataHome = GetXdgDataHome();
    if (dataHome.empty()) {
        if (Error) *Error = "No home folder for the trash";
        return false;
    }
    Trash home{dataHome + "/Trash", {}};
    if (!PrepareTrash(home.Dir, true)) {
        if (Error) *Error = "Cannot create the trash " + home.Dir + ": " + SysErrorText(errno);
        return false;
    }
    struct stat hs {};
    if (stat(home.Dir.c_str(), &hs) == 0 && hs.st_dev == st.st_dev) return TrashInto(home, abs, false, Error);

    Trash volume;
    std::string top = MountPointOf(abs);
    if (!top.empty() && VolumeTrash(top, volume)) {
        std::string ignore;
        if (TrashInto(volume, abs, false, &ignore)) return true;
    }
    return TrashInto(home, abs, true, Error);
}

} // namespace tess
