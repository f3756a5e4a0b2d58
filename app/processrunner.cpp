#include "app/processrunner.h"

#include "platform/kernel/process.h"

#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tess {

namespace {

// Ends the step's group once this program is gone: it reads a pipe whose only
// writer is this program, and the kernel closes that writer when the program
// dies or exits, however it ends. The pipe is the watch's standard input from
// the moment it starts, so a program killed right after starting a step still
// takes the step along.
constexpr const char* kWatchScript = "read -r _\n"
                                     "kill -9 \"-$1\" 2>/dev/null\n";

// A watch on the step's group, stopped (without its kill) when the step ends.
class TGroupWatch {
public:
    explicit TGroupWatch(int Group) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        TProcessStartInfo info({"/bin/sh", "-c", kWatchScript, "tessarine-step-watch", std::to_string(Group)},
                               CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW);
        info.InputDescriptor = ends[0];
        FWatch = TProcess::Start(info);
        close(ends[0]);
        FWriter = ends[1];
    }
    ~TGroupWatch() {
        if (FWatch) {
            FWatch->Kill(SIGKILL);
            FWatch->Wait();
        }
        if (FWriter >= 0) close(FWriter);
    }
    TGroupWatch(const TGroupWatch&) = delete;
    TGroupWatch& operator=(const TGroupWatch&) = delete;

private:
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
            r.ExitCode = WaitServicing(*process, group, Pump, r.Stopped);
        }
        // Whatever the script left running, such as a converter whose shell was killed.
        KillProcessGroup(group, SIGKILL);
        return r;
    }

private:
    // Blocks on the process and the loop's descriptors together; the loop runs
    // whenever one of its descriptors wakes or its next timer is due.
    static int WaitServicing(TProcess& Process, int Group, const TMessagePump* Pump, bool& Stopped) {
        if (Pump == nullptr || !Pump->ProcessMessages) return Process.Wait();
        for (;;) {
            Pump->ProcessMessages();
            if (Pump->StopRequested && Pump->StopRequested()) {
                // One that ended while the user was asked has not been stopped.
                if (WaitForProcessOrDescriptors(Process, {}, 0) == TWaitOutcome::ProcessEnded) break;
                // A converter that hangs may ignore anything gentler.
                KillProcessGroup(Group, SIGKILL);
                Stopped = true;
                break;
            }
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
