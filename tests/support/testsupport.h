#pragma once
// Helpers shared by the test suites.

#include <cstdint>
#include <string>
#include <vector>

namespace tess::test {

// Whether the build runs under AddressSanitizer, and whether it is optimised
// without it: bounds of time and memory hold in an optimised build only.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif
#ifdef NDEBUG
inline constexpr bool kOptimised = !kSanitized;
#else
inline constexpr bool kOptimised = false;
#endif

// The slowest machine the suite is meant to pass on, against this one: a
// processor time measured alone (not beside a reference in the same run) may
// read up to this many times what it reads here.
inline constexpr double kSlowerMachine = 2.2;

// Points points scattered over a Side x Side square, the same each run, as
// Point{x, y}: as one closed polygon, its edges cross each other everywhere,
// and each row crosses a third of them.
template <class Point>
std::vector<Point> ScatteredPoints(int Points, int Side) {
    std::vector<Point> p;
    uint32_t r = 12345;
    auto next = [&] {
        r = r * 1664525u + 1013904223u;
        return int((r >> 8) % uint32_t(Side));
    };
    for (int i = 0; i < Points; ++i) {
        const int x = next();
        p.push_back({x, next()});
    }
    return p;
}

// Plain ASCII text (a test's paths) as the library's wide strings.
inline std::wstring Wide(const std::string& Ascii) { return std::wstring(Ascii.begin(), Ascii.end()); }

// This thread's processor time: what a busy machine's other work slows least.
double ThreadNanoseconds();
inline double ThreadSeconds() { return ThreadNanoseconds() * 1e-9; }

// A private temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& Name) const { return FPath + "/" + Name; }

private:
    std::string FPath;
};

// Sets an environment variable for the object's life, then puts back what was
// there before (or nothing).
class ScopedEnvironment {
public:
    ScopedEnvironment(const std::string& Name, const std::string& Value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string FName, FOld;
    bool FHadOld = false;
};

// Sets a variable (a library switch, say) for the object's life, then puts
// back the value it had.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& Variable, T Value) : FVariable(Variable), FOld(Variable) { FVariable = Value; }
    ~ScopedValue() { FVariable = FOld; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& FVariable;
    T FOld;
};

// A tmpfs of a few pages on a private folder, for tests of a full disk; it needs
// the right to mount (root), so a test skips when Mounted() is false. Unmounted
// and removed when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(size_t Pages);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    // Mounts it again read-only; false when the system refuses.
    bool MakeReadOnly();
    static size_t PageSize();
    const std::string& Path() const { return FDir.Path(); }
    std::string operator/(const std::string& Name) const { return FDir / Name; }

private:
    TempDir FDir;
    bool FMounted = false;
};

void WriteFile(const std::string& Path, const std::string& Bytes);
void WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes);
std::string ReadFile(const std::string& Path);
// The names in a folder (without "." and ".."), in no particular order.
std::vector<std::string> FolderNames(const std::string& Dir);

struct CommandResult {
    int ExitCode = -1;
    std::string Output; // standard output
};
// Runs a command line through /bin/sh; names in it must be quoted with ShellQuote.
CommandResult RunCommand(const std::string& CommandLine);
std::string ShellQuote(const std::string& S);
// True when a program of that name is on the PATH.
bool HaveProgram(const std::string& Name);

// Deterministic pseudo-random bytes.
std::vector<uint8_t> PatternBytes(size_t Count, uint32_t Seed = 1);

} // namespace tess::test
