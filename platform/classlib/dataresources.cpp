// The table of raw data resources.

#include "platform/classlib/dataresources.h"

#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <map>
#include <mutex>

namespace tess {
namespace {

struct TDataTable {
    std::mutex Lock;
    std::map<std::string, std::vector<uint8_t>> Blocks; // keyed upper-cased
};

TDataTable& Table() {
    static TDataTable t;
    return t;
}

} // namespace

void RegisterDataResource(const std::string& Name, std::vector<uint8_t> Bytes) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    t.Blocks[UpperCase(Name)] = std::move(Bytes);
}

void UnregisterDataResource(const std::string& Name) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    t.Blocks.erase(UpperCase(Name));
}

bool FindDataResource(HINSTANCE, const std::string& Name) {
    auto& t = Table();
    std::lock_guard<std::mutex> g(t.Lock);
    return t.Blocks.count(UpperCase(Name)) != 0;
}

bool LoadDataResource(HINSTANCE, const std::string& Name, TStream* Stream) {
    if (!Stream) return false;
    std::vector<uint8_t> copy;
    {
        auto& t = Table();
        std::lock_guard<std::mutex> g(t.Lock);
        auto it = t.Blocks.find(UpperCase(Name));
        if (it == t.Blocks.end()) return false;
        copy = it->second;
    }
    if (!copy.empty()) Stream->Write(copy.data(), int64_t(copy.size()));
    return true;
}

} // namespace tess
