#include "imaging/io/iotext.h"

#include <sys/stat.h>

namespace tess {

std::string IOWideToUtf8(const std::wstring& Text) {
    std::string out;
    out.reserve(Text.size());
    for (wchar_t wc : Text) {
        uint32_t c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::wstring IOUtf8ToWide(const std::string& Text) {
    std::wstring out;
    out.reserve(Text.size());
    size_t i = 0;
    while (i < Text.size()) {
        auto b = static_cast<unsigned char>(Text[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + size_t(extra) >= Text.size()) {
            if (extra != 0) {
                out += wchar_t(0xFFFD);
                ++i;
                continue;
            }
        }
        uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto n = static_cast<unsigned char>(Text[i + size_t(k)]);
            if ((n & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            out += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        out += wchar_t(c);
        i += size_t(extra) + 1;
    }
    return out;
}

std::string IOAsciiUpper(std::string Text) {
    for (auto& c : Text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return Text;
}

std::wstring IOAsciiLowerW(std::wstring Text) {
    for (auto& c : Text)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return Text;
}

std::wstring IOExtractFileExtLower(const std::wstring& FileName) {
    size_t dot = FileName.find_last_of(L"./");
    if (dot == std::wstring::npos || FileName[dot] != L'.') return {};
    return IOAsciiLowerW(FileName.substr(dot));
}

bool IOFileExists(const std::wstring& FileName) {
    struct stat st{};
    std::string name = IOWideToUtf8(FileName);
    return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace tess
