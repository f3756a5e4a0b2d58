#include "imaging/core/xmp.h"

#include "imaging/core/loadmeter.h"

#include <cstring>

namespace tess {

const uint8_t* RDFindXMPPacket(const void* Data, int Length) {
    if (!Data || Length < 30) return nullptr;
    const auto* P = static_cast<const uint8_t*>(Data);
    if (std::memcmp(P, RDXMPMarkerId, 24) != 0) return nullptr;
    const auto* Zero = static_cast<const uint8_t*>(std::memchr(P, 0, size_t(Length)));
    return Zero ? Zero + 1 : nullptr;
}

bool RDLoadXMPFromMarker(const void* Data, int Length, std::string& XMPInfo) {
    const uint8_t* Packet = RDFindXMPPacket(Data, Length);
    if (!Packet) return false;
    const auto* End = static_cast<const uint8_t*>(Data) + Length;
    if (!RDLoadMemoryAllowed(End - Packet)) return false;
    XMPInfo.assign(reinterpret_cast<const char*>(Packet), size_t(End - Packet));
    return true;
}

void RDSaveXMPToMarker(const std::string& XMPInfo, std::vector<uint8_t>& Buffer) {
    Buffer.assign(RDXMPMarkerId, RDXMPMarkerId + sizeof RDXMPMarkerId); // with its zero byte
    Buffer.insert(Buffer.end(), XMPInfo.begin(), XMPInfo.end());
}

} // namespace tess
