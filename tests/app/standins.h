#pragma once
// Stand-in converters for the conversion tests: sh scripts that record their
// arguments and write a known output, steered by files in their own folder
// ("gate" a pipe to wait at, see TGate; "fail" holds an exit status, "sleep"
// seconds to wait, "nooutput" suppresses the output, "empty" makes it an empty
// file, "blocksum" names a file to write beside it, "killhalf" makes the converter write half its output and then
// kill itself, for every file when empty, else for the RAW file it names, or
// with "hanghalf" wait to be ended instead; "slowcopy" makes the script's
// copy (the cat of PathWithSlowCopy) give the first half of the TIFF
// converter's file and then wait to be ended (its process number in
// "writer"); each call leaves its process number in "pid"). The TIFF
// converter also steers by: "written", a pipe it tells once its file (or its
// first piece) is there, and "pause", a gate (TGate) it waits at then;
// "twopiece" writes its file in two pieces, opened by name for each;
// "linkraw" makes its file another name of the RAW file, and "symlink" a
// symbolic link to the path that file holds.

#include "platform/kernel/process.h"
#include "tests/support/testsupport.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace tess::test {

// Records every call as its arguments, each ended by NUL, and a final newline.
inline constexpr const char* kRecordArgs = R"SH(dir=$(dirname "$0")
printf '%s\0' "$@" >> "$dir/calls.log"
printf '\n' >> "$dir/calls.log"
echo $$ > "$dir/pid"
if [ -p "$dir/gate" ]; then read go < "$dir/gate"; fi
if [ -e "$dir/sleep" ]; then sleep "$(cat "$dir/sleep")"; fi
if [ -e "$dir/fail" ]; then exit "$(cat "$dir/fail")"; fi
# write_output FILE TEXT, for the RAW file named in $name.
write_output() {
  if [ -e "$dir/nooutput" ]; then return; fi
  if [ -e "$dir/blocksum" ]; then : > "$(cat "$dir/blocksum")"; fi
  if [ -e "$dir/empty" ]; then : > "$1"; return; fi
  if [ -e "$dir/killhalf" ] && { [ ! -s "$dir/killhalf" ] || [ "$(cat "$dir/killhalf")" = "$name" ]; }; then
    printf '%s' "$2" | head -c $((${#2} / 2)) > "$1"
    # "hanghalf": the half stays while the converter waits to be ended.
    if [ -e "$dir/hanghalf" ]; then sleep 1000; fi
    kill -9 $$
  fi
  printf '%s' "$2" > "$1"
}
)SH";

// Writes "TIFF of NAME" beside the RAW file (its last argument, named as
// the converter is given it) as NAME.tiff.
inline void WriteDcrawStandIn(const std::string& Path) {
    WriteFile(Path, std::string("#!/bin/sh\n") + kRecordArgs + R"SH(for raw in "$@"; do :; done
name=${raw##*/}
out=${raw%.*}.tiff
# written, then pause: the test acts while the file is there and the converter still runs.
there() {
  if [ -p "$dir/written" ]; then echo > "$dir/written"; fi
  if [ -p "$dir/pause" ]; then read go < "$dir/pause"; fi
}
if [ -e "$dir/linkraw" ]; then ln -- "$raw" "$out"; there; exit 0; fi
if [ -e "$dir/symlink" ]; then ln -s -- "$(cat "$dir/symlink")" "$out"; there; exit 0; fi
if [ -e "$dir/twopiece" ]; then
  printf '%s' "TIFF of $name, first piece" > "$out"
  there
  printf '%s' ", second piece" >> "$out"
  exit 0
fi
write_output "$out" "TIFF of $name"
there
)SH");
    ::chmod(Path.c_str(), 0755);
}

// A folder whose "cat" copies the TIFF converter's file as the script asks,
// but for "slowcopy" in Steering: then it gives the first half and waits to
// be ended. Put it first on PATH.
inline std::string PathWithSlowCopy(const std::string& Folder, const std::string& Steering) {
    ::mkdir(Folder.c_str(), 0700);
    WriteFile(Folder + "/cat", "#!/bin/sh\nsteer=" + ShellQuote(Steering) + R"SH(
if [ ! -e "$steer/slowcopy" ]; then exec /bin/cat "$@"; fi
for f in "$@"; do :; done
text=$(/bin/cat -- "$f")
echo $$ > "$steer/writer"
printf '%s' "first half of $text"
exec sleep 1000
)SH");
    ::chmod((Folder + "/cat").c_str(), 0755);
    return Folder;
}

// Writes "DNG of NAME" as NAME.DNG into the folder after -d.
inline void WriteDNGStandIn(const std::string& Path) {
    WriteFile(Path, std::string("#!/bin/sh\n") + kRecordArgs + R"SH(out=
while [ $# -gt 1 ]; do
  if [ "$1" = -d ]; then out=$2; fi
  shift
done
raw=$1
name=${raw##*/}
write_output "$out/${name%.*}.DNG" "DNG of $name"
)SH");
    ::chmod(Path.c_str(), 0755);
}

// The TIFF converter of WriteDcrawStandIn: it, as every stand-in, waits at
// the gate in its folder (TGate) once it has recorded its call.
inline void WriteGatedDcrawStandIn(const std::string& Path) { WriteDcrawStandIn(Path); }

// The gate a stand-in waits at, in folder Dir: each Open lets one call
// through, one that waits already or one still to come. Whatever waits goes
// on when the gate goes.
class TGate {
public:
    explicit TGate(const std::string& Dir, const std::string& Name = "gate") : FPath(Dir + "/" + Name) {
        ::mkfifo(FPath.c_str(), 0600);
        // Holding both ends, so that neither a call nor the test ever waits to open it.
        FFd = ::open(FPath.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~TGate() {
        ::unlink(FPath.c_str());
        Open(64);
        ::close(FFd);
    }
    TGate(const TGate&) = delete;
    TGate& operator=(const TGate&) = delete;
    bool Ready() const { return FFd >= 0; }
    void Open(int Calls = 1) {
        for (int i = 0; i < Calls; ++i) (void)!::write(FFd, "\n", 1);
    }

private:
    std::string FPath;
    int FFd = -1;
};

// The recorded calls, each as its argument vector.
inline std::vector<std::vector<std::string>> ReadCalls(const std::string& Log) {
    std::vector<std::vector<std::string>> calls;
    std::string text;
    try {
        text = ReadFile(Log);
    } catch (...) {
        return calls;
    }
    std::vector<std::string> args;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            calls.push_back(args);
            args.clear();
            ++i;
            continue;
        }
        size_t end = text.find('\0', i);
        if (end == std::string::npos) break;
        args.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return calls;
}

// Gone, or a zombie that only waits to be collected.
inline bool Ended(int Pid) {
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string pid, name, state;
    if (!(stat >> pid >> name >> state)) return true;
    return state == "Z" || state == "X";
}

// Waits for an event another process brings about; false after a generous bound.
template <class F>
bool WaitUntil(F Done) {
    for (int i = 0; i < 3000; ++i) {
        if (Done()) return true;
        usleep(10000);
    }
    return Done();
}

// Starts this test program again for the one test Filter names, with the
// variable Name set to Value: the program that a test kills.
inline std::unique_ptr<TProcess> StartThisTest(const std::string& Filter, const std::string& Name,
                                               const std::string& Value) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return nullptr;
    ScopedEnvironment variable(Name, Value);
    return TProcess::Start(
        TProcessStartInfo({std::string(self, size_t(n)), "--gtest_filter=" + Filter}, CREATE_NO_WINDOW));
}

// The step record as the tests write and read it, apart from the program:
// fields each ended by NUL.
inline const std::string kRecordV3 = "tessarine step record 3";

inline std::string Fields(std::initializer_list<std::string> F) {
    std::string s;
    for (const std::string& f : F) {
        s += f;
        s += '\0';
    }
    return s;
}

inline long long NowNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// A file's identity as a record holds it: device, inode, size, modification time.
inline std::string IdentityFields(const std::string& Path) {
    struct stat st {};
    if (lstat(Path.c_str(), &st) != 0) return Fields({"0", "0", "0", "0"});
    return Fields({std::to_string(static_cast<long long>(st.st_dev)), std::to_string(st.st_ino),
                   std::to_string(st.st_size),
                   std::to_string(st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec)});
}

// What a refresh records of a file at a name the step's programs write:
// device, inode and birth time (0 where the file system keeps none).
inline std::string SeenFields(const std::string& Path) {
    struct statx sx {};
    if (statx(AT_FDCWD, Path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return {};
    long long birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec * 1'000'000'000LL + sx.stx_btime.tv_nsec : 0;
    return Fields({std::to_string(static_cast<long long>(makedev(sx.stx_dev_major, sx.stx_dev_minor))),
                   std::to_string(sx.stx_ino), std::to_string(birth)});
}

inline long long ModifiedNs(const std::string& Path) {
    struct stat st {};
    if (lstat(Path.c_str(), &st) != 0) return 0;
    return st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

// Sets a file's modification time: the passage of time, faked.
inline bool SetModifiedNs(const std::string& Path, long long Ns) {
    timespec t[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(Ns / 1'000'000'000LL), Ns % 1'000'000'000LL}};
    return utimensat(AT_FDCWD, Path.c_str(), t, AT_SYMLINK_NOFOLLOW) == 0;
}

// The number after the field Name in a record's bytes; 0 when there is none.
inline long long RecordNumber(const std::string& Bytes, const std::string& Name) {
    size_t at = Bytes.find(Fields({Name}));
    return at == std::string::npos ? 0 : std::atoll(Bytes.c_str() + at + Name.size() + 1);
}

// A record's bytes with its step begun and last refreshed Ns earlier: what
// happened since seems Ns later, the passage of time faked.
inline std::string AgedRecord(std::string Bytes, long long Ns) {
    for (const char* name : {"started", "refreshed"}) {
        const std::string field = Fields({name});
        const size_t at = Bytes.find(field);
        if (at == std::string::npos) continue;
        const size_t begin = at + field.size(), end = Bytes.find('\0', begin);
        if (end == std::string::npos) continue;
        Bytes.replace(begin, end - begin, std::to_string(std::atoll(Bytes.c_str() + begin) - Ns));
    }
    return Bytes;
}

// The step's programs may write for up to 1.5 s after the record's last refresh.
inline constexpr long long kLeaseNs = 1'500'000'000LL;

// When the file at Path last changed in any way; 0 when there is none.
inline long long ChangedNs(const std::string& Path) {
    struct stat st {};
    if (lstat(Path.c_str(), &st) != 0) return 0;
    return st.st_ctim.tv_sec * 1'000'000'000LL + st.st_ctim.tv_nsec;
}

// Ages the record at RecordPath so that the last moment its step's programs
// may write is the last change of the file at Last, and returns once the file
// system's clock, which moves in ticks, has passed it (a probe in Last's
// folder tells): whatever changes from then on is not the programs'.
inline void EndTheStepsWritesWith(const std::string& RecordPath, const std::string& Last) {
    const std::string record = ReadFile(RecordPath);
    const long long last = ChangedNs(Last);
    WriteFile(RecordPath, AgedRecord(record, RecordNumber(record, "refreshed") + kLeaseNs - last));
    const std::string probe = Last.substr(0, Last.rfind('/')) + "/.clock-probe";
    while (WriteFile(probe, ""), ChangedNs(probe) <= last) usleep(1000);
    ::unlink(probe.c_str());
}

// The program file Built and its plug-in copied into the program folder Dir,
// with the stand-in converters beside them; false when the copy fails.
inline bool InstallProgram(const std::string& Built, const std::string& Dir) {
    std::string builtDir = Built.substr(0, Built.rfind('/'));
    if (RunCommand("cp " + ShellQuote(Built) + " " + ShellQuote(builtDir + "/dcrawlib.so") + " " + ShellQuote(Dir))
            .ExitCode != 0)
        return false;
    WriteDcrawStandIn(Dir + "/dcraw");
    WriteDNGStandIn(Dir + "/converter");
    return true;
}

} // namespace tess::test
