#include "app/checksum.h"

#include "app/filenames.h"
#include "hash/md5.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace tess {

std::vector<std::string> CaseVariantsAt(int Dir, const std::string& Name) {
    std::vector<std::string> found;
    int fd = Dir < 0 ? -1 : ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
        if (fd >= 0) ::close(fd);
        return found;
    }
    while (dirent* e = ::readdir(dir)) {
        if (::strcasecmp(e->d_name, Name.c_str()) != 0) continue;
        if (Name == e->d_name) found.insert(found.begin(), e->d_name);
        else found.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return found;
}

namespace {

// Names in Folder equal to Name in any letter case, the exact one first.
std::vector<std::string> CaseVariants(const std::string& Folder, const std::string& Name) {
    int fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::vector<std::string> found = CaseVariantsAt(fd, Name);
    if (fd >= 0) ::close(fd);
    return found;
}

void WriteAllOrRaise(int Fd, const std::string& Text, const std::string& Path) {
    size_t done = 0;
    while (done < Text.size()) {
        ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            int err = n < 0 ? errno : EIO;
            throw EInOutError("Cannot write " + Path + ": " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
}

// Creates a new file beside Path to be renamed over it. Its name is hidden and
// no longer than Path's own, so every name the folder takes can be reached.
int CreateSibling(const std::string& Path, std::string& TempPath) {
    static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static constexpr size_t kMaxLength = 16;
    static std::atomic<uint64_t> counter{0};
    std::string folder = Path.substr(0, Path.rfind('/') + 1);
    size_t length = std::min(ExtractFileName(Path).size(), kMaxLength);
    for (int tries = 0; tries < 100; ++tries) {
        // splitmix64 over the process and a counter: distinct names to try, not secrets.
        uint64_t x = (static_cast<uint64_t>(::getpid()) << 32) + counter++ * 0x9E3779B97F4A7C15u;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
        x ^= x >> 31;
        std::string name = ".";
        for (; name.size() < length; x /= 36) name += kLetters[x % 36];
        TempPath = folder + name;
        int fd = ::open(TempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The digest line. A name with a backslash or a line break would break the
// line, so it is escaped the way md5sum reads it: the line then starts with "\".
std::string DigestLine(const std::string& Hex, const std::string& Name) {
    if (Name.find_first_of("\\\n\r") == std::string::npos) return Hex + " *" + Name;
    std::string escaped;
    for (char c : Name) {
        if (c == '\\') escaped += "\\\\";
        else if (c == '\n') escaped += "\\n";
        else if (c == '\r') escaped += "\\r";
        else escaped += c;
    }
    return "\\" + Hex + " *" + escaped;
}

} // namespace

std::string ChecksumOutputName(const std::string& Kind, const std::string& RawPath) {
    return ChangeFileExt(ExtractFileName(RawPath), Kind == "DNG" ? ".DNG" : ".TIF");
}

std::string FindOutput(const std::string& Folder, const std::string& Name) {
    std::vector<std::string> names = CaseVariants(Folder, Name);
    if (names.empty()) return {};
    if (names.front() == Name) return JoinPath(Folder, Name);
    return names.size() == 1 ? JoinPath(Folder, names.front()) : std::string();
}

std::vector<std::string> OutputFiles(const std::string& Folder, const std::string& Name) {
    std::vector<std::string> paths;
    for (const std::string& n : CaseVariants(Folder, Name)) paths.push_back(JoinPath(Folder, n));
    return paths;
}

bool HashAll(TDG_hash& Hash, const std::function<int64_t(void* Buffer, int64_t Count)>& Read) {
    std::vector<uint8_t> buffer(1 << 20);
    for (;;) {
        int64_t n = Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (n < 0) return false;
        if (n == 0) return true;
        Hash.Update(buffer.data(), static_cast<uint64_t>(n));
    }
}

bool HashFile(TDG_hash& Hash, const std::string& Path) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Read to the end: no size count that could be too small.
    bool ok = HashAll(Hash, [fd](void* Buffer, int64_t Count) -> int64_t {
        for (;;) {
            ssize_t n = ::read(fd, Buffer, static_cast<size_t>(Count));
            if (n >= 0 || errno != EINTR) return n;
        }
    });
    ::close(fd);
    return ok;
}

std::string GeneratedLine(std::time_t When) {
    std::tm local{};
    ::localtime_r(&When, &local);
    locale_t user = ::newlocale(LC_TIME_MASK, "", nullptr);
    if (user == nullptr) user = ::newlocale(LC_TIME_MASK, "C", nullptr);
    char text[128] = "";
    ::strftime_l(text, sizeof text, "%x %X", &local, user);
    ::freelocale(user);
    return std::string("# Generated ") + text;
}

bool ChecksumText(const std::string& Kind, const std::string& RawPath, const std::string& OutputFolder,
                  std::time_t When, std::string& Text) {
    std::string output = FindOutput(OutputFolder, ChecksumOutputName(Kind, RawPath));
    TDG_md5 md5(nullptr);
    md5.Init();
    if (output.empty() || !HashFile(md5, output)) {
        md5.Wipe();
        return false;
    }
    uint8_t digest[16];
    md5.Final(digest);
    // The digest line names the file as it is on disk, so md5sum finds it.
    Text = "# MD5 checksum created by Tessarine\r\n" + GeneratedLine(When) + "\r\n\r\n" +
           DigestLine(DigestToHex(digest, sizeof digest, true), ExtractFileName(output)) + "\r\n";
    return true;
}

bool check_md5(const std::string& Kind, const std::string& RawPath, const std::string& OutputFolder, std::time_t When) {
    std::string checksumPath = JoinPath(OutputFolder, ChecksumOutputName(Kind, RawPath) + ".md5");
    // Hash first: a checksum file exists only for an output that was read whole.
    std::string text;
    if (!ChecksumText(Kind, RawPath, OutputFolder, When, text)) {
        ::unlink(checksumPath.c_str());
        return false;
    }

    std::string temp;
    int fd = CreateSibling(checksumPath, temp);
    if (fd < 0) throw EInOutError("Cannot create " + checksumPath + ": " + std::strerror(errno));
    {
        TScopeGuard dropOnThrow([&] {
            ::close(fd);
            ::unlink(temp.c_str());
        });
        WriteAllOrRaise(fd, text, checksumPath);
        dropOnThrow.Dismiss();
    }
    if (::close(fd) != 0 || ::rename(temp.c_str(), checksumPath.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw EInOutError("Cannot create " + checksumPath + ": " + std::strerror(err));
    }
    return true;
}

} // namespace tess
