#include "imaging/core/tiffhandler.h"

#include "imaging/core/flips.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/quarterturns.h"
#include "imaging/core/readahead.h"
#include "imaging/core/rotate.h"

#include "platform/sys/byteorder.h"

#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

namespace tess {

namespace {

constexpr uint16_t TagCompression = 259;
constexpr uint16_t TagStripOffsets = 273;
constexpr uint16_t TagJPEGInterchange = 513;
constexpr uint16_t HDPhotoVersion = 444;
// Sub-directories nest EXIF -> Interoperability; deeper chains are not real files.
constexpr int MaxSubIFDDepth = 4;

bool IsSubIFDTag(uint16_t Tag) { return Tag == 34665 || Tag == 34853 || Tag == 40965; }

struct TOffsetsTag {
    uint16_t Offsets;
    uint16_t ByteCounts;
    bool HDPhotoOnly;
};
constexpr TOffsetsTag OffsetsTags[] = {
    {273, 279, false}, {324, 325, false}, {513, 514, false}, {48320, 48321, true}, {48322, 48323, true},
};

[[noreturn]] void BadStructure() { throw EReadError("Invalid TIFF structure: data beyond the end of the stream"); }

// Value number I of an entry's own bytes, 0 for real types and out of range.
int64_t EntryValue(const TRDTIFFEntry& E, int64_t I, bool Big) {
    if (I < 0 || I >= int64_t(E.Count)) return 0;
    const int Size = RDTIFFTypeSize(E.FieldType);
    const uint8_t* P;
    size_t Available;
    if (E.Kind == TRDTIFFEntry::ekInline) {
        P = E.Field.data();
        Available = 4;
    } else if (E.Kind == TRDTIFFEntry::ekValues) {
        P = E.Values.data();
        Available = E.Values.size();
    } else {
        return 0;
    }
    if (Size == 0 || size_t(I + 1) * size_t(Size) > Available) return 0;
    P += I * Size;
    switch (E.FieldType) {
    case rdtBYTE:
    case rdtASCII:
    case rdtUNDEFINED: return *P;
    case rdtSBYTE: return static_cast<int8_t>(*P);
    case rdtSHORT:
    case rdtSSHORT: return Load16(P, Big);
    case rdtLONG:
    case rdtSLONG: return Load32(P, Big);
    default: return 0;
    }
}

int IndexOfTag(const TRDTIFFIFD& IFD, uint16_t Tag) {
    for (size_t I = 0; I < IFD.Entries.size(); ++I)
        if (IFD.Entries[I].Tag == Tag) return static_cast<int>(I);
    return -1;
}

void SortByTag(TRDTIFFIFD& IFD) {
    std::stable_sort(IFD.Entries.begin(), IFD.Entries.end(),
                     [](const TRDTIFFEntry& A, const TRDTIFFEntry& B) { return A.Tag < B.Tag; });
}

// Reading state shared by every directory of one structure.
class TStructureReader {
public:
    // Offsets count from Base, where the structure's header stands.
    TStructureReader(TStream* S, int64_t Base, bool Big, uint16_t Version)
        : FStream(S), FBase(Base), FSize(std::max<int64_t>(0, S->GetSize() - Base)), FBig(Big), FVersion(Version),
          FBudget(8 * FSize + (int64_t(1) << 20)) {}

    int64_t Size() const { return FSize; }
    bool Visit(int64_t Offset) { return FVisited.insert(Offset).second; }

    // Overlapping and repeated references may not make the copy grow without end.
    void Charge(int64_t Bytes) {
        FBudget -= Bytes;
        if (FBudget < 0) throw EReadError("Invalid TIFF structure: too much data referenced");
    }

    void ReadAt(int64_t Pos, void* Buffer, int64_t Count) {
        if (Count == 0) return;
        if (Pos < 0 || Count < 0 || Pos + Count > FSize) BadStructure();
        Charge(Count);
        FStream->SetPosition(FBase + Pos);
        FStream->ReadBuffer(Buffer, Count);
    }

    // Reads the directory at Pos; Next receives its next-directory offset.
    std::unique_ptr<TRDTIFFIFD> ReadIFD(int64_t Pos, int Depth, uint32_t& Next) {
        uint8_t B[2];
        ReadAt(Pos, B, 2);
        const uint16_t N = Load16(B, FBig);
        const int64_t EntriesEnd = Pos + 2 + 12 * int64_t(N);
        if (EntriesEnd > FSize) BadStructure();
        std::vector<uint8_t> Raw(12 * size_t(N));
        ReadAt(Pos + 2, Raw.data(), int64_t(Raw.size()));

        auto IFD = std::make_unique<TRDTIFFIFD>();
        IFD->Entries.reserve(N);
        for (size_t I = 0; I < N; ++I) {
            const uint8_t* P = &Raw[12 * I];
            TRDTIFFEntry E;
            E.Tag = Load16(P, FBig);
            E.FieldType = Load16(P + 2, FBig);
            E.Count = Load32(P + 4, FBig);
            std::memcpy(E.Field.data(), P + 8, 4);
            const uint32_t Offset = Load32(P + 8, FBig);
            if (IsSubIFDTag(E.Tag)) {
                if (ReadSubIFD(E, Offset, Depth)) IFD->Entries.push_back(std::move(E));
                continue;
            }
            const int TypeSize = RDTIFFTypeSize(E.FieldType);
            if (TypeSize == 0) continue; // unknown size: cannot be kept or relocated
            const int64_t Bytes = int64_t(E.Count) * TypeSize;
            if (Bytes > 4) {
                if (Bytes >= FSize || int64_t(Offset) + Bytes > FSize) continue;
                E.Values.resize(size_t(Bytes));
                ReadAt(Offset, E.Values.data(), Bytes);
                E.Kind = TRDTIFFEntry::ekValues;
            }
            IFD->Entries.push_back(std::move(E));
        }

        for (const TOffsetsTag& T : OffsetsTags) {
            if (T.HDPhotoOnly && FVersion != HDPhotoVersion) continue;
            const int OI = IndexOfTag(*IFD, T.Offsets);
            if (OI < 0) continue;
            const int CI = IndexOfTag(*IFD, T.ByteCounts);
            TRDTIFFEntry& E = IFD->Entries[size_t(OI)];
            Charge(int64_t(E.Count) * int64_t(sizeof(std::vector<uint8_t>)));
            std::vector<std::vector<uint8_t>> Blocks(E.Count);
            for (uint32_t K = 0; K < E.Count; ++K) {
                const int64_t Offset = EntryValue(E, K, FBig);
                const int64_t Length = CI < 0 ? 0 : EntryValue(IFD->Entries[size_t(CI)], K, FBig);
                if (Offset + Length > FSize) BadStructure();
                Blocks[K].resize(size_t(Length));
                ReadAt(Offset, Blocks[K].data(), Length);
            }
            E.Blocks = std::move(Blocks);
            E.Values.clear();
            E.Field = {};
            E.FieldType = rdtLONG;
            E.Kind = TRDTIFFEntry::ekBlocks;
        }

        // Old-style JPEG with strips as well: the interchange data alone is kept.
        const int CompI = IndexOfTag(*IFD, TagCompression);
        if (CompI >= 0 && EntryValue(IFD->Entries[size_t(CompI)], 0, FBig) == 6 &&
            IndexOfTag(*IFD, TagStripOffsets) >= 0 && IndexOfTag(*IFD, TagJPEGInterchange) >= 0) {
            for (uint16_t Tag : {uint16_t(273), uint16_t(519), uint16_t(520), uint16_t(521)}) {
                const int I = IndexOfTag(*IFD, Tag);
                if (I >= 0) IFD->Entries.erase(IFD->Entries.begin() + I);
            }
        }
        SortByTag(*IFD);

        Next = 0;
        if (EntriesEnd + 4 <= FSize) {
            uint8_t NB[4];
            ReadAt(EntriesEnd, NB, 4);
            Next = Load32(NB, FBig);
        }
        return IFD;
    }

private:
    bool ReadSubIFD(TRDTIFFEntry& E, uint32_t Offset, int Depth) {
        if (Depth >= MaxSubIFDDepth || Offset < 8 || int64_t(Offset) + 2 > FSize) return false;
        // A sub-directory pointing back at any directory already read would recurse forever.
        if (!Visit(Offset)) return false;
        try {
            uint32_t Ignored;
            E.SubIFD = ReadIFD(Offset, Depth + 1, Ignored);
        } catch (const EReadError&) {
            if (FBudget < 0) throw;
            return false; // a broken sub-directory costs only its own entry
        }
        E.Kind = TRDTIFFEntry::ekSubIFD;
        E.Count = 1;
        return true;
    }

    TStream* FStream;
    int64_t FBase;
    int64_t FSize;
    bool FBig;
    uint16_t FVersion;
    int64_t FBudget;
    std::set<int64_t> FVisited;
};

// Lays a structure out in memory at absolute positions from Base.
class TStructureWriter {
public:
    TStructureWriter(int64_t Base, bool Big) : FBase(Base), FBig(Big) {}

    std::vector<uint8_t> Out;

    uint32_t Pos() const { return static_cast<uint32_t>(FBase + int64_t(Out.size())); }
    void Align() {
        if (Pos() & 1) Out.push_back(0);
    }
    void Append(const void* Data, size_t Count) {
        const auto* P = static_cast<const uint8_t*>(Data);
        Out.insert(Out.end(), P, P + Count);
    }
    size_t Append32(uint32_t V) {
        const size_t At = Out.size();
        Out.resize(At + 4);
        Store32(&Out[At], V, FBig);
        return At;
    }
    void Put32(size_t At, uint32_t V) { Store32(&Out[At], V, FBig); }

    // Writes the directory and its data at the end; returns where its next-directory
    // offset was put.
    size_t WriteIFD(TRDTIFFIFD& IFD) {
        SortByTag(IFD);
        std::vector<const TRDTIFFEntry*> List;
        for (const TRDTIFFEntry& E : IFD.Entries) List.push_back(&E);
        // Old-style JPEG without strips: readers expect StripOffsets at the scan data.
        TRDTIFFEntry Strip;
        const bool AddStrip = IndexOfTag(IFD, TagJPEGInterchange) >= 0 && IndexOfTag(IFD, TagStripOffsets) < 0;
        if (AddStrip) {
            Strip.Tag = TagStripOffsets;
            Strip.FieldType = rdtLONG;
            Strip.Count = 1;
            auto At =
                std::find_if(List.begin(), List.end(), [](const TRDTIFFEntry* E) { return E->Tag > TagStripOffsets; });
            List.insert(At, &Strip);
        }

        const size_t Start = Out.size();
        Out.resize(Start + 2 + 12 * List.size(), 0);
        Store16(&Out[Start], static_cast<uint16_t>(List.size()), FBig);
        const size_t NextAt = Append32(0);
        size_t StripAt = 0;
        uint32_t ScanPos = 0;

        for (size_t I = 0; I < List.size(); ++I) {
            const TRDTIFFEntry& E = *List[I];
            const size_t At = Start + 2 + 12 * I;
            uint32_t Count = E.Count;
            std::array<uint8_t, 4> Field = E.Field;
            switch (E.Kind) {
            case TRDTIFFEntry::ekInline: break;
            case TRDTIFFEntry::ekValues:
                Align();
                Store32(Field.data(), Pos(), FBig);
                Append(E.Values.data(), E.Values.size());
                break;
            case TRDTIFFEntry::ekSubIFD: {
                Align();
                Store32(Field.data(), Pos(), FBig);
                Count = 1;
                WriteIFD(*E.SubIFD);
                break;
            }
            case TRDTIFFEntry::ekBlocks: {
                std::vector<uint32_t> Positions;
                for (const auto& Block : E.Blocks) {
                    Positions.push_back(Pos());
                    Append(Block.data(), Block.size());
                }
                Count = static_cast<uint32_t>(Positions.size());
                if (Positions.size() == 1) {
                    Store32(Field.data(), Positions[0], FBig);
                } else if (Positions.size() > 1) {
                    Align();
                    Store32(Field.data(), Pos(), FBig);
                    for (uint32_t P : Positions) Append32(P);
                }
                if (E.Tag == TagJPEGInterchange && !E.Blocks.empty()) {
                    const auto& Data = E.Blocks[0];
                    size_t K = 0;
                    while (K + 1 < Data.size() && !(Data[K] == 0xFF && Data[K + 1] == 0xDA)) ++K;
                    ScanPos = Positions[0] + static_cast<uint32_t>(K + 1 < Data.size() ? K : Data.size());
                }
                break;
            }
            }
            if (&E == &Strip) StripAt = At;
            Store16(&Out[At], E.Tag, FBig);
            Store16(&Out[At + 2], E.FieldType, FBig);
            Store32(&Out[At + 4], Count, FBig);
            std::memcpy(&Out[At + 8], Field.data(), 4);
        }
        if (AddStrip) Put32(StripAt + 8, ScanPos);
        return NextAt;
    }

private:
    int64_t FBase;
    bool FBig;
};

} // namespace

// ---- TRDTagsHandler ----

TRDTagsHandler::TRDTagsHandler() {
    Reader.LittleEndian = true;
    Reader.Stream = &Data;
    Reader.BaseOffset = 0;
}

void TRDTagsHandler::Update() {
    Reader.Entries.clear();
    Reader.EntryCount = 0;
    const int64_t Size = Data.GetSize();
    if (Size < 2) return;
    const auto* P = static_cast<const uint8_t*>(Data.GetMemory());
    // Only the entries the data really holds.
    const size_t N = std::min<size_t>(LoadLE16(P), size_t(Size - 2) / 12);
    Reader.Entries.resize(N);
    for (size_t I = 0; I < N; ++I) {
        const uint8_t* Q = P + 2 + 12 * I;
        TTIFFTagEntry& E = Reader.Entries[I];
        E.Tag = LoadLE16(Q);
        E.FieldType = LoadLE16(Q + 2);
        E.Count = static_cast<int32_t>(LoadLE32(Q + 4));
        E.Value = LoadLE32(Q + 8);
    }
    Reader.EntryCount = static_cast<uint16_t>(N);
}

void TRDTagsHandler::Clear() {
    Data.Clear();
    Update();
}

void TRDTagsHandler::Assign(const TRDTagsHandler* Source) {
    if (!Source || Source == this) return;
    // Size is not a const query on streams; reading it changes nothing.
    const int64_t Size = const_cast<TMemoryStream&>(Source->Data).GetSize();
    Data.Clear();
    if (Size > 0) Data.WriteBuffer(Source->Data.GetMemory(), Size);
    Data.SetPosition(0);
    Update();
}

// ---- TRDTIFFEntry ----

TRDTIFFEntry::TRDTIFFEntry() = default;
TRDTIFFEntry::~TRDTIFFEntry() = default;
TRDTIFFEntry::TRDTIFFEntry(TRDTIFFEntry&&) noexcept = default;
TRDTIFFEntry& TRDTIFFEntry::operator=(TRDTIFFEntry&&) noexcept = default;

TRDTIFFEntry TRDTIFFEntry::Clone() const {
    TRDTIFFEntry C;
    C.Tag = Tag;
    C.FieldType = FieldType;
    C.Count = Count;
    C.Kind = Kind;
    C.Field = Field;
    C.Values = Values;
    C.Blocks = Blocks;
    if (SubIFD) {
        C.SubIFD = std::make_unique<TRDTIFFIFD>();
        for (const TRDTIFFEntry& E : SubIFD->Entries) C.SubIFD->Entries.push_back(E.Clone());
    }
    return C;
}

// ---- TRDTIFFHandler ----

TRDTIFFHandler::TRDTIFFHandler() = default;

TRDTIFFHandler::~TRDTIFFHandler() { FreeAll(); }

std::unique_ptr<TRDTIFFHandler> TRDTIFFHandler::CreateFromFile(const std::string& FileName) {
    auto H = std::make_unique<TRDTIFFHandler>();
    H->ReadFile(FileName);
    return H;
}

std::unique_ptr<TRDTIFFHandler> TRDTIFFHandler::CreateFromStream(TStream* Stream) {
    auto H = std::make_unique<TRDTIFFHandler>();
    H->ReadStream(Stream);
    return H;
}

bool TRDTIFFHandler::ReadFile(const std::string& FileName) {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(FileName, Ec)) return false;
    TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadStream(&F);
}

// The structure a file declares is read within a load's bounds; the meter's
// refusal is a structure not read.
bool TRDTIFFHandler::ReadStream(TStream* Source) try {
    TRDLoadScope load;
    FreeAll();
    // The structure is read a field and a value at a time: ahead through a
    // buffered stream, at the source's own positions; the source is left
    // where the reading ended.
    TRDReadAhead Ahead(Source);
    TStream* Stream = Ahead.Stream();
    const int64_t Base = Stream->GetPosition();
    uint8_t H[8];
    const int64_t Got = Stream->Read(H, 8);
    if (Got < 8) return false;
    const uint16_t Order = LoadLE16(H);
    if (Order != 0x4949 && Order != 0x4D4D) return false;
    BigEndian = Order == 0x4D4D;
    Version = Load16(H + 2, BigEndian);
    int64_t Offset = Load32(H + 4, BigEndian);

    TStructureReader Reader(Stream, Base, BigEndian, Version);
    // A structure that raises half-read leaves nothing behind.
    TScopeGuard freeOnThrow([this] { FreeAll(); });
    while (Offset != 0) {
        Reader.Visit(Offset);
        uint32_t Next = 0;
        FIFDs.push_back(Reader.ReadIFD(Offset, 0, Next));
        // Zero, itself, past the end or any directory already read ends the chain.
        if (Next == 0 || Next == Offset || int64_t(Next) >= Reader.Size() || !Reader.Visit(Next)) break;
        Offset = Next;
    }
    if (RDLoadRefused()) return false;
    freeOnThrow.Dismiss();
    return true;
} catch (const ERDLoadRefused&) {
    return false;
}

int TRDTIFFHandler::FindTag(int IFDIndex, uint16_t Tag) const {
    if (IFDIndex < 0 || IFDIndex >= IFDCount()) return -1;
    return IndexOfTag(*FIFDs[size_t(IFDIndex)], Tag);
}

void TRDTIFFHandler::DeleteTag(int IFDIndex, int EntryIndex) {
    if (IFDIndex < 0 || IFDIndex >= IFDCount()) return;
    auto& Entries = FIFDs[size_t(IFDIndex)]->Entries;
    if (EntryIndex < 0 || EntryIndex >= int(Entries.size())) return;
    Entries.erase(Entries.begin() + EntryIndex);
}

void TRDTIFFHandler::DeleteIFD(int IFDIndex) {
    if (IFDIndex < 0 || IFDIndex >= IFDCount()) return;
    FIFDs.erase(FIFDs.begin() + IFDIndex);
}

void TRDTIFFHandler::FreeAll() { FIFDs.clear(); }

void TRDTIFFHandler::CopyTag(int SrcIFD, int SrcEntryIndex, const TRDTIFFHandler& Source, int DstIFD) {
    if (SrcIFD < 0 || SrcIFD >= Source.IFDCount() || DstIFD < 0 || DstIFD >= IFDCount()) return;
    if (Source.BigEndian != BigEndian) return; // values are kept in file byte order
    const auto& SrcEntries = Source.FIFDs[size_t(SrcIFD)]->Entries;
    if (SrcEntryIndex < 0 || SrcEntryIndex >= int(SrcEntries.size())) return;
    TRDTIFFEntry Copy = SrcEntries[size_t(SrcEntryIndex)].Clone();
    const int Existing = FindTag(DstIFD, Copy.Tag);
    if (Existing >= 0) DeleteTag(DstIFD, Existing);
    FIFDs[size_t(DstIFD)]->Entries.push_back(std::move(Copy));
}

int64_t TRDTIFFHandler::GetTagValue(int IFDIndex, uint16_t Tag, int Index) const {
    const int I = FindTag(IFDIndex, Tag);
    if (I < 0) return 0;
    return EntryValue(FIFDs[size_t(IFDIndex)]->Entries[size_t(I)], Index, BigEndian);
}

void TRDTIFFHandler::WriteStream(TStream* Stream, int IFDIndex) {
    // Offsets count from the structure's own header, wherever it stands in the stream.
    TStructureWriter W(0, BigEndian);
    const uint8_t Order = BigEndian ? 'M' : 'I';
    W.Append(&Order, 1);
    W.Append(&Order, 1);
    W.Out.resize(4);
    Store16(&W.Out[2], Version, BigEndian);
    size_t LinkAt = W.Append32(0);
    const bool All = IFDIndex < 0 || IFDIndex >= IFDCount();
    for (int I = 0; I < IFDCount(); ++I) {
        if (!All && I != IFDIndex) continue;
        W.Align();
        W.Put32(LinkAt, W.Pos());
        LinkAt = W.WriteIFD(*FIFDs[size_t(I)]);
    }
    Stream->WriteBuffer(W.Out.data(), int64_t(W.Out.size()));
}

void TRDTIFFHandler::WriteFile(const std::string& FileName, int IFDIndex) {
    TFileStream F(FileName, fmCreate);
    WriteStream(&F, IFDIndex);
}

// ---- header search and EXIF marker test ----

int64_t RDSearchTIFFHeader(TStream* Stream) {
    const int64_t Start = Stream->GetPosition();
    const int64_t Size = Stream->GetSize();
    std::vector<uint8_t> Buf(131072);
    const int64_t Got = std::max<int64_t>(Stream->Read(Buf.data(), int64_t(Buf.size())), 0);
    Stream->SetPosition(Start);
    for (int64_t I = 0; I + 8 <= Got; ++I) {
        const uint8_t* P = &Buf[size_t(I)];
        const uint16_t Order = LoadLE16(P);
        if (Order != 0x4949 && Order != 0x4D4D) continue;
        const bool Big = Order == 0x4D4D;
        const uint16_t Ver = Load16(P + 2, Big);
        const auto First = static_cast<int32_t>(Load32(P + 4, Big));
        if ((Ver == 42 || Ver == 0x4F52 || Ver == 0x5352) && First >= 0 && First < Size) return I;
    }
    return -1;
}

bool RDIsEXIFMarker(const void* Data, int Length) {
    if (!Data || Length <= 0) return false;
    const auto* P = static_cast<const char*>(Data);
    const auto* End = static_cast<const char*>(std::memchr(P, 0, size_t(Length)));
    const size_t Len = End ? size_t(End - P) : size_t(Length);
    return Len == 4 && std::memcmp(P, "Exif", 4) == 0;
}

void RDApplyEXIFOrientation(TRDBitmap* Bitmap, int Orientation) {
    if (!Bitmap) return;
    // Orientation says where stored row 0 and column 0 belong on screen; 5 stores
    // the transpose and 7 the transverse, each its own inverse.
    switch (Orientation) {
    case 2: RDFlipBitmap(Bitmap, RDFlipLeftRight); break;
    case 3: RDReorientBitmap(Bitmap, RDRotate180ToBitmap); break;
    case 4: RDFlipBitmap(Bitmap, RDFlipTopBottom); break;
    case 5: RDReorientBitmap(Bitmap, RDTransposeToBitmap); break;
    case 6: RDRotateBitmap90(Bitmap, true); break;
    case 7: RDReorientBitmap(Bitmap, RDTransverseToBitmap); break;
    case 8: RDRotateBitmap90(Bitmap, false); break;
    default: break;
    }
}

} // namespace tess
