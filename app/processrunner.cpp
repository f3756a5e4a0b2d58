#include "app/processrunner.h"

#include "platform/kernel/process.h"
#include "platform/kernel/tempfiles.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// Ends the step's group once this program is gone: it waits to read from a
// fifo whose only writer is this program, and the kernel closes that writer
// when the program dies or exits, however it ends. It removes the fifo and its
// folder as soon as it holds it open.
constexpr const char* kWatchScript = "exec 3<\"$2\"; rm -f \"$2\"; rmdir \"${2%/*}\"\n"
                                     "read -r _ <&3\n"
                                     "kill -9 \"-$1\" 2>/dev/null\n";

// A watch on the step's group, stopped (without its kill) when the step ends.
class TGroupWatch {
public:
    explicit TGroupWatch(int Group) {
        try {
            FFolder = CreatePrivateTempDir("tessarine-step-");
        } catch (const std::exception&) {
            return;
        }
        const std::string fifo = FFolder + "/watch";
        if (mkfifo(fifo.c_str(), 0600) != 0) return;
        // Read and write: opening does not wait for the reader, and the watch sees
        // the end only when this descriptor goes.
        FWriter = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        if (FWriter < 0) return;
        FWatch = TProcess::Start(
            TProcessStartInfo({"/bin/sh", "-c", kWatchScript, "tessarine-step-watch", std::to_string(Group), fifo},
                              CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW));
    }
    ~TGroupWatch() {
        if (FWatch) {
            FWatch->Kill(SIGKILL);
            FWatch->Wait();
        }
        if (FWriter >= 0) close(FWriter);
        if (!FFolder.empty()) RemoveTempDir(FFolder); // gone already once the watch held the fifo
    }
    TGroupWatch(const TGroupWatch&) = delete;
    TGroupWatch& operator=(const TGroupWatch&) = delete;

private:
    std::string FFolder;
    int FWriter = -1;
    std::unique_ptr<TProcess> FWatch;
};

class TSystemProcessRunner final : public TProcessRunner {
public:
    TProcessResult Run(const std::vector<std::string>& Argv, uint32_t CreationFlags, bool Wait,
                       const TMessagePump* Pump) override {
        TProcessResult r;
        if (Argv.empty()) {
            r.Error = "no program";
            return r;
        }
        // A group of its own, so that ending it reaches whatever the script started.
        auto process = TProcess::Start(TProcessStartInfo(Argv, CreationFlags | CREATE_NEW_PROCESS_GROUP), &r.Error);
        if (!process) return r;
        r.Started = true;
        if (!Wait) return r;
        const int group = process->Pid();
        {
            TGroupWatch watch(group);
            r.ExitCode = WaitServicing(*process, Pump);
        }
        // Whatever the script left running, such as a converter whose shell was killed.
        KillProcessGroup(group, SIGKILL);
        return r;
    }

private:
    // Blocks on the process and the loop's descriptors together; the loop runs
    // whenever one of its descriptors wakes or its next timer is due.
    static int WaitServicing(TProcess& Process, const TMessagePump* Pump) {
        if (Pump == nullptr || !Pump->ProcessMessages) return Process.Wait();
        for (;;) {
            Pump->ProcessMessages();
            std::vector<int> fds;
            if (Pump->Descriptors) fds = Pump->Descriptors();
            int timeout = Pump->TimeoutMs ? Pump->TimeoutMs() : -1;
            if (WaitForProcessOrDescriptors(Process, fds, timeout) == TWaitOutcome::ProcessEnded) break;
        }
        return Process.Wait();
    }
};

} // namespace

std::unique_ptr<TProcessRunner> NewPosixProcessRunner() { return std::make_unique<TSystemProcessRunner>(); }

} // namespace tess
