// Saving the image as source text: a byte array, Base64 lines or a text picture.
#include "imaging/iocomponent/rododuzio.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/defaults.h"
#include "imaging/core/utils.h"
#include "platform/sys/stream.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tess {

namespace {

std::string Hex2(uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 15]};
}

// A valid identifier from the file's base name: "img.png" gives "img_png".
std::string SourceIdentifier(const std::wstring& FileName) {
    std::wstring base = FileName.substr(FileName.find_last_of(L'/') + 1);
    std::string id = UTF8Encode(base);
    for (auto& c : id)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_') || static_cast<unsigned char>(c) >= 0x80)
            c = '_';
    if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id = "_" + id;
    return id;
}

// The library's Base64 lines, ended like every other line of these files.
std::string Base64Lines(TStream* Data) {
    std::ostringstream lines;
    RDEncodeBase64ToText(Data, lines, 76);
    return StringReplace(lines.str(), "\n", "\r\n", rfReplaceAll);
}

} // namespace

void TRododUzIO::SaveToSourceText(const std::wstring& FileName, int32_t FileType, int Kind) {
    std::string text;
    if (Kind == 3) {
        if (MakeConsistentBitmap({rd24RGB})) {
            static const char ramp[] = "W@#*+:., ";
            for (int y = 0; y < RDBitmap->GetHeight(); ++y) {
                const uint8_t* row = RDBitmap->GetScanline(y);
                for (int x = 0; x < RDBitmap->GetWidth(); ++x) {
                    const uint8_t* px = row + size_t(x) * 3;
                    int g =
                        (px[2] * RDGrayWeights.Red + px[1] * RDGrayWeights.Green + px[0] * RDGrayWeights.Blue) / 100;
                    int index = std::min(8, int(double(g) / 255.0 * 9.0));
                    text += ramp[index];
                }
                text += "\r\n";
            }
        }
    } else {
        TMemoryStream data;
        SaveToStream(&data, FileType);
        const auto* bytes = static_cast<const uint8_t*>(data.GetMemory());
        size_t n = size_t(data.GetSize());
        std::string id = SourceIdentifier(FileName);
        std::string sizeName = id + "_Size";
        if (Kind == 0 || Kind == 1) {
            const char* prefix = Kind == 0 ? "$" : "0x";
            const char* indent = Kind == 0 ? "    " : "";
            if (Kind == 0) {
                text += "const\r\n";
                text += "  " + sizeName + " = " + std::to_string(n) + ";\r\n";
                text += "  " + id + " : array [0.." + sizeName + "-1] of byte = (\r\n";
            } else {
                text += "\\\\ Size=" + std::to_string(n) + "\r\n";
            }
            std::string pending;
            for (size_t i = 0; i + 1 < n; ++i) {
                pending += prefix + Hex2(bytes[i]) + ",";
                if (pending.size() > 70) {
                    text += indent + pending + "\r\n";
                    pending.clear();
                }
            }
            // With no bytes there is no last one to write.
            std::string last = n > 0 ? prefix + Hex2(bytes[n - 1]) : std::string();
            text += indent + pending + last + (Kind == 0 ? ");" : "") + "\r\n";
        } else if (Kind == 2) {
            data.SetPosition(0);
            text = Base64Lines(&data);
        }
    }
    std::ofstream out(UTF8Encode(FileName), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    Params->FILENAME = FileName;
}
} // namespace tess
