#include "app/recyclebin.h"

#include "app/filenames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

std::string PercentEncode(const std::string& Path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : Path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool MakeDir(const std::string& Path) { return ::mkdir(Path.c_str(), 0700) == 0 || errno == EEXIST; }

bool MakeDirs(const std::string& Path) {
    for (size_t i = 1; i <= Path.size(); ++i)
        if (i == Path.size() || Path[i] == '/')
            if (!MakeDir(Path.substr(0, i))) return false;
    return true;
}

std::string AbsolutePath(const std::string& Path) {
    if (!Path.empty() && Path[0] == '/') return Path;
    char* cwd = ::getcwd(nullptr, 0);
    std::string abs = JoinPath(cwd ? cwd : "/", Path);
    std::free(cwd);
    return abs;
}

bool WriteAll(int Fd, const std::string& Text) {
    size_t done = 0;
    while (done < Text.size()) {
        ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string DefaultTrashDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return JoinPath(data, "Trash");
    const char* home = std::getenv("HOME");
    return JoinPath(home && *home ? home : "/", ".local/share/Trash");
}

bool MoveToTrash(const std::string& Path, const std::string& TrashDir) {
    struct stat st {};
    if (::lstat(Path.c_str(), &st) != 0) return false;
    std::string files = JoinPath(TrashDir, "files");
    std::string info = JoinPath(TrashDir, "info");
    if (!MakeDirs(files) || !MakeDirs(info)) return false;

    std::string absolute = AbsolutePath(Path);
    std::string name = ExtractFileName(absolute);
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    std::string record = "[Trash Info]\nPath=" + PercentEncode(absolute) + "\nDeletionDate=" + stamp + "\n";

    // The info record is claimed first, exclusively; its name decides the entry's.
    for (int i = 1; i < 10000; ++i) {
        std::string entry = i == 1 ? name : name + "." + std::to_string(i);
        std::string infoPath = JoinPath(info, entry + ".trashinfo");
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::string target = JoinPath(files, entry);
        struct stat existing {};
        bool taken = ::lstat(target.c_str(), &existing) == 0;
        bool written = !taken && WriteAll(fd, record);
        ::close(fd);
        if (taken) {
            ::unlink(infoPath.c_str());
            continue;
        }
        if (written && ::rename(absolute.c_str(), target.c_str()) == 0) return true;
        int err = errno;
        ::unlink(infoPath.c_str());
        // A file on another file system cannot move into this trash.
        if (written && err == EXDEV) return ::unlink(absolute.c_str()) == 0;
        return false;
    }
    return false;
}

} // namespace tess
