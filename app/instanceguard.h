#pragma once
// One running instance per program file. The first start registers itself in
// a shared block named from the program's path and listens on a local channel;
// a later start asks it through the channel to restore and raise its main
// window, then ends. A crashed first instance never locks out the next start.
//
// The block (TInstanceBlock) is shared by every start of one program file by
// one user. The registered instance listens on an abstract local socket named
// from the block and its process id; a start that finds the count full asks
// the last registered instance through that socket, and when nobody listens
// there (the instance died without lowering the count) it takes over the
// instance's place instead. Only a registered instance ever lowers the count.
// The block is read and written under a named lock, so two starts at once
// cannot both take the last place. The block and its lock live where
// TSharedMemoryBlock finds a place for them (/dev/shm, else a private folder
// of the user's). Failing to get the block anywhere or to listen raises
// EOSError; the end of the guard never raises.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tess {

// The shared block's 8 bytes.
struct TInstanceBlock {
    int32_t Pid;   // the instance that registered last; its channel is named from it
    int32_t Count; // registered instances
};
static_assert(sizeof(TInstanceBlock) == 8);

// The name the block of a program file is known by for the running user
// (TSharedMemoryBlock hashes it into an object name).
std::string InstanceBlockName(const std::string& ProgramPath);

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

    // Whether this instance holds a place in the count.
    bool Registered() const;

    // Called on the window thread (through the message loop) when a later start
    // asks this instance to come to the front. Set it once the loop exists.
    std::function<void()> OnActivateRequest;

private:
    struct TState;
    void Listen();
    void Accept();
    std::string FProgramPath;
    std::unique_ptr<TState> FState;
};

} // namespace tess
