#pragma once
// What a conversion run needs of the system to start a converter and wait for
// it while the message loop stays live; tests put stand-ins behind this seam.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {

// The message loop as a waiting run sees it.
struct TMessagePump {
    // Descriptors that become readable when messages arrive (the display
    // connection, the loop's wake-up pipe); may be empty.
    std::function<std::vector<int>()> Descriptors;
    // Processes every pending message. Called before each wait and whenever a
    // descriptor became readable or the time-out passed.
    std::function<void()> ProcessMessages;
    // Milliseconds until the loop's next timer is due, 0 when messages are
    // already queued, -1 for none.
    std::function<int()> TimeoutMs;
    // True once the user asked to stop the step now; asked after each round of
    // messages, since the answer comes from one of them.
    std::function<bool()> StopRequested;
};

struct TProcessResult {
    bool Started = false;
    std::string Error;    // why the start failed
    int ExitCode = -1;    // the exit status; 128 + signal number when a signal ended it
    bool Stopped = false; // ended by a stop the user asked for
};

class TProcessRunner {
public:
    virtual ~TProcessRunner() = default;
    // Starts Argv (no shell in between) with the creation flags, and when Wait is
    // set blocks until it ends, servicing Pump meanwhile; no busy loop. When the
    // pump asks for a stop, the process and everything it started are ended.
    virtual TProcessResult Run(const std::vector<std::string>& Argv, uint32_t CreationFlags, bool Wait,
                               const TMessagePump* Pump) = 0;
};

// The system's processes, output on /dev/null with CREATE_NO_WINDOW. Each runs
// in a process group of its own whatever the flags say, and a waited run leaves
// nothing behind: when the program started ends (a killed shell included), its
// group ends with it, and while it runs a watch process ends the group should
// this program die or exit first.
std::unique_ptr<TProcessRunner> NewPosixProcessRunner();

} // namespace tess
