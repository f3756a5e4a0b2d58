#include "tests/support/testsupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace tess::test {

double ThreadNanoseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tess-test-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

ScopedEnvironment::ScopedEnvironment(const std::string& Name, const std::string& Value) : FName(Name) {
    if (const char* old = std::getenv(Name.c_str())) {
        FOld = old;
        FHadOld = true;
    }
    setenv(Name.c_str(), Value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (FHadOld) setenv(FName.c_str(), FOld.c_str(), 1);
    else unsetenv(FName.c_str());
}

SmallDisk::SmallDisk(size_t Pages) {
    std::string options = "size=" + std::to_string(Pages * PageSize()) + ",mode=0755";
    FMounted = ::mount("tmpfs", FDir.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
    if (FMounted) ::umount2(FDir.Path().c_str(), MNT_DETACH);
}

bool SmallDisk::MakeReadOnly() {
    return FMounted && ::mount(nullptr, FDir.Path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

size_t SmallDisk::PageSize() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }

void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + Path);
}

void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes) {
    WriteFile(Path, std::string(Bytes.begin(), Bytes.end()));
}

std::string ReadFile(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + Path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> FolderNames(const std::string& Dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Dir, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

CommandResult RunCommand(const std::string& CommandLine) {
    CommandResult r;
    FILE* p = popen(CommandLine.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Output.append(buf, n);
    int status = pclose(p);
    r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string ShellQuote(const std::string& S) {
    std::string q = "'";
    for (char c : S) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

bool HaveProgram(const std::string& Name) {
    return RunCommand("command -v " + ShellQuote(Name) + " >/dev/null 2>&1").ExitCode == 0;
}

std::vector<uint8_t> PatternBytes(size_t Count, uint32_t Seed) {
    std::vector<uint8_t> v(Count);
    uint32_t x = Seed ? Seed : 1;
    for (auto& b : v) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return v;
}

} // namespace tess::test
