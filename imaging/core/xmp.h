#pragma once
// The XMP packet of a JPEG APP1 segment: found, read and built.

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

// The namespace identifier that opens an XMP APP1 payload (28 characters).
inline constexpr char RDXMPMarkerId[] = "http://ns.adobe.com/xap/1.0/";

// Start of the packet inside an APP1 payload, or nullptr when it holds none.
const uint8_t* RDFindXMPPacket(const void* Data, int Length);
// XMPInfo becomes the packet of the payload; false (unchanged) when there is none,
// or when the load under way refuses its memory (imaging/core/loadmeter.h).
bool RDLoadXMPFromMarker(const void* Data, int Length, std::string& XMPInfo);
// An APP1 payload: the identifier, its zero byte and the packet text.
void RDSaveXMPToMarker(const std::string& XMPInfo, std::vector<uint8_t>& Buffer);

} // namespace tess
