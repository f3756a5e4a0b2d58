#include "imaging/core/tiffdirectory.h"

#include "platform/sys/byteorder.h"

#include "imaging/core/annotations.h"
#include "imaging/core/icc.h"
#include "imaging/core/iptc.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/tiffhandler.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace tess {

namespace {

constexpr int32_t MaxTextCount = 0xFFFFF;

int64_t StreamSize(const TTIFFDirectoryReader& Reader) { return Reader.Stream ? Reader.Stream->GetSize() : 0; }

// Reads up to Count bytes at Pos; bytes the stream does not hold stay zero.
int64_t ReadAt(const TTIFFDirectoryReader& Reader, int64_t Pos, void* Buffer, int64_t Count) {
    // An empty tag has no buffer to clear (an empty vector's data may be null).
    if (Count <= 0) return 0;
    std::memset(Buffer, 0, static_cast<size_t>(Count));
    if (!Reader.Stream || Pos < 0) return 0;
    Reader.Stream->SetPosition(Pos);
    return Reader.Stream->Read(Buffer, Count);
}

uint16_t ReadU16At(const TTIFFDirectoryReader& Reader, int64_t Pos) {
    uint8_t B[2];
    ReadAt(Reader, Pos, B, 2);
    uint16_t V = LoadLE16(B);
    return Reader.LittleEndian ? V : Swap16(V);
}

uint32_t ReadU32At(const TTIFFDirectoryReader& Reader, int64_t Pos) {
    uint8_t B[4];
    ReadAt(Reader, Pos, B, 4);
    uint32_t V = LoadLE32(B);
    return Reader.LittleEndian ? V : Swap32(V);
}

// True when Length bytes at the entry's offset lie inside the stream.
bool ValuesInStream(const TTIFFDirectoryReader& Reader, uint32_t Value, int64_t Length) {
    const int64_t Pos = Reader.BaseOffset + Value;
    return Length >= 0 && Pos >= 0 && Pos + Length <= StreamSize(Reader);
}

// The bytes of Length at the entry's offset that the stream holds.
int64_t HeldInStream(const TTIFFDirectoryReader& Reader, uint32_t Value, int64_t Length) {
    const int64_t Pos = Reader.BaseOffset + Value;
    return Pos < 0 ? 0 : std::clamp<int64_t>(StreamSize(Reader) - Pos, 0, std::max<int64_t>(Length, 0));
}

// A value read whole is memory of the load under way: false when its meter
// refuses it (the meter keeps the reason), and the value is then left out.
bool ValueAllowed(int64_t Bytes) { return RDLoadMemoryAllowed(Bytes); }

uint16_t InlineShort(const TTIFFDirectoryReader& Reader, uint32_t Value, int Half) {
    // Half 0 is the first short in file order.
    if (Reader.LittleEndian) return Half == 0 ? Value & 0xFFFF : Value >> 16;
    return Half == 0 ? Value >> 16 : Value & 0xFFFF;
}

// The four bytes of the value field in file order.
void FieldBytes(const TTIFFDirectoryReader& Reader, uint32_t Value, uint8_t Out[4]) {
    const uint32_t V = Reader.LittleEndian ? Value : Swap32(Value);
    for (int I = 0; I < 4; ++I) Out[I] = static_cast<uint8_t>(V >> (8 * I));
}

// Turns big-endian values of a field type into little-endian ones in place.
void SwapValues(uint8_t* P, int64_t Length, uint16_t Type) {
    int Unit = RDTIFFTypeSize(Type);
    if (Type == rdtRATIONAL || Type == rdtSRATIONAL) Unit = 4; // two 32-bit halves
    if (Unit < 2) return;
    for (int64_t I = 0; I + Unit <= Length; I += Unit) std::reverse(P + I, P + I + Unit);
}

const TTIFFTagEntry* Find(const TTIFFDirectoryReader& Reader, uint16_t Tag) {
    const int I = RDTIFFFindTag(Tag, Reader);
    return I < 0 ? nullptr : &Reader.Entries[I];
}

} // namespace

int RDTIFFTypeSize(uint16_t FieldType) {
    static constexpr int Sizes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return FieldType <= 12 ? Sizes[FieldType] : 0;
}

namespace {

// Offsets of the directories walked so far. Chains mostly run forward through the
// file and stay a sorted list; an offset behind the furthest one goes to a tree.
class TWalkedOffsets {
public:
    bool Insert(int64_t Offset) {
        if (FOthers.empty() && (FAscending.empty() || Offset > FAscending.back())) {
            FAscending.push_back(Offset);
            return true;
        }
        if (std::binary_search(FAscending.begin(), FAscending.end(), Offset)) return false;
        return FOthers.insert(Offset).second;
    }

private:
    std::vector<int64_t> FAscending;
    std::set<int64_t> FOthers;
};

// The bytes of a chain read a block at a time: a directory costs at most one read
// of the stream, and a run of small directories, forwards or backwards, one read
// per block. The block is small, so a chain that jumps about reads little more
// than its directories.
class TChainWindow {
public:
    explicit TChainWindow(TStream* S) : FStream(S), FSize(S->GetSize()) {}

    // The Count bytes at Pos; null when the stream does not hold them all.
    const uint8_t* Bytes(int64_t Pos, int64_t Count) {
        if (Pos < 0 || Count < 0 || Pos + Count > FSize) return nullptr;
        if (Pos < FStart || Pos + Count > FStart + int64_t(FData.size())) {
            const int64_t Want = std::min(std::max(Count, kBlock), FSize);
            // The block holds at least a whole one-entry directory from Pos, so its
            // entry count comes with the rest of it.
            const int64_t Cover = std::min(std::max(Count, kSmallestDirectory), FSize - Pos);
            int64_t From = std::min(Pos, FSize - Want);
            // Walking backwards, the block ends where the last one began.
            if (Pos < FStart && Pos + Cover <= FStart && FStart - Want <= Pos)
                From = std::max<int64_t>(FStart - Want, 0);
            FData.resize(size_t(Want));
            FStream->SetPosition(From);
            const int64_t Got = FStream->Read(FData.data(), Want);
            FData.resize(size_t(std::clamp<int64_t>(Got, 0, Want)));
            FStart = From;
            if (Pos + Count > FStart + int64_t(FData.size())) return nullptr;
        }
        return FData.data() + (Pos - FStart);
    }

private:
    static constexpr int64_t kBlock = 1024;
    static constexpr int64_t kSmallestDirectory = 2 + 12 + 4;
    TStream* FStream;
    int64_t FSize;
    int64_t FStart = 0;
    std::vector<uint8_t> FData;
};

void LoadEntries(TTIFFDirectoryReader& Reader, const uint8_t* Raw, uint16_t N) {
    // Each entry is a record of the load under way.
    RDLoadWorkAllowed(TRDLoadWork::Record, N);
    Reader.Entries.resize(N);
    for (size_t I = 0; I < N; ++I) {
        const uint8_t* P = Raw + 12 * I;
        TTIFFTagEntry& E = Reader.Entries[I];
        E.Tag = LoadLE16(P);
        E.FieldType = LoadLE16(P + 2);
        E.Count = static_cast<int32_t>(LoadLE32(P + 4));
        E.Value = LoadLE32(P + 8);
        if (!Reader.LittleEndian) {
            E.Tag = Swap16(E.Tag);
            E.FieldType = Swap16(E.FieldType);
            E.Count = static_cast<int32_t>(Swap32(static_cast<uint32_t>(E.Count)));
            E.Value = Swap32(E.Value);
        }
    }
    Reader.EntryCount = N;
}

// Walks the chain from FirstOffset, loading directory Index, and counts what it
// walked into Count; with StopWhenLoaded the walk ends at directory Index.
bool WalkChain(int Index, int64_t FirstOffset, TTIFFDirectoryReader& Reader, int& Count, bool StopWhenLoaded) {
    Reader.Entries.clear();
    Reader.EntryCount = 0;
    Count = 0;
    if (!Reader.Stream) return false;
    TChainWindow Window(Reader.Stream);
    const int64_t Size = Reader.Stream->GetSize();
    bool Loaded = false;
    TWalkedOffsets Walked;
    int64_t Offset = FirstOffset;
    while (Offset != 0) {
        // A chain that comes back to a directory already walked would never end;
        // each directory walked is a record of the load under way, which ends
        // the walk when its meter refuses more.
        if (!Walked.Insert(Offset) || !RDLoadWorkAllowed(TRDLoadWork::Record, 1)) break;
        const int64_t Pos = Reader.BaseOffset + Offset;
        const uint8_t* Head = Window.Bytes(Pos, 2);
        if (!Head) break;
        const uint16_t N = Reader.LittleEndian ? LoadLE16(Head) : LoadBE16(Head);
        if (N == 0) break;
        const int64_t EntriesEnd = Pos + 2 + 12 * int64_t(N);
        // The next offset comes with the entries, so a directory is one read; the
        // stream's end may cut it short (its missing bytes read as zero).
        const int64_t NextBytes = std::clamp<int64_t>(Size - EntriesEnd, 0, 4);
        const uint8_t* Body = Window.Bytes(Pos + 2, 12 * int64_t(N) + NextBytes);
        if (!Body) break; // cut short: neither loaded nor counted
        if (Count == Index) {
            LoadEntries(Reader, Body, N);
            Loaded = true;
            if (StopWhenLoaded) break;
        }
        if (EntriesEnd >= Size) break; // no room for the next offset: not counted
        uint8_t NextField[4] = {};
        std::memcpy(NextField, Body + 12 * size_t(N), size_t(NextBytes));
        int64_t Next = static_cast<int32_t>(Reader.LittleEndian ? LoadLE32(NextField) : LoadBE32(NextField));
        if (Next == Offset || Next < 8 || Reader.BaseOffset + Next >= Size) Next = 0;
        ++Count;
        Offset = Next;
    }
    return Loaded;
}

} // namespace

bool RDTIFFReadDirectory(int Index, int64_t FirstOffset, TTIFFDirectoryReader& Reader, int& Count) {
    return WalkChain(Index, FirstOffset, Reader, Count, false);
}

bool RDTIFFLoadDirectory(int Index, int64_t FirstOffset, TTIFFDirectoryReader& Reader) {
    int Count = 0;
    return WalkChain(Index, FirstOffset, Reader, Count, true);
}

int RDTIFFFindTag(uint16_t Tag, const TTIFFDirectoryReader& Reader) {
    for (size_t I = 0; I < Reader.Entries.size(); ++I)
        if (Reader.Entries[I].Tag == Tag) return static_cast<int>(I);
    return -1;
}

int32_t RDTIFFGetInteger(const TTIFFDirectoryReader& Reader, uint16_t Tag, int32_t Default) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E) return Default;
    switch (E->FieldType) {
    case rdtSHORT: return InlineShort(Reader, E->Value, 0);
    case rdtBYTE: return Reader.LittleEndian ? E->Value & 0xFF : E->Value >> 24;
    default: return static_cast<int32_t>(E->Value);
    }
}

int32_t RDTIFFGetEntryIntegerAt(const TTIFFDirectoryReader& Reader, const TTIFFTagEntry& Entry, int Index) {
    if (Index < 0) return 0;
    if (Entry.FieldType == rdtLONG) {
        if (Entry.Count <= 1) return static_cast<int32_t>(Entry.Value);
        return static_cast<int32_t>(ReadU32At(Reader, Reader.BaseOffset + Entry.Value + 4 * int64_t(Index)));
    }
    if (Entry.FieldType == rdtSHORT) {
        if (Entry.Count <= 1) return InlineShort(Reader, Entry.Value, 0);
        if (Entry.Count == 2) return InlineShort(Reader, Entry.Value, Index == 0 ? 0 : 1);
        return ReadU16At(Reader, Reader.BaseOffset + Entry.Value + 2 * int64_t(Index));
    }
    return 0;
}

int32_t RDTIFFGetIntegerAt(const TTIFFDirectoryReader& Reader, uint16_t Tag, int Index, int32_t Default) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E || Index < 0 || Index >= E->Count) return Default;
    if (E->FieldType != rdtSHORT && E->FieldType != rdtLONG) return Default;
    return RDTIFFGetEntryIntegerAt(Reader, *E, Index);
}

int RDTIFFGetIntegerArray(const TTIFFDirectoryReader& Reader, std::vector<int32_t>& Values, uint16_t Tag) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E || E->Count <= 0) return 0;
    // A count from the file allocates only when its values are really there.
    const int64_t Bytes = int64_t(E->Count) * std::max(RDTIFFTypeSize(E->FieldType), 1);
    if (Bytes > 4 && !ValuesInStream(Reader, E->Value, Bytes)) return 0;
    if (!ValueAllowed(int64_t(E->Count) * int64_t(sizeof(int32_t)) + (Bytes > 4 ? Bytes : 0))) return 0;
    Values.assign(size_t(E->Count), 0);
    if (Bytes <= 4 || (E->FieldType != rdtSHORT && E->FieldType != rdtLONG)) {
        for (int32_t I = 0; I < E->Count; ++I) Values[size_t(I)] = RDTIFFGetEntryIntegerAt(Reader, *E, I);
        return E->Count;
    }
    // Strip and tile tables can hold a value per few bytes of the file: one read.
    std::vector<uint8_t> Data(static_cast<size_t>(Bytes));
    ReadAt(Reader, Reader.BaseOffset + E->Value, Data.data(), Bytes);
    const bool Big = !Reader.LittleEndian;
    for (size_t I = 0; I < Values.size(); ++I)
        Values[I] =
            E->FieldType == rdtLONG ? static_cast<int32_t>(Load32(&Data[4 * I], Big)) : Load16(&Data[2 * I], Big);
    return E->Count;
}

double RDTIFFGetRationalAt(const TTIFFDirectoryReader& Reader, uint16_t Tag, int Index) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E || Index < 0 || Index >= E->Count) return 0;
    const int64_t Pos = Reader.BaseOffset + E->Value + 8 * int64_t(Index);
    const auto Num = static_cast<int32_t>(ReadU32At(Reader, Pos));
    auto Den = static_cast<int32_t>(ReadU32At(Reader, Pos + 4));
    if (Den == 0) Den = 1;
    return double(Num) / double(Den);
}

double RDTIFFGetRational(const TTIFFDirectoryReader& Reader, uint16_t Tag) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E) return 0;
    const int64_t Pos = Reader.BaseOffset + E->Value;
    const auto Num = static_cast<int32_t>(ReadU32At(Reader, Pos));
    auto Den = static_cast<int32_t>(ReadU32At(Reader, Pos + 4));
    if (Den == 0) Den = 1;
    return double(Num) / double(Den);
}

std::vector<uint8_t> RDTIFFGetRawData(const TTIFFDirectoryReader& Reader, uint16_t Tag, int32_t& Length) {
    Length = 0;
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E || E->Count < 0 || !ValuesInStream(Reader, E->Value, E->Count) || !ValueAllowed(E->Count)) return {};
    std::vector<uint8_t> Data(size_t(E->Count));
    ReadAt(Reader, Reader.BaseOffset + E->Value, Data.data(), E->Count);
    Length = E->Count;
    return Data;
}

std::string RDTIFFGetInlineString(const TTIFFDirectoryReader& Reader, uint16_t Tag) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E || E->Count < 1 || E->Count > MaxTextCount) return {};
    uint8_t B[4];
    FieldBytes(Reader, E->Value, B);
    std::string S(size_t(E->Count), '\0');
    for (int I = 0; I < std::min(E->Count, 4); ++I) S[size_t(I)] = static_cast<char>(B[I]);
    return S;
}

std::string RDTIFFGetString(const TTIFFDirectoryReader& Reader, uint16_t Tag) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E) return {};
    if (E->Count <= 4) return RDTIFFGetInlineString(Reader, Tag);
    if (E->Count > MaxTextCount) return {};
    // Only what the stream holds of the text is read: a count is no reason to allocate.
    const int64_t Held = HeldInStream(Reader, E->Value, E->Count);
    if (!ValueAllowed(Held)) return {};
    std::string S(size_t(Held), '\0');
    const int64_t Got = ReadAt(Reader, Reader.BaseOffset + E->Value, S.data(), Held);
    S.resize(size_t(std::max<int64_t>(Got, 0)));
    while (!S.empty() && S.back() == '\0') S.pop_back();
    return S;
}

std::wstring RDTIFFGetWideString(const TTIFFDirectoryReader& Reader, uint16_t Tag) {
    const TTIFFTagEntry* E = Find(Reader, Tag);
    if (!E) return {};
    if (E->Count <= 4) return std::wstring(1, static_cast<wchar_t>(E->Value & 0xFFFF));
    if (E->Count > MaxTextCount) return {};
    // The text ends where the stream does.
    const int Units = int(std::min<int64_t>((E->Count - 2) / 2, HeldInStream(Reader, E->Value, E->Count) / 2));
    if (Units <= 0 || !ValueAllowed(int64_t(Units) * int64_t(2 + sizeof(wchar_t)))) return {};
    std::vector<uint8_t> Raw(size_t(Units) * 2);
    ReadAt(Reader, Reader.BaseOffset + E->Value, Raw.data(), int64_t(Raw.size()));
    std::wstring S;
    for (int I = 0; I < Units; ++I) {
        uint32_t C = LoadLE16(&Raw[size_t(I) * 2]);
        if (C >= 0xD800 && C < 0xDC00 && I + 1 < Units) {
            const uint32_t Low = LoadLE16(&Raw[size_t(I + 1) * 2]);
            if (Low >= 0xDC00 && Low < 0xE000) {
                C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
                ++I;
            }
        }
        S.push_back(static_cast<wchar_t>(C));
    }
    return S;
}

void RDTIFFLoadMakerNote(const TTIFFDirectoryReader& Reader, TRDTagsHandler& MakerNote) {
    MakerNote.Data.Clear();
    struct UpdateOnExit {
        TRDTagsHandler& H;
        ~UpdateOnExit() { H.Update(); }
    } Guard{MakerNote};

    const TTIFFTagEntry* Note = Find(Reader, 37500);
    if (!Note || static_cast<int32_t>(Note->Value) < 0 || Note->Count < 0) return;
    const int64_t Size = StreamSize(Reader);
    const int64_t Start = Reader.BaseOffset + Note->Value;
    std::vector<uint8_t> Data;
    if (Start < Size) {
        const int64_t Held = std::min<int64_t>(Note->Count, Size - Start);
        if (!ValueAllowed(Held)) return;
        Data.resize(size_t(Held));
        ReadAt(Reader, Start, Data.data(), int64_t(Data.size()));
    }
    if (Data.size() < 2) return;
    uint16_t N = LoadLE16(Data.data());
    if (!Reader.LittleEndian) N = Swap16(N);
    if (N > 256 || Data.size() < 2 + 12 * size_t(N)) return;

    std::vector<uint8_t> Out(2 + 12 * size_t(N), 0);
    uint16_t Kept = 0;
    // Entries may name the same bytes over and over: the copy holds no more
    // values than the stream has bytes, and asks the load for each.
    int64_t Copied = 0;
    for (size_t I = 0; I < N; ++I) {
        const uint8_t* P = &Data[2 + 12 * I];
        uint16_t Tag = LoadLE16(P), Type = LoadLE16(P + 2);
        uint32_t Count = LoadLE32(P + 4), Value = LoadLE32(P + 8);
        if (!Reader.LittleEndian) {
            Tag = Swap16(Tag);
            Type = Swap16(Type);
            Count = Swap32(Count);
            Value = Swap32(Value);
        }
        if (Type > 12) return; // not a directory after all: drop the whole note
        if (static_cast<int32_t>(Count) < 0 || int64_t(Count) >= Size) continue;
        const int64_t L = int64_t(Count) * RDTIFFTypeSize(Type);
        if (L > 4) {
            const int64_t Pos = Reader.BaseOffset + static_cast<int32_t>(Value);
            if (static_cast<int32_t>(Value) <= 0 || Pos + L > Size || Copied + L > Size) continue;
            if (!RDLoadMemoryAllowed(int64_t(Out.size()) + L, L)) return;
            Copied += L;
            const size_t Place = Out.size();
            Out.resize(Place + size_t(L));
            ReadAt(Reader, Pos, &Out[Place], L);
            if (!Reader.LittleEndian) SwapValues(&Out[Place], L, Type);
            Value = static_cast<uint32_t>(Place);
        } else if (!Reader.LittleEndian) {
            // Inline values go back to file order, now little-endian.
            uint8_t B[4];
            for (int K = 0; K < 4; ++K) B[K] = static_cast<uint8_t>(Value >> (24 - 8 * K));
            if (Type == rdtSHORT || Type == rdtSSHORT) {
                Value = uint32_t(B[0] << 8 | B[1]) | uint32_t(B[2] << 8 | B[3]) << 16;
            } else if (RDTIFFTypeSize(Type) == 4) {
                // a LONG is already a whole value
            } else {
                Value = LoadLE32(B);
            }
        }
        uint8_t* Q = &Out[2 + 12 * size_t(Kept)];
        Q[0] = uint8_t(Tag);
        Q[1] = uint8_t(Tag >> 8);
        Q[2] = uint8_t(Type);
        Q[3] = uint8_t(Type >> 8);
        for (int K = 0; K < 4; ++K) Q[4 + K] = uint8_t(Count >> (8 * K));
        for (int K = 0; K < 4; ++K) Q[8 + K] = uint8_t(Value >> (8 * K));
        ++Kept;
    }
    Out[0] = uint8_t(Kept);
    Out[1] = uint8_t(Kept >> 8);
    MakerNote.Data.WriteBuffer(Out.data(), int64_t(Out.size()));
}

namespace {

// The values of an entry as bytes in file order: inline or from the offset; false
// when they do not lie in the stream.
bool ValueBytes(const TTIFFDirectoryReader& Reader, const TTIFFTagEntry& E, std::vector<uint8_t>& Bytes) {
    const int Size = std::max(RDTIFFTypeSize(E.FieldType), 1);
    if (E.Count < 0) return false;
    const int64_t L = int64_t(E.Count) * Size;
    if (L <= 4) {
        uint8_t B[4];
        FieldBytes(Reader, E.Value, B);
        Bytes.assign(B, B + L);
        return true;
    }
    if (!ValuesInStream(Reader, E.Value, L) || !ValueAllowed(L)) return false;
    Bytes.resize(size_t(L));
    ReadAt(Reader, Reader.BaseOffset + E.Value, Bytes.data(), L);
    return true;
}

} // namespace

void RDTIFFReadIPTC(const TTIFFDirectoryReader& Reader, TRDIPTCInfoList& IPTC) {
    const TTIFFTagEntry* E = Find(Reader, 33723);
    std::vector<uint8_t> Bytes;
    if (!E || !ValueBytes(Reader, *E, Bytes)) {
        IPTC.Clear();
        return;
    }
    IPTC.LoadFromStandardBuffer(Bytes.data(), int(Bytes.size()));
}

void RDTIFFReadXMP(const TTIFFDirectoryReader& Reader, std::string& XMP) {
    XMP.clear();
    const TTIFFTagEntry* E = Find(Reader, 700);
    std::vector<uint8_t> Bytes;
    if (!E || (E->FieldType != rdtBYTE && E->FieldType != rdtUNDEFINED) || !ValueBytes(Reader, *E, Bytes)) return;
    if (!ValueAllowed(int64_t(Bytes.size()))) return;
    XMP.assign(Bytes.begin(), Bytes.end());
}

void RDTIFFReadImagingAnnotations(const TTIFFDirectoryReader& Reader, TRDImagingAnnot& Annotations) {
    const TTIFFTagEntry* E = Find(Reader, 32932);
    std::vector<uint8_t> Bytes;
    if (E && ValueBytes(Reader, *E, Bytes)) Annotations.LoadFromStandardBuffer(Bytes.data(), int(Bytes.size()));
}

void RDTIFFReadICCProfile(const TTIFFDirectoryReader& Reader, TRDICC& Profile) {
    const TTIFFTagEntry* E = Find(Reader, 34675);
    std::vector<uint8_t> Bytes;
    if (E && ValueBytes(Reader, *E, Bytes)) Profile.LoadFromBuffer(Bytes.data(), int(Bytes.size()));
}

std::string RDTIFFVersionIDToText(const std::vector<uint8_t>& Bytes) {
    std::string S;
    for (size_t I = 0; I < Bytes.size() && I < 4; ++I) {
        if (I) S += '.';
        S += std::to_string(Bytes[I]);
    }
    return S;
}

std::vector<uint8_t> RDTIFFTextToVersionID(const std::string& Text) {
    std::vector<uint8_t> Bytes;
    size_t Start = 0;
    for (;;) {
        const size_t Dot = Text.find('.', Start);
        const std::string Piece = Text.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start);
        int V = 0;
        bool Ok = !Piece.empty() && Piece.size() <= 9;
        for (char C : Piece) {
            if (C < '0' || C > '9') Ok = false;
            else V = V * 10 + (C - '0');
        }
        Bytes.push_back(Ok ? static_cast<uint8_t>(V) : 0);
        if (Dot == std::string::npos) break;
        Start = Dot + 1;
    }
    return Bytes;
}

} // namespace tess
