#pragma once
// One running instance per program file. The first start registers itself in
// a shared block named from the program's path and listens on a local channel;
// a later start asks it through the channel to restore and raise its main
// window, then ends. A crashed first instance never locks out the next start.

#include <functional>
#include <memory>
#include <string>

namespace tess {

class TInstanceGuard {
public:
    // ProgramPath: the running program file's full path.
    explicit TInstanceGuard(std::string ProgramPath);
    // Lowers the count when this instance registered, and lets go of the block.
    ~TInstanceGuard();
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // True when this instance must end: MaxInstances already run, and the
    // last registered one was asked to come to the front.
    bool CheckPreviousInstance(int MaxInstances = 1);

    // Called on the window thread (through the message loop) when a later start
    // asks this instance to come to the front. Set it once the loop exists.
    std::function<void()> OnActivateRequest;

private:
    struct TState;
    std::string FProgramPath;
    std::unique_ptr<TState> FState;
};

} // namespace tess
