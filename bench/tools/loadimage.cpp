// Loads one picture through the input/output component in a fresh process and
// exits: the cold load the benchmarks time beside command-line decoders and
// whose peak memory they read. "loadimage [--peak FILE] [PICTURE]": without a
// picture it only starts the library, for the memory baseline; --peak writes
// the process's own peak resident memory (the status line "VmHWM", which the
// parent cannot take from the wait status of a vfork-started child) and the
// memory held in huge pages to FILE. Exit status 0 when the picture loaded, 1 when it did not.

#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/sysutils.h"

#include <fstream>
#include <string>

int main(int argc, char** argv) {
    using namespace tess;
    std::string peak, picture;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--peak" && i + 1 < argc) peak = argv[++i];
        else picture = argv[i];
    }
    // Peak resident memory, and how much of the present one sits in huge pages.
    auto report = [&] {
        if (peak.empty()) return;
        std::ofstream out(peak);
        for (const char* file : {"/proc/self/status", "/proc/self/smaps_rollup"}) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);)
                if (line.rfind("VmHWM:", 0) == 0 || line.rfind("AnonHugePages:", 0) == 0) out << line << '\n';
        }
    };
    RDInitialize();
    bool loaded = true;
    if (picture.empty()) report();
    else {
        TRododUzIO io(nullptr);
        io.LoadFromFile(UTF8Decode(picture));
        loaded = !io.Aborting && !io.GetRDBitmap()->IsEmpty();
        report();
    }
    return loaded ? 0 : 1;
}
