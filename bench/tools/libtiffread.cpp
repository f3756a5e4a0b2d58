// The libtiff side of the fresh-process TIFF rows: the plainest fast use of
// libtiff, every strip decoded with TIFFReadEncodedStrip into one malloc'ed
// buffer that holds the whole image, and nothing else.
// "libtiffread PICTURE"; exit status 0 when every strip decoded.

#include <tiffio.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    TIFF* t = TIFFOpen(argv[1], "r");
    if (!t) return 1;
    const tmsize_t strip = TIFFStripSize(t);
    const uint32_t strips = TIFFNumberOfStrips(t);
    auto* image = static_cast<uint8_t*>(std::malloc(size_t(strip) * strips));
    bool ok = image != nullptr;
    for (uint32_t s = 0; s < strips && ok; ++s)
        ok = TIFFReadEncodedStrip(t, s, image + size_t(s) * size_t(strip), strip) >= 0;
    std::free(image);
    TIFFClose(t);
    return ok ? 0 : 1;
}
