#pragma once
// What the DICOM element reader learns on its way to the pixel data, and the
// pixel decoding that uses it. Internal to the DICOM reader.

#include <cstdint>
#include <string>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

struct TDICOMContext {
    TIOParamsVals* Params = nullptr;
    TRDBitmap* Bitmap = nullptr;
    TRDProgressRecord* Progress = nullptr;
    TStream* Stream = nullptr; // positioned at the pixel data's value
    int64_t Size = 0;
    uint32_t PixelLength = 0; // 0xFFFFFFFF: encapsulated, undefined length
    bool LittleEndian = true;
    std::string TransferSyntax;
    int SamplesPerPixel = 1;
    std::string Photometric;
    int Planar = 0;
    int Frames = 1;
    int PixelRepresentation = 0; // 1: signed samples
    int Columns = 0, Rows = 0;
    int BitsAllocated = 0, BitsStored = 0;
    double WindowCentre = -1, WindowWidth = -1; // -1: none
    double Intercept = 0, Slope = 1;
};

// Decodes the frame into C.Bitmap; failures raise the aborting flag.
void RDDecodeDICOMPixels(TDICOMContext& C);

} // namespace tess
