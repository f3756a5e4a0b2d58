#pragma once
// Turns the pixel data of one TIFF image into bitmap rows: reads its strips or
// tiles (chunky or planar), undoes the compression (none, LZW, deflate,
// PackBits, JPEG), widens narrow samples, undoes the horizontal predictor and
// converts every row from the file's photometric interpretation, depth and
// sample count into the bitmap's pixel format, alpha going to the bitmap's alpha
// channel. Every row is bounded by the data it comes from and zero-filled where
// the data end. Failures raise the progress record's aborting flag with a
// reason; the rows decoded so far stay, damaged deflate data included.

#include "imaging/core/tiffdirectory.h"
#include "imaging/io/ioparams.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// Compression tag values.
inline constexpr int kTIFFNone = 1, kTIFFHuffman = 2, kTIFFGroup3 = 3, kTIFFGroup4 = 4, kTIFFLZW = 5, kTIFFOldJPEG = 6,
                     kTIFFJPEG = 7, kTIFFAdobeDeflate = 8, kTIFFPackBits = 32773, kTIFFDeflate = 32946;
// Photometric interpretation values.
inline constexpr int kPhotoWhiteIsZero = 0, kPhotoBlackIsZero = 1, kPhotoRGB = 2, kPhotoPalette = 3, kPhotoCMYK = 5,
                     kPhotoYCbCr = 6, kPhotoCIELab = 8;
// Planes beyond this many are refused.
inline constexpr int kTIFFMaxPlanes = 10;

// What the reader found about the image being read; one lives for one read.
struct TTIFFVars {
    int32_t ImageWidth = 0, ImageLength = 0;
    int32_t SamplesPerPixel = 1, BitsPerSample = 1;
    int32_t RowsPerStrip = 0;
    int32_t TileWidth = -1, TileLength = -1;
    uint16_t Photometric = 2, PlanarConfig = 1, Orientation = 1, Compression = 1;
    std::vector<int32_t> StripOffsets, StripByteCounts, TileOffsets, TileByteCounts;
    std::vector<TRGB> ColorMap;
    int32_t ResolutionUnit = 2;
    double XResolution = 0, YResolution = 0;
    int32_t Predictor = 1;
    std::vector<uint8_t> JPEGTables;
    int32_t T4Options = 0;
    int32_t FillOrder = 1;
    double XPosition = 0, YPosition = 0;
    std::string DocumentName, ImageDescription, PageName, Software, Artist;
    int32_t PageNumber = 0, PageCount = 0;
    int32_t YCbCrSubsampling[2] = {2, 2};
    int32_t JPEGProc = 0, JPEGInterchangeFormat = 0, JPEGInterchangeFormatLength = 0;
    std::vector<int32_t> ExtraSamples;
    TRDTIFFLZWDecoder LZWDecoder = nullptr;
    bool LittleEndian = true;
    TIOParamsVals* Params = nullptr; // not owned
    bool IgnoreAlpha = false;
    int32_t GetTile = -1;
};

// All strips of the image into Bitmap, allocated by the caller.
void RDTIFFReadStrips(const TTIFFDirectoryReader& Reader, TTIFFVars& Vars, TRDBitmap* Bitmap,
                      TRDProgressRecord& Progress);
// All tiles, or only tile Vars.GetTile at the top-left corner.
void RDTIFFReadTiles(const TTIFFDirectoryReader& Reader, TTIFFVars& Vars, TRDBitmap* Bitmap,
                     TRDProgressRecord& Progress);

// Whether the strips or tiles, as far as the file holds them, could produce the
// declared image at the most their compression expands a byte (the library's
// data rule, RDImageDataAllowed). JPEGData takes them as JPEG whatever the
// compression tag says. Bytes shared by several blocks count once.
bool RDTIFFDataCanFill(const TTIFFDirectoryReader& Reader, const TTIFFVars& Vars, bool JPEGData = false);

// Decodes one PackBits run of at most Size input bytes into Out (OutSize bytes,
// the rest zero); returns the input bytes used. Header -128 produces nothing.
int64_t RDTIFFUnpackBits(const uint8_t* Input, int64_t Size, uint8_t* Out, int64_t OutSize, bool Reverse);

} // namespace tess
