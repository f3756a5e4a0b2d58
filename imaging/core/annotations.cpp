#include "imaging/core/annotations.h"

#include "imaging/core/bitmap.h"
#include "platform/sys/byteorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace tess {

int32_t RDScreenDPIX = 96;
int32_t RDScreenDPIY = 96;
TRDAnnotDIBConversion RDAnnotDIBConversion;

namespace {

// A resolution of 0 or less cannot scale anything.
int32_t ScreenDPIX() { return std::max(RDScreenDPIX, 1); }
int32_t ScreenDPIY() { return std::max(RDScreenDPIY, 1); }

constexpr int32_t RecordShared = 2;   // a named block belonging to all marks
constexpr int32_t RecordMark = 5;     // the attributes of a new mark
constexpr int32_t RecordOwnBlock = 6; // a named block of the current mark
constexpr int FontHeightAt = 48;

constexpr int32_t MarkImage = 1;
constexpr int32_t MarkLine = 3;
constexpr int32_t MarkFreehand = 4;
constexpr int32_t MarkTextFirst = 7;
constexpr int32_t MarkTextLast = 10;

// Record fields are signed 32-bit little-endian integers.
int32_t LoadI32(const uint8_t* P) { return int32_t(LoadLE32(P)); }

bool IsTextMark(int32_t T) { return T >= MarkTextFirst && T <= MarkTextLast; }

class TBlockWriter {
public:
    std::vector<uint8_t> Out;

    void Int(int32_t V) {
        Out.resize(Out.size() + 4);
        StoreLE32(&Out[Out.size() - 4], V);
    }
    void Bytes(const void* P, size_t N) {
        const auto* B = static_cast<const uint8_t*>(P);
        Out.insert(Out.end(), B, B + N);
    }
    void Record(int32_t Type, int32_t Size) {
        Int(Type);
        Int(Size);
    }
    // A named block record: name, data length, data.
    void Named(int32_t Type, const char* Name, const std::vector<uint8_t>& Data) {
        Record(Type, 12);
        char N[8] = {}; // zero-padded, not terminated when all 8 are used
        std::memcpy(N, Name, std::min(std::strlen(Name), sizeof N));
        Bytes(N, 8);
        Int(int32_t(Data.size()));
        Bytes(Data.data(), Data.size());
    }
    static std::vector<uint8_t> TextData(const std::string& S) {
        std::vector<uint8_t> D(S.begin(), S.end());
        D.push_back(0);
        return D;
    }
};

std::vector<uint8_t> Ints(std::initializer_list<int32_t> Vs) {
    std::vector<uint8_t> D(Vs.size() * 4);
    size_t I = 0;
    for (int32_t V : Vs) StoreLE32(&D[4 * I++], V);
    return D;
}

} // namespace

TRDImagingObject::TRDImagingObject() = default;

TRDImagingObject::TRDImagingObject(const TRDImagingObject& Source)
    : Attributes(Source.Attributes), Points(Source.Points), Text(Source.Text), HasText(Source.HasText) {
    if (!Source.Image) return;
    Image = std::make_unique<TRDBitmap>();
    Image->Assign(Source.Image.get());
}

TRDImagingObject& TRDImagingObject::operator=(const TRDImagingObject& Source) {
    if (this == &Source) return *this;
    TRDImagingObject copy(Source);
    Attributes = copy.Attributes;
    Points = std::move(copy.Points);
    Text = std::move(copy.Text);
    HasText = copy.HasText;
    Image = std::move(copy.Image);
    return *this;
}

TRDImagingObject::~TRDImagingObject() = default;

int32_t TRDImagingObject::MarkType() const { return LoadI32(&Attributes[0]); }

int32_t TRDImagingObject::FontHeight() const { return LoadI32(&Attributes[FontHeightAt]); }

void TRDImagingObject::SetFontHeight(int32_t Height) { StoreLE32(&Attributes[FontHeightAt], Height); }

void TRDImagingAnnot::Assign(const TRDImagingAnnot* Source) {
    if (Source == this) return;
    Clear();
    if (!Source) return;
    for (const auto& O : Source->Objects) Objects.push_back(std::make_unique<TRDImagingObject>(*O));
}

void TRDImagingAnnot::LoadFromStandardBuffer(const void* Data, int Length) {
    UserChanged = false;
    if (!Data || Length < 8) return;
    const auto* P = static_cast<const uint8_t*>(Data);
    const size_t End = size_t(Length);
    const bool WideLengths = LoadI32(P + 4) == 0; // data lengths take 8 bytes

    TRDImagingObject Current;
    std::map<std::string, std::vector<uint8_t>> Blocks;

    const auto Finish = [&]() {
        const int32_t Type = Current.MarkType();
        if (Type >= 1) {
            auto O = std::make_unique<TRDImagingObject>();
            O->Attributes = Current.Attributes;
            const auto Block = [&](const char* Name) -> const std::vector<uint8_t>* {
                auto It = Blocks.find(Name);
                return It == Blocks.end() ? nullptr : &It->second;
            };
            if (Type == MarkImage) {
                if (const auto* B = Block("OiDIB"); B && RDAnnotDIBConversion.ToBitmap) {
                    auto Image = std::make_unique<TRDBitmap>();
                    // A DIB that does not decode leaves the mark without an image.
                    if (RDAnnotDIBConversion.ToBitmap(B->data(), B->size(), Image.get()) && !Image->IsEmpty())
                        O->Image = std::move(Image);
                }
            } else if (Type == MarkLine || Type == MarkFreehand) {
                if (const auto* B = Block("OiAnoDat"); B && B->size() >= 8) {
                    const size_t N = std::min<size_t>(size_t(std::max(LoadI32(B->data() + 4), 0)), (B->size() - 8) / 8);
                    for (size_t I = 0; I < N; ++I)
                        O->Points.push_back({LoadI32(B->data() + 8 + 8 * I), LoadI32(B->data() + 12 + 8 * I)});
                }
            } else if (IsTextMark(Type)) {
                if (const auto* B = Block("OiAnText"); B && B->size() >= 16) {
                    int32_t Scale = LoadI32(B->data() + 8);
                    const size_t L = std::min<size_t>(size_t(std::max(LoadI32(B->data() + 12), 0)), B->size() - 16);
                    const char* T = reinterpret_cast<const char*>(B->data() + 16);
                    O->Text.assign(T, strnlen(T, L));
                    O->HasText = true;
                    if (Scale == 0) Scale = 72000 / ScreenDPIY();
                    const double H = 72000.0 / Scale * O->FontHeight() / ScreenDPIY();
                    O->SetFontHeight(int32_t(std::clamp(std::nearbyint(H), double(INT32_MIN), double(INT32_MAX))));
                }
            }
            Objects.push_back(std::move(O));
        }
        Current = TRDImagingObject();
        Blocks.clear();
    };

    size_t Pos = 8;
    while (Pos + 8 <= End) {
        const int32_t Type = LoadI32(P + Pos);
        const uint32_t Size = uint32_t(LoadI32(P + Pos + 4));
        Pos += 8;
        if (Type == RecordMark) {
            Finish();
            const size_t N = std::min<size_t>(TRDImagingObject::AttributesSize, End - Pos);
            std::memcpy(Current.Attributes.data(), P + Pos, N);
            Pos += TRDImagingObject::AttributesSize;
        } else if (Type == RecordShared || Type == RecordOwnBlock) {
            const size_t Head = WideLengths ? 16 : 12;
            if (Pos + Head > End) break;
            char Name[9] = {};
            std::memcpy(Name, P + Pos, 8);
            const size_t L = uint32_t(LoadI32(P + Pos + 8));
            Pos += Head;
            const size_t Avail = std::min(L, End - Pos);
            if (Type == RecordOwnBlock) Blocks[Name].assign(P + Pos, P + Pos + Avail);
            Pos += Avail;
        } else {
            // Unknown records are stepped over whole, not read as records.
            Pos += std::min<size_t>(Size, End - Pos);
        }
    }
    Finish();
    UserChanged = false;
}

void TRDImagingAnnot::SaveToStandardBuffer(std::vector<uint8_t>& Buffer) const {
    Buffer.clear();
    if (Objects.empty()) return;
    TBlockWriter W;
    W.Int(0);
    W.Int(1);
    W.Named(RecordShared, "OiGroup", TBlockWriter::TextData("0"));
    W.Named(RecordShared, "OiIndex", TBlockWriter::TextData("1"));
    for (size_t I = 0; I < Objects.size(); ++I) {
        const TRDImagingObject& O = *Objects[I];
        W.Record(RecordMark, TRDImagingObject::AttributesSize);
        W.Bytes(O.Attributes.data(), O.Attributes.size());
        const int32_t Type = O.MarkType();
        if (Type == MarkImage) {
            auto Rotation = Ints({1, 1000, ScreenDPIX(), ScreenDPIY(), ScreenDPIX(), ScreenDPIY(), 0, 0});
            Rotation.resize(56, 0);
            W.Named(RecordOwnBlock, "OiAnoDat", Rotation);
            if (O.Image && !O.Image->IsEmpty() && RDAnnotDIBConversion.FromBitmap) {
                const std::vector<uint8_t> DIB = RDAnnotDIBConversion.FromBitmap(O.Image.get(), O.ImageDPI);
                if (!DIB.empty()) W.Named(RecordOwnBlock, "OiDIB", DIB);
            }
        } else if (Type == MarkLine || Type == MarkFreehand) {
            const auto N = int32_t(O.Points.size());
            auto D = Ints({N, N});
            for (const POINT& Pt : O.Points) {
                const auto XY = Ints({Pt.x, Pt.y});
                D.insert(D.end(), XY.begin(), XY.end());
            }
            W.Named(RecordOwnBlock, "OiAnoDat", D);
        } else if (IsTextMark(Type)) {
            auto D = Ints({0, 1000, 72000 / ScreenDPIY(), int32_t(O.Text.size())});
            D.insert(D.end(), O.Text.begin(), O.Text.end());
            D.push_back(0);
            W.Named(RecordOwnBlock, "OiAnText", D);
        }
        W.Named(RecordOwnBlock, "OiGroup", TBlockWriter::TextData("0"));
        W.Named(RecordOwnBlock, "OiIndex", TBlockWriter::TextData(std::to_string(I)));
    }
    Buffer = std::move(W.Out);
}

} // namespace tess
