#include "platform/kernel/tempfiles.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/syserror.h"

namespace tess {
namespace {

std::string WithSlash(std::string Dir) {
    if (Dir.empty() || Dir.back() != '/') Dir += '/';
    return Dir;
}

std::string RandomName(size_t Length) {
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
    std::string s(Length, 'x');
    for (char& c : s) c = kChars[pick(rng)];
    return s;
}

} // namespace

std::string GetTempPath() {
    const char* t = std::getenv("TMPDIR");
    return WithSlash(t && t[0] == '/' ? t : "/tmp");
}

std::string CreatePrivateTempDir(const std::string& Prefix, const std::string& Parent) {
    std::string tmpl = WithSlash(Parent.empty() ? GetTempPath() : Parent) + Prefix + "XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) ThrowOSError("Cannot create folder " + tmpl, errno);
    return tmpl; // mkdtemp creates with mode 0700
}

TTempFile CreateTempFile(const std::string& Dir, const std::string& Prefix, const std::string& Suffix, unsigned Mode) {
    std::string base = WithSlash(Dir.empty() ? GetTempPath() : Dir) + Prefix;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = base + RandomName(8) + Suffix;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Mode & 0777);
        if (fd >= 0) {
            fchmod(fd, Mode & 0777); // the umask must not widen or narrow what was asked
            return {fd, path};
        }
        if (errno != EEXIST) ThrowOSError("Cannot create file " + path, errno);
    }
    ThrowOSError("Cannot create a temporary file in " + Dir, EEXIST);
}

int CreateUnnamedTempFile(const std::string& Dir) {
    std::string dir = Dir.empty() ? GetTempPath() : Dir;
    int fd = open(dir.c_str(), O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // File systems without O_TMPFILE: create, then drop the name at once.
    TTempFile f = CreateTempFile(dir, "tess-", ".tmp");
    unlink(f.Path.c_str());
    return f.Handle;
}

bool RemoveTempDir(const std::string& Path) {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec); // removes links themselves, never their targets
    return !ec && !std::filesystem::exists(std::filesystem::symlink_status(Path, ec));
}

} // namespace tess
