#include "imaging/io/ioentries.h"

#include <map>

namespace tess {

bool (*RDSaveEXIFToStandardBufferHook)(TIOParamsVals& Params, std::vector<uint8_t>& Buffer, bool WithHeader) = nullptr;

namespace {

std::map<int32_t, TRDIOEntry>& Entries() {
    static std::map<int32_t, TRDIOEntry> entries;
    return entries;
}

} // namespace

void RDIORegisterEntry(int32_t FileType, TRDIOEntry Entry) { Entries()[FileType] = std::move(Entry); }
void RDIOUnregisterEntry(int32_t FileType) { Entries().erase(FileType); }

const TRDIOEntry* RDIOFindEntry(int32_t FileType) {
    auto it = Entries().find(FileType);
    return it == Entries().end() ? nullptr : &it->second;
}

} // namespace tess
