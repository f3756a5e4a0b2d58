#include "platform/sys/oemcodepage.h"

#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <locale.h>

namespace tess {
namespace {

// Converts all of In; an input sequence the target cannot take becomes "?"
// (after transliteration failed) and an undecodable byte is skipped as "?".
std::string Convert(const char* To, const char* From, std::string_view In) {
    // The look-alikes come from a UTF-8 locale's tables; this thread alone uses it.
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    locale_t was = utf8 != locale_t(nullptr) ? uselocale(utf8) : locale_t(nullptr);
    struct TRestore {
        locale_t Utf8, Was;
        ~TRestore() {
            if (Utf8 == locale_t(nullptr)) return;
            uselocale(Was);
            freelocale(Utf8);
        }
    } restore{utf8, was};
    iconv_t cd = iconv_open(To, From);
    if (cd == iconv_t(-1)) return std::string(In);
    std::string out;
    char buf[256];
    char* in = const_cast<char*>(In.data());
    size_t inLeft = In.size();
    while (inLeft > 0) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, size_t(o - buf));
        if (r != size_t(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: one byte of the input stands as "?".
        out.push_back('?');
        ++in;
        --inLeft;
        // A UTF-8 sequence's continuation bytes go with it.
        while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80 && From[0] == 'U') {
            ++in;
            --inLeft;
        }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv_close(cd);
    return out;
}

} // namespace

std::string CharToOem(std::string_view Utf8) { return Convert("CP437//TRANSLIT", "UTF-8", Utf8); }

std::string OemToChar(std::string_view Oem) { return Convert("UTF-8", "CP437", Oem); }

} // namespace tess
