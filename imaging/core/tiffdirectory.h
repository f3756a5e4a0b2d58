#pragma once
// One TIFF image file directory loaded from a stream, with typed reads of its tags
// in both byte orders. Within a load each directory walked and each entry loaded
// counts as a record of the load's meter, and each value read whole asks it for
// its memory (imaging/core/loadmeter.h): a refusal ends the walk or leaves the
// value out (the meter keeps the reason); nothing is raised.

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TRDTagsHandler;
class TRDIPTCInfoList;
class TRDImagingAnnot;
class TRDICC;

// TIFF field types.
inline constexpr uint16_t rdtBYTE = 1;
inline constexpr uint16_t rdtASCII = 2;
inline constexpr uint16_t rdtSHORT = 3;
inline constexpr uint16_t rdtLONG = 4;
inline constexpr uint16_t rdtRATIONAL = 5;
inline constexpr uint16_t rdtSBYTE = 6;
inline constexpr uint16_t rdtUNDEFINED = 7;
inline constexpr uint16_t rdtSSHORT = 8;
inline constexpr uint16_t rdtSLONG = 9;
inline constexpr uint16_t rdtSRATIONAL = 10;
inline constexpr uint16_t rdtFLOAT = 11;
inline constexpr uint16_t rdtDOUBLE = 12;

// Bytes per value of a field type; 0 for a type outside 1..12.
int RDTIFFTypeSize(uint16_t FieldType);

// One 12-byte directory entry. Fields are held in machine order; for a big-endian
// file Value was swapped as one 32-bit quantity, so an inline SHORT sits in its
// upper 16 bits and an inline BYTE in its upper 8 bits.
struct TTIFFTagEntry {
    uint16_t Tag = 0;
    uint16_t FieldType = 0;
    int32_t Count = 0;
    uint32_t Value = 0;
};

struct TTIFFDirectoryReader {
    bool LittleEndian = false;
    TStream* Stream = nullptr;          // not owned
    std::vector<TTIFFTagEntry> Entries; // in file order; empty when none is loaded
    uint16_t EntryCount = 0;
    int64_t BaseOffset = 0; // every offset of the file is relative to this position
};

// Loads directory Index (0-based) of the chain that starts at FirstOffset and counts
// the directories of the chain into Count. A chain that comes back to a directory
// already walked ends there. True when directory Index was loaded in full.
bool RDTIFFReadDirectory(int Index, int64_t FirstOffset, TTIFFDirectoryReader& Reader, int& Count);
// The same without the count: the walk ends at directory Index, so a caller that
// wants one directory never walks the rest of a long chain.
bool RDTIFFLoadDirectory(int Index, int64_t FirstOffset, TTIFFDirectoryReader& Reader);

// Index of the first entry with that tag, -1 when none.
int RDTIFFFindTag(uint16_t Tag, const TTIFFDirectoryReader& Reader);

int32_t RDTIFFGetInteger(const TTIFFDirectoryReader& Reader, uint16_t Tag, int32_t Default);
int32_t RDTIFFGetIntegerAt(const TTIFFDirectoryReader& Reader, uint16_t Tag, int Index, int32_t Default);
int32_t RDTIFFGetEntryIntegerAt(const TTIFFDirectoryReader& Reader, const TTIFFTagEntry& Entry, int Index);
// Fills Values with every value of a SHORT or LONG tag and returns their count; 0 and
// Values untouched when the tag is absent or its values do not lie in the stream.
int RDTIFFGetIntegerArray(const TTIFFDirectoryReader& Reader, std::vector<int32_t>& Values, uint16_t Tag);
double RDTIFFGetRational(const TTIFFDirectoryReader& Reader, uint16_t Tag);
double RDTIFFGetRationalAt(const TTIFFDirectoryReader& Reader, uint16_t Tag, int Index);
// The Count bytes at the tag's offset; empty (Length 0) when the tag is absent or
// the bytes do not lie in the stream.
std::vector<uint8_t> RDTIFFGetRawData(const TTIFFDirectoryReader& Reader, uint16_t Tag, int32_t& Length);
// The text as far as the stream holds it, without its trailing zeros.
std::string RDTIFFGetString(const TTIFFDirectoryReader& Reader, uint16_t Tag);
std::string RDTIFFGetInlineString(const TTIFFDirectoryReader& Reader, uint16_t Tag);
// UTF-16LE text of the BYTE-typed XP tags, as far as the stream holds it.
std::wstring RDTIFFGetWideString(const TTIFFDirectoryReader& Reader, uint16_t Tag);

// Copies the maker note (tag 37500 of an EXIF directory) into MakerNote as a plain
// little-endian directory with its values, or leaves it empty when it is not one.
// Entries whose values would take the copy past the stream's size are left out:
// entries naming the same bytes many times over cannot make it grow past them.
void RDTIFFLoadMakerNote(const TTIFFDirectoryReader& Reader, TRDTagsHandler& MakerNote);

// Metadata blocks of a directory into their containers.
// IPTC (33723): the list is emptied when the tag is absent.
void RDTIFFReadIPTC(const TTIFFDirectoryReader& Reader, TRDIPTCInfoList& IPTC);
// XMP (700): emptied first; filled from a BYTE or UNDEFINED tag.
void RDTIFFReadXMP(const TTIFFDirectoryReader& Reader, std::string& XMP);
// Imaging annotations (32932): marks are added when the tag is present.
void RDTIFFReadImagingAnnotations(const TTIFFDirectoryReader& Reader, TRDImagingAnnot& Annotations);
// ICC profile (34675): loaded when the tag is present.
void RDTIFFReadICCProfile(const TTIFFDirectoryReader& Reader, TRDICC& Profile);

// GPS version number: bytes 2, 2, 0, 0 <-> "2.2.0.0".
std::string RDTIFFVersionIDToText(const std::vector<uint8_t>& Bytes);
std::vector<uint8_t> RDTIFFTextToVersionID(const std::string& Text);

} // namespace tess
