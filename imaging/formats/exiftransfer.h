#pragma once
// Moves EXIF data between files and parameter records: the APP1 "Exif" payload
// of a JPEG file (a small TIFF structure after six bytes) both ways, the EXIF
// data and thumbnail of a TIFF-structured file (camera RAW files), the tags of
// a first directory without pixels, the EXIF group from record to record, and
// the EXIF description tags into an existing TIFF-structured file. Built on the
// TIFF reader and writer; bad data gives false or an empty thumbnail, never an
// exception of ours (stream errors propagate).

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TIOParamsVals;

// The EXIF block of Params as a TIFF structure; "Exif", 0, 0 first with WithHeader.
bool RDSaveEXIFToStandardBuffer(TIOParamsVals& Params, std::vector<uint8_t>& Buffer, bool WithHeader);
// False (Params untouched) when Data is not an "Exif" payload. WithThumbnail
// also reads IFD 1 into EXIF_Thumbnail (at most 400 pixels a side).
bool RDLoadEXIFFromStandardBuffer(const uint8_t* Data, int64_t Length, TIOParamsVals& Params,
                                  bool WithThumbnail = true);
// The TIFF header is at the stream's position, which is restored.
bool RDLoadEXIFFromTIFFStream(TStream* Stream, TIOParamsVals& Params);
// The tags of the first directory into Params, no pixels; the position is restored.
bool RDReadTIFFParams(TStream* Stream, TIOParamsVals& Params);
// The EXIF and GPS groups, the maker note with them; not EXIF_HASEXIF nor the thumbnail.
void RDCopyEXIF(const TIOParamsVals& Source, TIOParamsVals& Dest);
// The EXIF description tags of Params (make, model, dates, orientation,
// resolution, software, artist, chromaticities, copyright, the XP tags and the
// EXIF and GPS directories) into directory DirectoryIndex of a TIFF-structured
// file, replacing tags of the same numbers: read from SourceStream at its
// position (else the file SourceFileName), written to TargetStream at the
// position the source was read from when it is the same stream (else at its
// position, else into the file TargetFileName). A big-endian target keeps its
// tags. Always true; stream and file errors propagate.
bool RDCopyEXIFTagsToTIFF(TStream* SourceStream, TStream* TargetStream, const std::string& SourceFileName,
                          const std::string& TargetFileName, int DirectoryIndex, TIOParamsVals& Params);

} // namespace tess
