// The file a fuzzing process writes an input to when the component opens that
// kind only by name: one per process (so parallel jobs do not share it), with
// the AVI extension, as movies open only by it; removed when the process ends.

#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tess::fuzz {

// TMPDIR (else /tmp)/<Target>-<process id>.avi; the first call names the
// target and arranges the removal.
inline const std::string& ScratchFile(const char* Target = nullptr) {
    static const std::string path = [Target] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/" + (Target ? Target : "fuzz") + "-" +
               std::to_string(getpid()) + ".avi";
    }();
    // Arranged once the name stands, so the removal runs before the name goes.
    static const bool removal = std::atexit([] { std::remove(ScratchFile().c_str()); }) == 0;
    (void)removal;
    return path;
}

// The input written whole to the scratch file; false when it could not be.
inline bool WriteScratchFile(const uint8_t* Data, size_t Size) {
    FILE* f = std::fopen(ScratchFile().c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(Data, 1, Size, f) == Size;
    return std::fclose(f) == 0 && written;
}

} // namespace tess::fuzz
