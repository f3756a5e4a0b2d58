#pragma once
// Scaling a whole bitmap into another one that the caller has allocated at the
// target size: nearest neighbour for every format, separable kernels with
// integer weights, fast linear, area integration and one-bit projection.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"

namespace tess {

// Kernels: distance in source pixels to weight.
double RDSinc(double X);
double RDTriangleFilter(double X);
double RDHermiteFilter(double X);
double RDBellFilter(double X);
double RDBSplineFilter(double X);
double RDLanczos3Filter(double X);
double RDMitchellFilter(double X);
double RDBoxFilter(double X);
double RDLinearFilter(double X);

struct TRDFilterEntry {
    double (*Kernel)(double);
    double Support;
};
// Indexed by rfTriangle .. rfLinear (1 .. 8); entry 0 is unused.
extern const TRDFilterEntry RDFilterTable[9];

// Source into Dest (target size; the source's format except for rd1g sources),
// alpha channel too. The source itself is not changed.
void RDResample(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter, TObject* Sender = nullptr,
                const TRDProgressEvent& OnProgress = nullptr);
TRDBitmap* RDResampleNearest(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender = nullptr,
                             const TRDProgressEvent& OnProgress = nullptr);
// rd24RGB, rd8g, rd16g and rdRGB48 sources by the filter's routing.
void RDResampleFiltered(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter, TObject* Sender = nullptr,
                        const TRDProgressEvent& OnProgress = nullptr);
// rd8g into rd8g (alpha channels).
void RDResampleGray8(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter);
// rd1g into an rd24RGB grey image, or into rd1g for the projection filters.
void RDResample1Bit(TRDBitmap* Source, TRDBitmap* Dest, TResampleFilter Filter);

void RDResampleFastLinear24(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender = nullptr,
                            const TRDProgressEvent& OnProgress = nullptr);
void RDResampleFastLinearGray8(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender = nullptr,
                               const TRDProgressEvent& OnProgress = nullptr);
void RDResampleFastLinear1Bit(TRDBitmap* Source, TRDBitmap* Dest, TObject* Sender = nullptr,
                              const TRDProgressEvent& OnProgress = nullptr);
// The inclusive rectangle of an rd1g source averaged into the whole rd24RGB Dest.
void RDResampleRectAverage(TRDBitmap* Source, int X1, int Y1, int X2, int Y2, TRDBitmap* Dest);
// To rd1g keeping thin dark (WhiteOnBlack false) or light (true) detail.
void RDProject24(TRDBitmap* Source, TRDBitmap* Dest, bool WhiteOnBlack, TObject* Sender = nullptr,
                 const TRDProgressEvent& OnProgress = nullptr);
void RDProject1Bit(TRDBitmap* Source, TRDBitmap* Dest, bool WhiteOnBlack, TObject* Sender = nullptr,
                   const TRDProgressEvent& OnProgress = nullptr);
// Area integration, sampling bilinearly or bicubically: rd8g/rd24RGB and rd16g/rdRGB48.
void RDResampleArea8(TRDBitmap* Source, TRDBitmap* Dest, bool Bicubic, TObject* Sender = nullptr,
                     const TRDProgressEvent& OnProgress = nullptr);
void RDResampleArea16(TRDBitmap* Source, TRDBitmap* Dest, bool Bicubic, TObject* Sender = nullptr,
                      const TRDProgressEvent& OnProgress = nullptr);
double RDCubicInterpolate(int Pm1, int P0, int P1, int P2, double T, double Min, double Max);

} // namespace tess
