#include "tests/support/rawsynth.h"

#include <algorithm>
#include <string>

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

Bytes FoveonOfText(const std::string& Text, uint32_t StoredWidth, uint32_t StoredHeight, uint8_t High) {
    Buffer b(false);
    b.Text("FOVb", false);
    b.PadTo(248);
    b.U32(StoredWidth);
    b.U32(StoredHeight);
    b.PadTo(1024);
    // The text block: 16-bit characters from o to the directory.
    size_t camf = b.Size();
    b.U32(0); // skipped
    b.U32(0); // skipped
    b.U32(1); // (1 + 3) x 8 = 32 bytes on from camf
    b.PadTo(camf + 32);
    b.Bytes.reserve(b.Size() + 2 * Text.size() + 16);
    for (char c : Text) b.U16(uint16_t(High << 8 | uint8_t(c)));
    size_t dir = b.Size();
    b.U32(0x11111111);
    b.U32(0x464D4143); // "CAMF"
    b.U32(uint32_t(camf));
    b.U32(uint32_t(dir));
    return b.Bytes;
}

Bytes FillerJpeg(size_t Size, int Width, int Height) {
    Buffer b(true);
    b.U16(0xFFD8);
    while (b.Size() + 4 + 19 + 2 < Size) {
        const size_t room = std::min<size_t>(Size - b.Size() - 4 - 19 - 2, 65533);
        b.U16(0xFFE1);
        b.U16(uint16_t(room + 2));
        b.PadTo(b.Size() + room);
    }
    // Baseline frame of three components, no tables after it: not decodable.
    b.U16(0xFFC0), b.U16(17), b.U8(8), b.U16(uint16_t(Height)), b.U16(uint16_t(Width)), b.U8(3);
    for (uint8_t c = 1; c <= 3; ++c) b.U8(c), b.U8(0x11), b.U8(0);
    b.U16(0xFFD9);
    return b.Bytes;
}

Bytes CiffOfOnePreview(const Bytes& Jpeg, int Groups, int Candidates) {
    constexpr uint32_t Start = 26;
    Buffer b(false);
    b.Text("II", false);
    b.U32(Start);
    b.Text("HEAPCCDR", false);
    b.PadTo(Start);
    // The sub-heap: the preview, then its records, all naming the preview.
    b.Put(Jpeg);
    const uint32_t subTable = uint32_t(b.Size() - Start);
    b.U16(uint16_t(Candidates));
    for (int i = 0; i < Candidates; ++i) b.U16(0x2007), b.U32(uint32_t(Jpeg.size())), b.U32(0);
    b.U32(subTable);
    const uint32_t subLength = uint32_t(b.Size() - Start);
    // The camera's name and sensor size, so that the file is read as the camera's.
    const uint32_t model = uint32_t(b.Size() - Start);
    b.Text(std::string("Canon\0Canon EOS D60", 19));
    const uint32_t sizes = uint32_t(b.Size() - Start);
    b.U16(0), b.U16(3152), b.U16(2068), b.U16(0);
    // The root heap holds the sub-heap and names it Groups times.
    const uint32_t rootTable = uint32_t(b.Size() - Start);
    b.U16(uint16_t(Groups + 2));
    b.U16(0x080A), b.U32(20), b.U32(model);
    b.U16(0x1031), b.U32(8), b.U32(sizes);
    for (int i = 0; i < Groups; ++i) b.U16(0x300A), b.U32(subLength), b.U32(0);
    b.U32(rootTable);
    return b.Bytes;
}

Bytes SinarOfSensor(uint32_t Width, uint32_t Height) {
    Buffer b(true);
    b.Text("8BPS", false);
    b.PadTo(14);
    b.U32(Height);
    b.U32(Width);
    b.PadTo(12582980);
    return b.Bytes;
}

} // namespace tess::test::rawsynth
