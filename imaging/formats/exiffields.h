#pragma once
// The EXIF and GPS fields the TIFF reader and writer share: tag numbers and the
// parameter fields they fill, as tables both walk.

#include "imaging/io/ioparams.h"

#include <cstdint>
#include <string>

namespace tess::exiffields {

template <class T>
struct TField {
    uint16_t Tag;
    T TIOExifFields::*Field;
};

constexpr TField<std::string> kExifTexts[] = {
    {36867, &TIOExifFields::EXIF_DATETIMEORIGINAL},    {36868, &TIOExifFields::EXIF_DATETIMEDIGITIZED},
    {37520, &TIOExifFields::EXIF_SUBSECTIME},          {37521, &TIOExifFields::EXIF_SUBSECTIMEORIGINAL},
    {37522, &TIOExifFields::EXIF_SUBSECTIMEDIGITIZED}, {40964, &TIOExifFields::EXIF_RELATEDSOUNDFILE},
    {42016, &TIOExifFields::EXIF_IMAGEUNIQUEID},
};

// GPS references of one character, stored inline.
constexpr TField<std::string> kGPSInlineTexts[] = {
    {1, &TIOExifFields::EXIF_GPSLATITUDEREF},
    {3, &TIOExifFields::EXIF_GPSLONGITUDEREF},
    {9, &TIOExifFields::EXIF_GPSSTATUS},
    {10, &TIOExifFields::EXIF_GPSMEASUREMODE},
    {12, &TIOExifFields::EXIF_GPSSPEEDREF},
    {14, &TIOExifFields::EXIF_GPSTRACKREF},
    {16, &TIOExifFields::EXIF_GPSIMGDIRECTIONREF},
    {19, &TIOExifFields::EXIF_GPSDESTLATITUDEREF},
    {21, &TIOExifFields::EXIF_GPSDESTLONGITUDEREF},
    {23, &TIOExifFields::EXIF_GPSDESTBEARINGREF},
    {25, &TIOExifFields::EXIF_GPSDESTDISTANCEREF},
};
constexpr TField<std::string> kGPSTexts[] = {
    {8, &TIOExifFields::EXIF_GPSSATELLITES},
    {18, &TIOExifFields::EXIF_GPSMAPDATUM},
    {29, &TIOExifFields::EXIF_GPSDATESTAMP},
};
constexpr TField<double> kGPSRationals[] = {
    {6, &TIOExifFields::EXIF_GPSALTITUDE},      {11, &TIOExifFields::EXIF_GPSDOP},
    {13, &TIOExifFields::EXIF_GPSSPEED},        {15, &TIOExifFields::EXIF_GPSTRACK},
    {17, &TIOExifFields::EXIF_GPSIMGDIRECTION}, {24, &TIOExifFields::EXIF_GPSDESTBEARING},
    {26, &TIOExifFields::EXIF_GPSDESTDISTANCE},
};
struct TTriple {
    uint16_t Tag;
    double TIOExifFields::*Fields[3];
};
constexpr TTriple kGPSTriples[] = {
    {2,
     {&TIOExifFields::EXIF_GPSLATITUDEDEGREES, &TIOExifFields::EXIF_GPSLATITUDEMINUTES,
      &TIOExifFields::EXIF_GPSLATITUDESECONDS}},
    {4,
     {&TIOExifFields::EXIF_GPSLONGITUDEDEGREES, &TIOExifFields::EXIF_GPSLONGITUDEMINUTES,
      &TIOExifFields::EXIF_GPSLONGITUDESECONDS}},
    {7,
     {&TIOExifFields::EXIF_GPSTIMESTAMPHOUR, &TIOExifFields::EXIF_GPSTIMESTAMPMINUTE,
      &TIOExifFields::EXIF_GPSTIMESTAMPSECOND}},
    {20,
     {&TIOExifFields::EXIF_GPSDESTLATITUDEDEGREES, &TIOExifFields::EXIF_GPSDESTLATITUDEMINUTES,
      &TIOExifFields::EXIF_GPSDESTLATITUDESECONDS}},
    {22,
     {&TIOExifFields::EXIF_GPSDESTLONGITUDEDEGREES, &TIOExifFields::EXIF_GPSDESTLONGITUDEMINUTES,
      &TIOExifFields::EXIF_GPSDESTLONGITUDESECONDS}},
};

} // namespace tess::exiffields
