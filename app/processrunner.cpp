#include "app/processrunner.h"

#include "platform/kernel/process.h"

#include <vector>

namespace tess {

namespace {

class TSystemProcessRunner final : public TProcessRunner {
public:
    TProcessResult Run(const std::vector<std::string>& Argv, uint32_t CreationFlags, bool Wait,
                       const TMessagePump* Pump) override {
        TProcessResult r;
        if (Argv.empty()) {
            r.Error = "no program";
            return r;
        }
        auto process = TProcess::Start(TProcessStartInfo(Argv, CreationFlags), &r.Error);
        if (!process) return r;
        r.Started = true;
        if (Wait) r.ExitCode = WaitServicing(*process, Pump);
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
