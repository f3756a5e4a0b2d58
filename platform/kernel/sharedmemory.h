#pragma once
// Named shared memory blocks and named mutexes between processes.
//
// Every process that holds a block keeps a shared lock on it; a block that
// nobody holds any more (its last holder crashed) is found stale by the next
// creator and handed out as new, zero-filled, so a crash never locks out later
// starts. The last holder to close a block removes its name.

#include <cstddef>
#include <string>

namespace tess {

// The object name under /dev/shm for a caller's name: "/" + Name when that is a
// valid name, else a fixed-length name derived from a hash of Name (names may
// hold "/" or be longer than the system allows).
std::string SharedObjectName(const std::string& Name);

class TSharedMemoryBlock {
public:
    TSharedMemoryBlock() = default;
    ~TSharedMemoryBlock();
    TSharedMemoryBlock(const TSharedMemoryBlock&) = delete;
    TSharedMemoryBlock& operator=(const TSharedMemoryBlock&) = delete;

    // Creates the block or joins an existing live one, and maps Size bytes of it.
    // AlreadyExisted tells whether a live holder had it first; a new block is
    // zero-filled. Raises EOSError when the block cannot be had.
    void Create(const std::string& Name, size_t Size, bool& AlreadyExisted);
    // Joins an existing live block; false (and nothing held) when there is none
    // or it cannot be opened. Size is what to map.
    bool Open(const std::string& Name, size_t Size);
    // Lets go of the block; the last holder removes the name.
    void Close();

    bool IsOpen() const { return FHandle >= 0; }
    void* Data() const { return FData; }
    size_t Size() const { return FSize; }
    const std::string& Name() const { return FName; }
    // The open object, for locks of the holder's own (the named mutex).
    int Handle() const { return FHandle; }

private:
    // Opens the name (creating it when asked) and joins it as a holder under the
    // creation lock. Returns 1 joined live, 0 joined fresh, -1 nothing there.
    int Join(const std::string& Name, size_t Size, bool Create);
    void Unmap();

    int FHandle = -1;
    void* FData = nullptr;
    size_t FSize = 0;
    std::string FName; // the object name
};

// A mutex known by name to every process of the user. Ownership is released
// when the holder's handle closes or its process ends, crashed or not.
class TNamedMutex {
public:
    TNamedMutex() = default;
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // Creates or opens the mutex; AlreadyExisted when another holder had it open.
    // With InitialOwner the caller also acquires it (waiting if needed). Raises
    // EOSError on failure.
    void Create(const std::string& Name, bool InitialOwner, bool& AlreadyExisted);
    // Acquires; the owning handle may acquire again (counted).
    void Acquire();
    // Acquires when free; never waits.
    bool TryAcquire();
    void Release();
    void Close();
    bool IsOpen() const { return FBlock.IsOpen(); }

private:
    TSharedMemoryBlock FBlock;
    int FOwnCount = 0;
};

} // namespace tess
