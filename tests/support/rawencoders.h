#pragma once
// Test-only encoders that invert the camera RAW loaders: an MSB-first bit
// writer (with the 0xFF 0x00 stuffing of coded streams), canonical Huffman
// codes from a loader's tree source, and the packers of the uncoded families.
// Each writes only the sensor data; the tests place it in a file.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tess::test::rawenc {

using Bytes = std::vector<uint8_t>;

class BitWriter {
public:
    explicit BitWriter(bool Stuffed = false) : Stuffed(Stuffed) {}
    void Put(uint32_t Value, int Count);
    // Pads the last byte with zero bits; Tail zero bytes follow, so that a
    // reader's look-ahead stays inside the data.
    Bytes Finish(int Tail = 0);

private:
    void Byte(uint8_t B);
    bool Stuffed;
    uint64_t Acc = 0;
    int Bits = 0;
    Bytes Out;
};

// The codes build_huffman_tree gives a source (16 counts, then symbols):
// increasing codes in length order. Symbol -> (code, length); the first code
// of a symbol listed twice wins.
std::map<int, std::pair<uint32_t, int>> HuffmanCodes(const uint8_t* Source, int Length);

// The bits and length of a signed difference as the coded loaders read it.
std::pair<uint32_t, int> Difference(int Value);

// 12-bit samples MSB first, then Pad zero bytes after each row.
Bytes Packed12(const std::vector<uint16_t>& Samples, int Width, int Height, int Pad = 0);
// 16-bit words, big- or little-endian.
Bytes Words(const std::vector<uint16_t>& Samples, bool Big);
// 8 samples of 10 bits in 10 bytes, in the byte-pair order of the Canon packer.
Bytes CanonPacked10(const std::vector<uint16_t>& Samples);
// 896 samples of 10 bits in 1120-byte rows (interlaced row order is the caller's).
Bytes CanonInterlaced10Row(const std::vector<uint16_t>& Samples);

// A lossless JPEG of 2-column interleave: Values is Rows x Columns (Columns
// even), coded with one table for both column parities.
Bytes LosslessJpeg(const std::vector<uint16_t>& Values, int Rows, int Columns);

// Nikon differences for a Height x Width image through an identity curve of
// CurveSize entries; returns the curve block (predictors, size, curve) in
// Curve and the coded data.
Bytes NikonCompressed(const std::vector<uint16_t>& Values, int Width, int Height, int CurveSize, Bytes& Curve);

// The Kodak block coder: per 256-column block the difference lengths as
// nibbles, then the differences (per column parity) in 32-bit chunks whose
// bytes go low half-word first. Values are 12-bit; Width is at most 256 here.
Bytes KodakBlockCoded(const std::vector<uint16_t>& Values, int Width, int Height);

// The Canon block coder with table pair Table: Width x Height samples of 10 bits
// (both multiples of 8). With LowBits the samples are 12 bits and their two
// low bits go to the block at 26; the file is laid out so that the reader's
// test of the low bits answers as it should.
Bytes CanonCompressed(const std::vector<uint16_t>& Samples, int Width, int Height, int Table, bool LowBits);

// The Kodak token coder. Samples are the loader's output (Height x Width,
// Width even and at most 768, no filter colours); Multipliers gives the three
// 6-bit multipliers of each band in turn (cycled, none 0). Each step of two
// columns takes a run of predictions when they give the samples exactly, else
// the token mode (differences of one of the trees 11 to 17, or absolute
// values) that comes closest: samples the tokens can express decode exactly.
// Model4 codes absolute values as the models whose third character is "4".
Bytes KodakToken(const std::vector<uint16_t>& Samples, int Width, int Height, const std::vector<int>& Multipliers,
                 bool Model4 = false);

} // namespace tess::test::rawenc
