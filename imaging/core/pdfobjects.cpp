#include "imaging/core/pdfobjects.h"

#include "platform/sys/stream.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tess {

namespace {

void Put(TStream* S, const std::string& Text) { S->WriteBuffer(Text.data(), int64_t(Text.size())); }

// Shortest decimal text with "." and never an exponent, which PDF does not read;
// stands in for the library's utility routine.
std::string FloatToStrDot(double V) {
    if (!std::isfinite(V)) return "0";
    char Buf[400];
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::fixed);
    std::string S(Buf, R.ptr);
    return S == "-0" ? "0" : S;
}

// PDF names: bytes outside "!".."~", the number sign and the delimiters as #XX.
std::string EscapeName(const std::string& Name) {
    static constexpr char Special[] = "#()<>[]{}/%";
    std::string S = "/";
    for (unsigned char C : Name) {
        if (C < '!' || C > '~' || std::string_view(Special).find(char(C)) != std::string_view::npos) {
            char Hex[4];
            std::snprintf(Hex, sizeof Hex, "#%02X", C);
            S += Hex;
        } else {
            S += char(C);
        }
    }
    return S;
}

void Free(TRDPDFObject* O) {
    if (O && !O->HeldElsewhere) delete O;
}

void RecordOffset(TRDPDFObject& O, TStream* S) { O.Offset = static_cast<int32_t>(S->GetPosition()); }

} // namespace

void TRDPDFRefObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Put(Stream, std::to_string(ObjectNumber) + " " + std::to_string(Generation) + " R");
}

void TRDPDFBooleanObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Put(Stream, Value ? "true" : "false");
}

void TRDPDFNumericObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Put(Stream, FloatToStrDot(Value));
}

void TRDPDFStringObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    std::string S = "(";
    for (char C : Value) {
        switch (C) {
        case '\b': S += "\\b"; break;
        case '\t': S += "\\t"; break;
        case '\n': S += "\\n"; break;
        case '\f': S += "\\f"; break;
        case '\r': S += "\\r"; break;
        case '(': S += "\\("; break;
        case ')': S += "\\)"; break;
        case '\\': S += "\\\\"; break;
        default: S += C;
        }
    }
    Put(Stream, S + ")");
}

void TRDPDFNameObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Put(Stream, EscapeName(Value));
}

TRDPDFArrayObject::~TRDPDFArrayObject() {
    for (TRDPDFObject* O : Items) Free(O);
}

void TRDPDFArrayObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Put(Stream, "[");
    for (TRDPDFObject* O : Items) {
        O->Write(Stream);
        Put(Stream, " ");
    }
    Put(Stream, "]");
}

TRDPDFDictionaryObject::~TRDPDFDictionaryObject() {
    for (auto& [Key, Value] : FItems) Free(Value);
}

void TRDPDFDictionaryObject::AddItem(const std::string& Key, TRDPDFObject* Value) { FItems.emplace_back(Key, Value); }

void TRDPDFDictionaryObject::InsertItem(int Index, const std::string& Key, TRDPDFObject* Value) {
    if (Index < 0) Index = 0;
    if (Index > Count()) Index = Count();
    FItems.insert(FItems.begin() + Index, {Key, Value});
}

void TRDPDFDictionaryObject::SetItem(const std::string& Key, TRDPDFObject* Value) {
    for (auto& Item : FItems)
        if (Item.first == Key) {
            if (Item.second != Value) Free(Item.second);
            Item.second = Value;
            return;
        }
    AddItem(Key, Value);
}

TRDPDFObject* TRDPDFDictionaryObject::GetItem(const std::string& Key) const {
    for (const auto& Item : FItems)
        if (Item.first == Key) return Item.second;
    return nullptr;
}

void TRDPDFDictionaryObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Put(Stream, "<< ");
    for (auto& [Key, Value] : FItems) {
        Put(Stream, EscapeName(Key) + " ");
        Value->Write(Stream);
        Put(Stream, "\n");
    }
    Put(Stream, ">>");
}

TRDPDFStreamObject::TRDPDFStreamObject() : Dictionary(std::make_unique<TRDPDFDictionaryObject>()) {
    Dictionary->AddItem("Length", new TRDPDFNumericObject(0));
}

TRDPDFStreamObject::TRDPDFStreamObject(const void* AData, int Length) : TRDPDFStreamObject() {
    if (AData && Length > 0) {
        const auto* P = static_cast<const uint8_t*>(AData);
        Data.assign(P, P + Length);
    }
}

void TRDPDFStreamObject::Write(TStream* Stream) {
    RecordOffset(*this, Stream);
    Dictionary->SetItem("Length", new TRDPDFNumericObject(double(Data.size())));
    Dictionary->Write(Stream);
    Put(Stream, "\nstream\n");
    Stream->WriteBuffer(Data.data(), int64_t(Data.size()));
    Put(Stream, "\nendstream");
}

// ---- document layout ----

void RDPDFWriteHeader(TStream* Stream) {
    RDWriteLineLF(Stream, "%PDF-1.4");
    RDWriteLineLF(Stream, "%\xC8\xD2\xF0\xFE");
}

void RDPDFAddObject(TRDPDFObjectList& List, TRDPDFObject* Object) {
    List.emplace_back(Object);
    Object->Number = static_cast<int32_t>(List.size());
}

TRDPDFDictionaryObject* RDPDFAddCatalog(TRDPDFObjectList& List) {
    auto* D = new TRDPDFDictionaryObject;
    D->AddItem("Type", new TRDPDFNameObject("Catalog"));
    RDPDFAddObject(List, D);
    return D;
}

TRDPDFDictionaryObject* RDPDFAddPage(TRDPDFObjectList& List, TRDPDFPageList& Pages, TRDPDFDictionaryObject* Resources,
                                     TRDPDFArrayObject* MediaBox, int32_t ContentsNumber) {
    auto* D = new TRDPDFDictionaryObject;
    D->AddItem("Type", new TRDPDFNameObject("Page"));
    if (Resources) D->AddItem("Resources", new TRDPDFRefObject(Resources->Number, 0));
    D->AddItem("MediaBox", MediaBox);
    D->AddItem("Contents", new TRDPDFRefObject(ContentsNumber, 0));
    RDPDFAddObject(List, D);
    Pages.push_back(D);
    return D;
}

TRDPDFDictionaryObject* RDPDFAddPages(TRDPDFObjectList& List, TRDPDFPageList& Pages) {
    auto* D = new TRDPDFDictionaryObject;
    RDPDFAddObject(List, D);
    D->AddItem("Type", new TRDPDFNameObject("Pages"));
    auto* Kids = new TRDPDFArrayObject;
    for (TRDPDFDictionaryObject* Page : Pages) {
        Kids->Add(new TRDPDFRefObject(Page->Number, 0));
        Page->AddItem("Parent", new TRDPDFRefObject(D->Number, 0));
    }
    D->AddItem("Kids", Kids);
    D->AddItem("Count", new TRDPDFNumericObject(double(Pages.size())));
    if (auto* Catalog = dynamic_cast<TRDPDFDictionaryObject*>(List.front().get()); Catalog && Catalog != D)
        Catalog->AddItem("Pages", new TRDPDFRefObject(D->Number, 0));
    return D;
}

void RDPDFWriteObjects(TStream* Stream, TRDPDFObjectList& List, int64_t Base) {
    for (auto& O : List) {
        const auto P = static_cast<int32_t>(Stream->GetPosition() - Base);
        RDWriteLineLF(Stream, std::to_string(O->Number) + " 0 obj");
        O->Write(Stream);
        RDWriteLineLF(Stream, "");
        RDWriteLineLF(Stream, "endobj");
        O->Offset = P;
    }
}

void RDPDFWriteXRef(TStream* Stream, const TRDPDFObjectList& List, const TRDPDFObject* Info, int64_t Base) {
    const int64_t X = Stream->GetPosition() - Base;
    const std::string Size = std::to_string(List.size() + 1);
    RDWriteLineLF(Stream, "xref");
    RDWriteLineLF(Stream, "0 " + Size);
    RDWriteLineLF(Stream, "0000000000 65535 f ");
    for (const auto& O : List) RDWriteLineLF(Stream, RDPadLeft(std::to_string(O->Offset), 10, '0') + " 00000 n ");
    RDWriteLineLF(Stream, "trailer");
    RDWriteLineLF(Stream, "<< /Size " + Size);
    RDWriteLineLF(Stream, "/Root 1 0 R");
    if (Info) RDWriteLineLF(Stream, "/Info " + std::to_string(Info->Number) + " 0 R");
    RDWriteLineLF(Stream, ">>");
    RDWriteLineLF(Stream, "startxref");
    RDWriteLineLF(Stream, std::to_string(X));
    RDWriteLineLF(Stream, "%%EOF");
}

std::string RDPadLeft(const std::string& Text, int Length, char Character) {
    if (int(Text.size()) >= Length) return Text;
    return std::string(size_t(Length) - Text.size(), Character) + Text;
}

void RDWriteLineLF(TStream* Stream, const std::string& Text) { Put(Stream, Text + "\n"); }

void RDWriteText(TStream* Stream, const std::string& Text) { Put(Stream, Text); }

void RDWriteLineCRLF(TStream* Stream, const std::string& Text) { Put(Stream, Text + "\r\n"); }

} // namespace tess
