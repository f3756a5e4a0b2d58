// The walk of a JPEG 2000 codestream's markers and tile-parts, and from it the
// cost of decoding it with OpenJPEG.

#include "imaging/formats/jpeg2000codestream.h"

#include "imaging/core/loadmeter.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tess {

namespace {

constexpr uint16_t kSOC = 0xFF4F, kSIZ = 0xFF51, kCOD = 0xFF52, kCOC = 0xFF53, kRGN = 0xFF5E, kQCD = 0xFF5C,
                   kQCC = 0xFF5D, kSOT = 0xFF90, kSOD = 0xFF93, kEOC = 0xFFD9;
// The decoder passes over these segments by their lengths (or refuses them);
// past any other marker it searches the following bytes for one it knows, and
// would find there a coding style this walk never saw: such files are refused.
constexpr uint16_t kMainHeaderMarkers[] = {0xFF50, 0xFF52, 0xFF53, 0xFF55, 0xFF57, 0xFF59, 0xFF5C, 0xFF5D, 0xFF5E,
                                           0xFF5F, 0xFF60, 0xFF63, 0xFF64, 0xFF74, 0xFF75, 0xFF77, 0xFF78};
constexpr uint16_t kTilePartMarkers[] = {0xFF52, 0xFF53, 0xFF58, 0xFF5C, 0xFF5D, 0xFF5E,
                                         0xFF5F, 0xFF61, 0xFF64, 0xFF74, 0xFF75, 0xFF77};
constexpr int kMaxLevels = 32;
// Seven guard bits and an exponent of 31, less one.
constexpr int kMostBitplanes = 37;
constexpr int64_t kMaxComponents = 16384;
constexpr int kSizFixedBytes = 42; // SOC, SIZ, Lsiz .. Csiz
constexpr int kSotBytes = 12;      // SOT, Lsot, Isot, Psot, TPsot, TNsot

// What OpenJPEG 2.5 holds, measured on its decoding of small tiles and blocks:
// about 9 KB for every declared tile and 1.1 KB for each of its components
// from the main header on; then, while a tile decodes, about 400 bytes a
// code-block and 500 a precinct. Walking a packet or a resolution costs time
// rather than memory: it is counted as the memory that takes as long to fill.
constexpr double kTileRecord = 9 * 1024;
constexpr double kTileComponentRecord = 1152;
constexpr double kResolutionRecord = 128;
constexpr double kPrecinctRecord = 512;
constexpr double kCodeBlockRecord = 400;
constexpr double kPacketWork = 32;
constexpr double kBytesPerSample = 4;

// Reads within the codestream, at offsets from its start.
class TCodeReader {
public:
    TCodeReader(TStream* Stream, int64_t At, int64_t Bytes) : Stream(Stream), At(At), Bytes(Bytes) {}
    int64_t Size() const { return Bytes; }
    bool Read(int64_t Offset, uint8_t* Out, int64_t Count) {
        if (Offset < 0 || Count < 0 || Offset > Bytes - Count) return false;
        Stream->SetPosition(At + Offset);
        return Stream->Read(Out, Count) == Count;
    }
    // The bytes other than zero in [From, To), as far as the stream has them.
    int64_t NonZero(int64_t From, int64_t To) {
        int64_t count = 0;
        To = std::min(To, Bytes);
        Stream->SetPosition(At + From);
        while (From < To) {
            Chunk.resize(kChunkBytes);
            const int64_t want = std::min<int64_t>(To - From, int64_t(Chunk.size()));
            const int64_t got = Stream->Read(Chunk.data(), want);
            if (got <= 0) break;
            count += got - std::count(Chunk.begin(), Chunk.begin() + got, uint8_t(0));
            From += got;
        }
        return count;
    }

private:
    static constexpr int64_t kChunkBytes = 32 * 1024;
    TStream* Stream;
    int64_t At, Bytes;
    std::vector<uint8_t> Chunk;
};

// A component's coding style: the most costly of every COD and COC that may
// apply to it in any tile (the most levels and layers, the smallest blocks
// and precincts), so that one estimate bounds every tile. Precincts are kept
// by the scale of their resolution (0 the whole tile, 1 half of it, ...), so
// that styles of different levels meet at the same sizes.
struct TStyle {
    int Levels = 0;
    int Layers = 1;
    // The most bit-planes a sub-band may code (guard bits + exponent - 1), -1
    // until a quantisation segment names them, and the region of interest's
    // shift above them: the coding passes a sample goes through.
    int Bitplanes = -1;
    int RoiShift = 0;
    int BlockWidth = 10, BlockHeight = 10; // exponents
    std::array<uint8_t, kMaxLevels + 1> PrecinctWidth, PrecinctHeight;
    TStyle() {
        PrecinctWidth.fill(15);
        PrecinctHeight.fill(15);
    }
};

// SP holds the levels, the code-block size, its style, the transform and, when
// Precincts, the precinct sizes of each resolution.
void Merge(TStyle& S, const uint8_t* SP, int64_t Bytes, bool Precincts) {
    if (Bytes < 5) return;
    const int levels = std::min<int>(SP[0], kMaxLevels);
    S.Levels = std::max(S.Levels, levels);
    S.BlockWidth = std::min(S.BlockWidth, std::clamp(SP[1] + 2, 2, 10));
    S.BlockHeight = std::min(S.BlockHeight, std::clamp(SP[2] + 2, 2, 10));
    if (!Precincts) return;
    for (int r = 0; r <= levels && 5 + r < Bytes; ++r) {
        const size_t scale = size_t(levels - r);
        S.PrecinctWidth[scale] = std::min<uint8_t>(S.PrecinctWidth[scale], SP[5 + r] & 0x0F);
        S.PrecinctHeight[scale] = std::min<uint8_t>(S.PrecinctHeight[scale], uint8_t(SP[5 + r] >> 4));
    }
}

// A COD or COC marker segment (Body without the marker and its length).
void ApplyStyle(std::vector<TStyle>& Styles, uint16_t Marker, const uint8_t* Body, int64_t Bytes) {
    if (Marker == kCOD && Bytes >= 5) {
        const int layers = LoadBE16(Body + 2);
        for (TStyle& s : Styles) {
            s.Layers = std::max(s.Layers, layers);
            Merge(s, Body + 5, Bytes - 5, Body[0] & 1);
        }
    } else if (Marker == kCOC) {
        const int indexBytes = Styles.size() < 257 ? 1 : 2;
        if (Bytes < indexBytes + 1) return;
        const size_t c = indexBytes == 1 ? Body[0] : LoadBE16(Body);
        if (c < Styles.size()) Merge(Styles[c], Body + indexBytes + 1, Bytes - indexBytes - 1, Body[indexBytes] & 1);
    }
}

// Sqcd and its exponents (SQ and what follows it, Bytes of them).
void MergeQuantisation(TStyle& S, const uint8_t* SQ, int64_t Bytes) {
    if (Bytes < 2) return;
    const int guard = SQ[0] >> 5;
    // No quantisation: a byte per sub-band; scalar: two, the exponent in the top five bits.
    const int64_t step = (SQ[0] & 0x1F) == 0 ? 1 : 2;
    int exponent = 0;
    for (int64_t i = 1; i + step <= Bytes; i += step) exponent = std::max(exponent, SQ[i] >> 3);
    S.Bitplanes = std::max(S.Bitplanes, std::max(guard + exponent - 1, 0));
}

// A QCD, QCC or RGN marker segment (Body without the marker and its length).
void ApplyQuantisation(std::vector<TStyle>& Styles, uint16_t Marker, const uint8_t* Body, int64_t Bytes) {
    if (Marker == kQCD) {
        for (TStyle& s : Styles) MergeQuantisation(s, Body, Bytes);
        return;
    }
    const int indexBytes = Styles.size() < 257 ? 1 : 2;
    if (Bytes < indexBytes + 1) return;
    const size_t c = indexBytes == 1 ? Body[0] : LoadBE16(Body);
    if (c >= Styles.size()) return;
    if (Marker == kQCC) MergeQuantisation(Styles[c], Body + indexBytes, Bytes - indexBytes);
    else if (Bytes >= indexBytes + 2) Styles[c].RoiShift = std::max<int>(Styles[c].RoiShift, Body[indexBytes + 1]);
}

// Applies the COD, COC, QCD, QCC or RGN segment of Length bytes (its length
// field included) at Offset; other segments are passed over.
void ReadStyle(TCodeReader& Code, int64_t Offset, uint16_t Marker, int64_t Length, std::vector<TStyle>& Styles) {
    const bool coding = Marker == kCOD || Marker == kCOC;
    if (!coding && Marker != kQCD && Marker != kQCC && Marker != kRGN) return;
    // Room for the index, Sqcd and two bytes for each of 3 x 32 + 1 sub-bands.
    uint8_t body[2 + 1 + 2 * (3 * kMaxLevels + 1)];
    const int64_t bytes = std::min<int64_t>(Length - 2, sizeof(body));
    if (!Code.Read(Offset + 4, body, bytes)) return;
    if (coding) ApplyStyle(Styles, Marker, body, bytes);
    else ApplyQuantisation(Styles, Marker, body, bytes);
}

// A run of Length coordinates whose start is a multiple of Align (a power of
// two): where tiles start decides how many precincts and blocks they cut.
struct TSpan {
    int64_t Length = 0;
    int64_t Align = 1;
};
constexpr int64_t kAlignedAlways = int64_t(1) << 48;

int64_t LowestPowerOfTwo(int64_t V) { return V == 0 ? kAlignedAlways : std::min(V & -V, kAlignedAlways); }

// The span in coordinates divided by D, rounded up, as subsampling, resolutions
// and sub-bands have them.
TSpan Divide(TSpan S, int64_t D) {
    const bool power = (D & (D - 1)) == 0;
    return {(S.Length + D - 1) / D, power && S.Align >= D ? S.Align / D : 1};
}

// How many cells of 2^Exp the span can touch, wherever its start falls.
double Cells(TSpan S, int Exp) {
    if (S.Length <= 0) return 0;
    const int64_t size = int64_t(1) << Exp;
    const int64_t offset = S.Align >= size ? 0 : size - S.Align;
    return double(std::min(S.Length, (S.Length + offset + size - 1) / size));
}

// One component of one tile: its samples, and the records of its resolutions,
// precincts, code-blocks and packets. A precinct or block holds a sample at
// least, or costs next to nothing: tiny tiles of many levels are not charged
// for the empty ones.
double TileComponentCost(TSpan X, TSpan Y, const TStyle& S) {
    const double samples = double(X.Length) * double(Y.Length);
    double precincts = 0, blocks = 0;
    for (int r = 0; r <= S.Levels; ++r) {
        const int k = S.Levels - r;
        const TSpan rx = Divide(X, int64_t(1) << k), ry = Divide(Y, int64_t(1) << k);
        const int px = S.PrecinctWidth[size_t(k)], py = S.PrecinctHeight[size_t(k)];
        precincts += Cells(rx, px) * Cells(ry, py);
        // Blocks of a sub-band never cross its precincts.
        const int bx = std::max(0, std::min(S.BlockWidth, r ? px - 1 : px));
        const int by = std::max(0, std::min(S.BlockHeight, r ? py - 1 : py));
        if (r == 0) {
            blocks += Cells(rx, bx) * Cells(ry, by);
        } else {
            const TSpan sx = Divide(X, int64_t(2) << k), sy = Divide(Y, int64_t(2) << k);
            blocks += 3 * Cells(sx, bx) * Cells(sy, by);
        }
    }
    precincts = std::min(precincts, samples);
    blocks = std::min(blocks, samples);
    return kTileComponentRecord + kBytesPerSample * samples + kResolutionRecord * (S.Levels + 1) +
           precincts * (kPrecinctRecord + S.Layers * kPacketWork) + blocks * kCodeBlockRecord;
}

// The size marker's grid.
struct TGrid {
    int64_t Width = 0, Height = 0, Left = 0, Top = 0;
    int64_t TileWidth = 0, TileHeight = 0, TileLeft = 0, TileTop = 0;
    int64_t Across = 0, Down = 0;
    std::vector<uint8_t> StepX, StepY;
};

// Tile P of N along one side: the first, one inside, or the last.
int LineClass(int64_t P, int64_t N) { return P == 0 ? 0 : P == N - 1 ? 2 : 1; }

TSpan TileSpan(int Class, int64_t N, int64_t Origin, int64_t End, int64_t TileOrigin, int64_t TileSize) {
    const int64_t p = Class == 0 ? 0 : Class == 1 ? 1 : N - 1;
    const int64_t start = std::max(TileOrigin + p * TileSize, Origin);
    const int64_t end = std::min(TileOrigin + (p + 1) * TileSize, End);
    const int64_t align =
        p == 0 ? LowestPowerOfTwo(Origin) : std::min(LowestPowerOfTwo(TileOrigin), LowestPowerOfTwo(TileSize));
    return {std::max<int64_t>(0, end - start), align};
}

bool ReadGrid(TCodeReader& Code, TGrid& G) {
    uint8_t siz[kSizFixedBytes];
    if (!Code.Read(0, siz, kSizFixedBytes) || LoadBE16(siz) != kSOC || LoadBE16(siz + 2) != kSIZ) return false;
    G.Width = LoadBE32(siz + 8), G.Height = LoadBE32(siz + 12);
    G.Left = LoadBE32(siz + 16), G.Top = LoadBE32(siz + 20);
    G.TileWidth = LoadBE32(siz + 24), G.TileHeight = LoadBE32(siz + 28);
    G.TileLeft = LoadBE32(siz + 32), G.TileTop = LoadBE32(siz + 36);
    const int64_t components = LoadBE16(siz + 40);
    if (components < 1 || components > kMaxComponents || LoadBE16(siz + 4) != 38 + 3 * components) return false;
    if (G.Width <= G.Left || G.Height <= G.Top || G.TileWidth == 0 || G.TileHeight == 0 || G.TileLeft > G.Left ||
        G.TileTop > G.Top || G.TileLeft + G.TileWidth <= G.Left || G.TileTop + G.TileHeight <= G.Top)
        return false;
    std::vector<uint8_t> sizes(size_t(3 * components));
    if (!Code.Read(kSizFixedBytes, sizes.data(), int64_t(sizes.size()))) return false;
    for (int64_t c = 0; c < components; ++c) {
        G.StepX.push_back(sizes[size_t(3 * c + 1)]);
        G.StepY.push_back(sizes[size_t(3 * c + 2)]);
        if (G.StepX.back() == 0 || G.StepY.back() == 0) return false;
    }
    G.Across = (G.Width - G.TileLeft + G.TileWidth - 1) / G.TileWidth;
    G.Down = (G.Height - G.TileTop + G.TileHeight - 1) / G.TileHeight;
    return true;
}

template <size_t N>
bool Known(const uint16_t (&Markers)[N], uint16_t Code) {
    return std::find(std::begin(Markers), std::end(Markers), Code) != std::end(Markers);
}

enum class THeaderEnd { Ending, Cut, Bad };

// Reads the header segments from Offset up to the marker that ends them (SOT
// for the main header, SOD for a tile-part's, before End), applying the coding
// styles; Offset is left at the ending marker. Cut when the data end first;
// Bad at a marker the decoder would not pass over by its length, or at End.
template <size_t N>
THeaderEnd ReadHeader(TCodeReader& Code, int64_t& Offset, int64_t End, uint16_t Ending, const uint16_t (&Markers)[N],
                      std::vector<TStyle>& Styles) {
    for (;;) {
        uint8_t head[4];
        if (Code.Size() - Offset < 2) return THeaderEnd::Cut;
        if (Offset >= End || !Code.Read(Offset, head, 2)) return THeaderEnd::Bad;
        const uint16_t marker = LoadBE16(head);
        if (marker == Ending) return THeaderEnd::Ending;
        if (!Known(Markers, marker)) return THeaderEnd::Bad;
        if (!Code.Read(Offset + 2, head + 2, 2)) return THeaderEnd::Cut;
        const int64_t length = LoadBE16(head + 2);
        if (length < 2) return THeaderEnd::Bad;
        RDLoadWork(TRDLoadWork::Record, 1);
        ReadStyle(Code, Offset, marker, length, Styles);
        Offset += 2 + length;
    }
}

struct TTileData {
    int64_t Carrying = 0; // bytes that can carry data
    int64_t Declared = 0; // the tile-parts' lengths: the decoder takes buffers of them
};

// Walks the tile-parts from the first SOT by their lengths: each tile's bytes
// that can carry data and declared lengths, and the coding styles of the tile-part headers. The
// walk must end at an EOC, at the end of the data or in a tile-part cut
// short: anything else between tile-parts is refused, since the decoder
// searches past it for more.
bool WalkTileParts(TCodeReader& Code, int64_t Offset, std::vector<TTileData>& Data, std::vector<TStyle>& Styles,
                   int64_t& DataEnd) {
    for (;;) {
        uint8_t sot[kSotBytes];
        if (Code.Size() - Offset < 2) return true;
        if (!Code.Read(Offset, sot, 2)) return false;
        if (LoadBE16(sot) == kEOC) return true;
        if (LoadBE16(sot) != kSOT) return false;
        if (Code.Size() - Offset < kSotBytes) return true;
        if (!Code.Read(Offset, sot, kSotBytes) || LoadBE16(sot + 2) != 10) return false;
        RDLoadWork(TRDLoadWork::Record, 1);
        const size_t tile = LoadBE16(sot + 4);
        const int64_t length = LoadBE32(sot + 6);
        if (tile >= Data.size() || (length != 0 && length < kSotBytes + 2)) return false;
        const int64_t end = length == 0 ? Code.Size() : Offset + length;
        int64_t at = Offset + kSotBytes;
        const THeaderEnd header = ReadHeader(Code, at, end, kSOD, kTilePartMarkers, Styles);
        // The decoder overruns its buffers on a last tile-part cut right after
        // its start-of-data marker: the data handed to it ends before the
        // marker, as a tile-part cut within its header, which it reads safely.
        if (end > Code.Size() && header == THeaderEnd::Ending && at + 2 >= Code.Size()) DataEnd = at;
        if (header != THeaderEnd::Ending) return header == THeaderEnd::Cut;
        Data[tile].Carrying += Code.NonZero(at + 2, end);
        Data[tile].Declared += end - Offset;
        if (length == 0 || end >= Code.Size()) return true;
        Offset = end;
    }
}

int64_t ToBytes(double V) { return V >= 9.0e18 ? INT64_MAX : int64_t(V); }

} // namespace

TJ2KCodestreamCost RDJ2KMeasureCodestream(TStream* Stream, int64_t At, int64_t Bytes, int PaletteColumns) {
    TJ2KCodestreamCost cost;
    const int64_t start = Stream->GetPosition();
    TCodeReader code(Stream, At, Bytes);
    TGrid g;
    if (!ReadGrid(code, g)) {
        Stream->SetPosition(start);
        return cost;
    }
    cost.Read = true;
    cost.Width = g.Width - g.Left, cost.Height = g.Height - g.Top;
    cost.Left = g.Left, cost.Top = g.Top;
    cost.Components = int64_t(g.StepX.size());
    // Doubles: each count may reach 2^32.
    const double tiles = double(g.Across) * double(g.Down);
    cost.Tiles = tiles > double(RDJ2KMaxTiles) ? INT64_MAX : g.Across * g.Down;
    if (cost.Tiles > RDJ2KMaxTiles) {
        Stream->SetPosition(start);
        return cost;
    }

    // The main header's coding styles up to the first tile-part, then the walk.
    std::vector<TStyle> styles(g.StepX.size());
    int64_t at = 2 + 2 + (38 + 3 * cost.Components);
    std::vector<TTileData> data(size_t(cost.Tiles));
    const THeaderEnd mainHeader = ReadHeader(code, at, code.Size(), kSOT, kMainHeaderMarkers, styles);
    int64_t dataEnd = code.Size();
    const bool sound = mainHeader == THeaderEnd::Cut ||
                       (mainHeader == THeaderEnd::Ending && WalkTileParts(code, at, data, styles, dataEnd));
    cost.DataEnd = At + dataEnd;
    Stream->SetPosition(start);
    if (!sound) {
        cost.Read = false;
        return cost;
    }

    // Tiles differ only in being first, inside or last along each side.
    double tileCost[3][3] = {}, tileSamples = 0;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if ((row == 1 && g.Down < 3) || (row == 2 && g.Down < 2) || (col == 1 && g.Across < 3) ||
                (col == 2 && g.Across < 2))
                continue;
            const TSpan x = TileSpan(col, g.Across, g.Left, g.Width, g.TileLeft, g.TileWidth);
            const TSpan y = TileSpan(row, g.Down, g.Top, g.Height, g.TileTop, g.TileHeight);
            double c = kTileRecord, samples = 0, largest = 0;
            for (size_t i = 0; i < styles.size(); ++i) {
                const TSpan cx = Divide(x, g.StepX[i]), cy = Divide(y, g.StepY[i]);
                c += TileComponentCost(cx, cy, styles[i]);
                samples += double(cx.Length) * double(cy.Length);
                largest = std::max(largest, double(cx.Length) * double(cy.Length));
            }
            // A palette makes a plane of each of its columns.
            tileCost[row][col] = c + kBytesPerSample * PaletteColumns * largest;
            tileSamples = std::max(tileSamples, samples);
        }

    const double header = kTileRecord + kTileComponentRecord * double(cost.Components);
    double headerCovered = 0, decode = 0, decodeCovered = 0;
    for (int64_t t = 0; t < cost.Tiles; ++t) {
        const TTileData& d = data[size_t(t)];
        const double tile =
            tileCost[LineClass(t / g.Across, g.Down)][LineClass(t % g.Across, g.Across)] + double(d.Declared);
        const double paid = double(d.Carrying) * double(RDJ2KCostPerDataByte);
        headerCovered += std::min(header, paid);
        decode += tile;
        decodeCovered += std::min(tile, paid);
    }
    // With more than one tile, a tile decodes into its own planes before its
    // samples are copied to the picture's: paid by whichever tile decodes.
    if (cost.Tiles > 1) {
        decode += kBytesPerSample * tileSamples;
        if (decodeCovered > 0) decodeCovered += kBytesPerSample * tileSamples;
    }
    cost.HeaderCost = ToBytes(header * double(cost.Tiles));
    cost.HeaderCovered = ToBytes(headerCovered);
    cost.DecodeCost = ToBytes(decode);
    cost.DecodeCovered = ToBytes(decodeCovered);

    // The decoder's time: each sample through its transforms and every
    // bit-plane its sub-bands may code, and each byte of coded data.
    double ns = double(dataEnd) * double(RDJ2KNsPerByte);
    const TSpan wide{g.Width - g.Left, 1}, high{g.Height - g.Top, 1};
    double largest = 0, all = 0;
    for (size_t i = 0; i < styles.size(); ++i) {
        const double samples = double(Divide(wide, g.StepX[i]).Length) * double(Divide(high, g.StepY[i]).Length);
        const int planes = (styles[i].Bitplanes < 0 ? kMostBitplanes : styles[i].Bitplanes) + styles[i].RoiShift;
        ns += samples * double(RDJ2KNsPerBitplane * int64_t(planes));
        largest = std::max(largest, samples);
        all += samples;
    }
    const double everySample = all + largest * double(PaletteColumns);
    cost.DecodeNs = ToBytes(ns + everySample * double(RDJ2KNsPerSample));
    cost.BlankNs = ToBytes(everySample * double(RDJ2KNsPerBlankSample));
    return cost;
}

} // namespace tess
