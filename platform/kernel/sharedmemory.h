#pragma once
// Named shared memory blocks and named mutexes between processes.
//
// Every process that holds a block keeps a shared lock on it; a block that
// nobody holds any more (its last holder crashed) is found stale by the next
// creator and handed out as new, zero-filled, so a crash never locks out later
// starts. The last holder to close a block removes its name.
//
// A block is a file mapped by its holders. It lives in the first folder of
// SharedObjectFolders that works for this user: /dev/shm, then a folder of the
// user's own under $XDG_RUNTIME_DIR, then one in the program's configuration
// folder (containers and sandboxes often mount /dev/shm read-only). Every
// start of the user tries them in the same order, so all meet in one place.
//
// A block's file is made whole under a name of its own and only then put in
// place, never over an existing file. It starts with a header that names the
// file's own device and inode, so that a file at the block's name is taken
// (joined, reused after a crash, removed by its last holder) only when it
// proves to be one the program made there: a plain file of this user with no
// other link, reached without a symbolic link, private (0600), with that
// header. Any other file is left exactly as it is, and the folder is passed by.

#include <cstddef>
#include <string>
#include <vector>

namespace tess {

// The object name for a caller's name: "/" + Name when that is a valid name,
// else a fixed-length name derived from a hash of Name (names may hold "/" or
// be longer than the system allows). The file of the block is this name
// without its "/".
std::string SharedObjectName(const std::string& Name);

// Where named blocks may live, in the order they are tried. The first is the
// system's shared memory folder (the variable TESS_SHM_DIR names another, for
// tests); the others are folders of the user's own, made when missing.
struct TSharedObjectFolder {
    std::string Path;
    bool Private = false;     // must be the user's own and closed to others
    bool MakeParents = false; // missing parent folders are made too
};
std::vector<TSharedObjectFolder> SharedObjectFolders();

// Where a block's data starts in its file: after the header, on a boundary
// that any page size divides.
inline constexpr size_t kSharedBlockDataOffset = 65536;

class TSharedMemoryBlock {
public:
    TSharedMemoryBlock() = default;
    ~TSharedMemoryBlock();
    TSharedMemoryBlock(const TSharedMemoryBlock&) = delete;
    TSharedMemoryBlock& operator=(const TSharedMemoryBlock&) = delete;

    // Creates the block or joins an existing live one, and maps Size bytes of it.
    // AlreadyExisted tells whether a live holder had it first; a new block is
    // zero-filled. Raises EOSError, naming each folder and why it failed, when
    // the block cannot be had anywhere.
    void Create(const std::string& Name, size_t Size, bool& AlreadyExisted);
    // Joins an existing live block; false (and nothing held) when there is none
    // or it cannot be opened. Size is what to map.
    bool Open(const std::string& Name, size_t Size);
    // Lets go of the block; the last holder removes the name.
    void Close();

    bool IsOpen() const { return FHandle >= 0; }
    void* Data() const { return FData; }
    size_t Size() const { return FSize; }
    // The block's file, folder included; empty while closed.
    const std::string& Path() const { return FPath; }
    // The open object, for locks of the holder's own (the named mutex).
    int Handle() const { return FHandle; }

private:
    // Opens the name in the open folder FFolder (making it when asked and
    // missing) and joins it as a holder under the creation lock. Returns 1
    // joined live, 0 joined fresh, -1 nothing there or, with Why said, unusable.
    int Join(const std::string& File, size_t Size, bool Create, std::string& Why);
    // Makes a block file whole under a passing name and puts it in place as
    // File unless something is there already. 1 made (FHandle holds it), 0
    // the name was taken meanwhile, -1 with Why when it cannot be made here.
    int Make(const std::string& File, size_t Size, std::string& Why);
    bool Map(size_t Size, std::string& Why);
    void Unmap();

    int FFolder = -1; // the folder the block lives in
    int FHandle = -1;
    void* FData = nullptr;
    size_t FSize = 0;
    std::string FFile; // the block's name in its folder
    std::string FPath;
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
