#include "app/processrunner.h"

#include "platform/kernel/process.h"

#include <csignal>
#include <string>
#include <vector>

namespace tess {

namespace {

// Ends the step's group when this program goes away first: the parent-death
// signal reaches the watch even when this program is killed outright. It sleeps
// in a child so that the signal's trap runs at once.
constexpr const char* kWatchScript = "trap 'kill -KILL -- \"-$1\" 2>/dev/null; kill \"$s\" 2>/dev/null; exit 0' TERM\n"
                                     "sleep 2147483647 & s=$!\n"
                                     "wait \"$s\"\n";

std::unique_ptr<TProcess> StartWatch(int Group) {
    return TProcess::Start(TProcessStartInfo({"setpriv", "--pdeathsig", "TERM", "/bin/sh", "-c", kWatchScript,
                                              "tessarine-step-watch", std::to_string(Group)},
                                             CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW));
}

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
        auto watch = StartWatch(group); // none without setpriv: the group still ends below
        r.ExitCode = WaitServicing(*process, Pump);
        // The watch goes first, and without its trap; then whatever the script
        // left running, such as a converter whose shell was killed.
        if (watch) {
            watch->Kill(SIGKILL);
            watch->Wait();
        }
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
