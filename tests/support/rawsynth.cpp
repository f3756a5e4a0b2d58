#include "tests/support/rawsynth.h"

namespace tess::test::rawsynth {

Entry Short(uint16_t Tag, uint16_t V) { return Entry{Tag, 3, 1, V, {}}; }
Entry Long(uint16_t Tag, uint32_t V) { return Entry{Tag, 4, 1, V, {}}; }
Entry LongCount(uint16_t Tag, uint32_t Count, uint32_t V) { return Entry{Tag, 4, Count, V, {}}; }

Entry Ascii(uint16_t Tag, const std::string& Text) {
    Bytes d(Text.begin(), Text.end());
    d.push_back(0);
    return Entry{Tag, 2, uint32_t(d.size()), 0, d};
}

Entry Undefined(uint16_t Tag, const Bytes& Data) { return Entry{Tag, 7, uint32_t(Data.size()), 0, Data}; }

size_t WriteIFD(Buffer& Out, const std::vector<Entry>& Entries, uint32_t Next, size_t Base) {
    Out.Align2();
    size_t at = Out.Size();
    Out.U16(uint16_t(Entries.size()));
    std::vector<size_t> value_at;
    for (const auto& e : Entries) {
        Out.U16(e.tag);
        Out.U16(e.type);
        Out.U32(e.count);
        value_at.push_back(Out.Size());
        if (e.data.empty()) {
            if (e.type == 3 && e.count < 3) {
                Out.U16(uint16_t(e.value));
                Out.U16(0);
            } else {
                Out.U32(e.value);
            }
        } else if (e.data.size() <= 4) {
            Bytes d = e.data;
            d.resize(4);
            Out.Put(d);
        } else {
            Out.U32(0);
        }
    }
    Out.U32(Next);
    for (size_t i = 0; i < Entries.size(); ++i) {
        if (Entries[i].data.size() <= 4) continue;
        Out.Align2();
        Out.Set32(value_at[i], uint32_t(Out.Size() - Base));
        Out.Put(Entries[i].data);
    }
    return at;
}

Bytes NikonMakerNote(bool Big, const std::vector<Entry>& Entries) {
    Buffer b(Big);
    b.Text("Nikon"); // 6 bytes with the zero
    b.U8(2), b.U8(0x10), b.U8(0), b.U8(0);
    size_t base = b.Size(); // 10
    b.Text(Big ? "MM" : "II", false);
    b.U16(42);
    b.U32(8);
    WriteIFD(b, Entries, 0, base);
    return b.Bytes;
}

Bytes OlympusMakerNote(bool Big, const std::vector<Entry>& Entries) {
    Buffer b(Big);
    b.Text("OLYMP");
    b.U8(1), b.U8(0);
    WriteIFD(b, Entries, 0, 0);
    return b.Bytes;
}

Bytes Heap::Build(bool Big) const {
    Buffer b(Big);
    std::vector<std::pair<uint32_t, uint32_t>> where; // offset, length
    for (const auto& r : records) {
        if (r.inline8) {
            where.push_back({0, 0});
            continue;
        }
        Bytes d = r.sub ? r.sub->Build(Big) : r.data;
        where.push_back({uint32_t(b.Size()), uint32_t(d.size())});
        b.Put(d);
    }
    uint32_t table = uint32_t(b.Size());
    b.U16(uint16_t(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        b.U16(r.type);
        if (r.inline8) {
            Bytes d = r.data;
            d.resize(8);
            b.Put(d);
        } else {
            b.U32(where[i].second);
            b.U32(where[i].first);
        }
    }
    b.U32(table);
    return b.Bytes;
}

Bytes CiffFile(bool Big, const Heap& Root) {
    Buffer b(Big);
    b.Text(Big ? "MM" : "II", false);
    b.U32(26);
    b.Text("HEAPCCDR", false);
    b.U32(0x00010002);
    b.PadTo(26);
    b.Put(Root.Build(Big));
    return b.Bytes;
}

Bytes SizedFile(size_t Size, bool Zero) {
    Bytes b(Size, 0);
    if (!Zero)
        for (size_t i = 0; i < Size; ++i) b[i] = uint8_t((i * 2654435761u) >> 13);
    return b;
}

} // namespace tess::test::rawsynth
