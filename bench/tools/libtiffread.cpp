// The libtiff side of the fresh-process TIFF rows: reads every strip of a
// TIFF with libtiff into one buffer that holds the whole image, and exits.
// "libtiffread PICTURE"; exit status 0 when every strip decoded.

#include <tiffio.h>

#include <cstdint>
#include <memory>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(argv[1], "r");
    if (!t) return 1;
    const auto strip = size_t(TIFFStripSize(t));
    const uint32_t strips = TIFFNumberOfStrips(t);
    std::unique_ptr<uint8_t[]> image(new uint8_t[strip * strips]);
    bool ok = true;
    for (uint32_t s = 0; s < strips && ok; ++s)
        ok = TIFFReadEncodedStrip(t, s, image.get() + s * strip, tmsize_t(strip)) >= 0;
    TIFFClose(t);
    return ok ? 0 : 1;
}
