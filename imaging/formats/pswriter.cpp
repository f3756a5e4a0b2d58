// The PostScript writer: the structuring header, one page per bitmap with its
// data ASCII85-encoded behind the procedures that decode it, and the trailer.

#include "imaging/formats/pswriter.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pdfobjects.h"
#include "imaging/core/psencoders.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/docpages.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kPS = 17;
constexpr int kPageCountWidth = 6;
constexpr const char* kCRLF = "\r\n";

enum TPSCompression : uint8_t { psRunLength, psG4, psG3, psDCT };

// Documents are read by printers and spoolers anywhere: English names, whatever the locale.
std::string CreationDate() {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = std::time(nullptr);
    std::tm l{};
    localtime_r(&t, &l);
    char text[64];
    std::snprintf(text, sizeof(text), "%s %s %02d %02d:%02d:%02d %04d", kDays[l.tm_wday % 7], kMonths[l.tm_mon % 12],
                  l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec, l.tm_year + 1900);
    return text;
}

std::string PageCountLine(int Count) {
    std::string n = std::to_string(Count);
    if (int(n.size()) < kPageCountWidth) n.append(size_t(kPageCountWidth) - n.size(), ' ');
    return "%%Pages: " + n;
}

void Line(std::string& Out, const std::string& Text) { Out += Text + kCRLF; }

// ASCII85 text of a block, line breaks and end marker included.
void AppendASCII85(std::string& Out, const uint8_t* Data, size_t Length) {
    std::vector<uint8_t> buf(Length / 4 * 5 + Length / 30 + 16);
    const uint8_t* in = Data;
    uint8_t* out = buf.data();
    int counter = 0;
    const int n = RDASCII85Encode(in, int(Length), out, counter);
    Out.append(reinterpret_cast<const char*>(buf.data()), size_t(n));
}

void AppendRunLength85(std::string& Out, const uint8_t* Data, size_t Length) {
    std::vector<uint8_t> rle(Length * 2 + 1);
    rle.resize(size_t(RDRunLengthEncode(Data, int(Length), rle.data())));
    AppendASCII85(Out, rle.data(), rle.size());
}

void Report(TRDProgressRecord& Progress, int Row, int Height) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((Row + 1) * (100.0 / Height)));
}

// The operator lines and encoded data of a bilevel page.
void BilevelPage(TRDBitmap* B, uint8_t Compression, std::string& Setup, std::string& Data,
                 TRDProgressRecord& Progress) {
    const int w = B->GetWidth(), h = B->GetHeight();
    if (Compression == psG4 || Compression == psG3) {
        const std::vector<uint8_t> rows = RDPackBilevelRows(B);
        // The coder takes 1 bits as white, the reading the filter gives by default.
        Line(Setup, std::string("currentfile /ASCII85Decode filter << /K ") + (Compression == psG4 ? "-1" : "1") +
                        " /BlackIs1 false /Columns " + std::to_string(w) + " /Rows " + std::to_string(h) +
                        " /EndOfLine false /Uncompressed true /EncodedByteAlign false /EndOfBlock false >> "
                        "/CCITTFaxDecode filter");
        const std::vector<uint8_t> codes = RDFaxEncodePage(rows, w, h, Compression == psG4);
        AppendASCII85(Data, codes.data(), codes.size());
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, 100);
        return;
    }
    // RunLength, also for a page asked for DCT, which has no bilevel form.
    Line(Setup, "currentfile /ASCII85Decode filter /RunLengthDecode filter");
    const size_t rowBytes = (size_t(w) + 7) / 8;
    std::vector<uint8_t> rows(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(&rows[rowBytes * size_t(y)], B->GetScanline(y), rowBytes);
        Report(Progress, y, h);
    }
    AppendRunLength85(Data, rows.data(), rows.size());
}

// A JPEG page; false when the JPEG writer failed.
bool DCTPage(TRDBitmap* B, TIOParamsVals& Params, TRDProgressRecord& Progress, std::string& Operands,
             std::string& Setup, std::string& Operator, std::string& Data) {
    TRDPageJPEG j = RDEncodePageJPEG(B, Params, Progress);
    if (j.Data.empty()) return false;
    const std::string w = std::to_string(B->GetWidth()), h = std::to_string(B->GetHeight());
    const std::string source = "currentfile /ASCII85Decode filter << >> /DCTDecode filter";
    if (j.Components == 4) {
        // colorimage has no decode array: inverted CMYK needs the dictionary form.
        Operands.clear();
        Line(Setup, "/DeviceCMYK setcolorspace");
        Line(Setup, "<< /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent 8 /ImageMatrix [ " + w +
                        " 0 0 " + h + " 0 0 ]" + (j.InvertedCMYK ? " /Decode [1 0 1 0 1 0 1 0]" : ""));
        Line(Setup, "/DataSource " + source + " >>");
        Operator = "image";
    } else {
        Line(Setup, source);
        Line(Setup, "false " + std::to_string(j.Components));
        Operator = "colorimage";
    }
    AppendASCII85(Data, j.Data.data(), j.Data.size());
    return true;
}

// Three procedures read a red, a green and a blue block per row.
void RunLengthColourPage(TRDBitmap* B, std::string& Setup, std::string& Data, TRDProgressRecord& Progress) {
    const int w = B->GetWidth(), h = B->GetHeight();
    for (const char* c : {"r", "g", "b"})
        Line(Setup, std::string("/") + c + "str " + std::to_string(w) + " string def");
    for (const char* c : {"r", "g", "b"})
        Line(Setup,
             std::string("{currentfile /ASCII85Decode filter /RunLengthDecode filter ") + c + "str readstring pop}");
    Line(Setup, "true 3");
    std::vector<uint8_t> plane(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = B->GetScanline(y);
        for (int x = 0; x < w; ++x) {
            plane[size_t(x)] = row[3 * size_t(x) + 2];
            plane[size_t(w) + size_t(x)] = row[3 * size_t(x) + 1];
            plane[2 * size_t(w) + size_t(x)] = row[3 * size_t(x)];
        }
        for (int k = 0; k < 3; ++k) AppendRunLength85(Data, &plane[size_t(k) * size_t(w)], size_t(w));
        Report(Progress, y, h);
    }
}

void Write(TStream* Stream, bool& Aborting, const std::string& Text) {
    SafeStreamWrite(Stream, Aborting, Text.data(), int64_t(Text.size()));
}

} // namespace

TRDPSHandle RDOpenPSStream(TStream* Stream, TIOParamsVals& Params) {
    auto doc = std::make_unique<TRDPSDocument>();
    std::string head;
    Line(head, "%!PS-Adobe-3.0");
    Line(head, "%%Creator: RododUz by DeVizodavoza");
    Line(head, "%%Title: " + Params.PS_TITLE);
    Line(head, "%%CreationDate: " + CreationDate());
    Line(head, "%%DocumentData: Clean7Bit");
    Line(head, "%%LanguageLevel: 2");
    doc->PagesPosition = Stream->GetPosition() + int64_t(head.size());
    Line(head, PageCountLine(0));
    Line(head, "%%BoundingBox: 0 0 " + std::to_string(Params.PS_PAPERWIDTH - 1) + " " +
                   std::to_string(Params.PS_PAPERHEIGHT - 1));
    Line(head, "%%EndComments");
    doc->PagePosition = Stream->GetPosition() + int64_t(head.size());
    Write(Stream, doc->Aborting, head);
    return doc;
}

void RDAddPageToPSStream(TRDPSDocument* Handle, TStream* Stream, TRDBitmap* Bitmap, TRDProgressRecord& Progress,
                         TIOParamsVals& Params) {
    if (!Handle) return;
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0 || (f != rd1g && f != rd24RGB))
        return RDReaderFail(Progress, "no PostScript page for this bitmap");
    const bool bilevel = f == rd1g;
    Params.BITSPERSAMPLE = bilevel ? 1 : 8;
    Params.SAMPLESPERPIXEL = bilevel ? 1 : 3;

    const int pw = Params.PS_PAPERWIDTH, ph = Params.PS_PAPERHEIGHT;
    int fw = 0, fh = 0;
    RDFitSizeToBox(w, h, pw, ph, fw, fh);
    const std::string sw = std::to_string(w), sh = std::to_string(h);
    // The sample line and the matrix are operands of the image operator.
    std::string operands;
    Line(operands, sw + " " + sh + " " + std::to_string(Params.BITSPERSAMPLE));
    Line(operands, "[ " + sw + " 0 0 " + sh + " 0 0 ]");
    std::string setup, data, op = bilevel ? "image" : "colorimage";
    if (bilevel) BilevelPage(Bitmap, Params.PS_COMPRESSION, setup, data, Progress);
    else if (Params.PS_COMPRESSION != psDCT || !DCTPage(Bitmap, Params, Progress, operands, setup, op, data))
        RunLengthColourPage(Bitmap, setup, data, Progress);
    if (aborting) return;

    const int page = Handle->PageCount + 1;
    std::string body;
    Line(body, "%%Page: " + std::to_string(page) + " " + std::to_string(page));
    Line(body, "0 " + std::to_string(ph) + " translate");
    Line(body, std::to_string(fw) + " -" + std::to_string(fh) + " scale");
    body += operands + setup;
    // What follows the comment up to the end marker: the operator line and the data.
    const std::string tail = op + kCRLF + data;
    Line(body, "%%BeginData:      " + std::to_string(tail.size()) + " ASCII Bytes");
    body += tail;
    Line(body, "%%EndData");
    Line(body, "showpage");

    Stream->SetPosition(Handle->PagesPosition);
    Write(Stream, aborting, PageCountLine(page));
    Stream->SetPosition(Handle->PagePosition);
    Write(Stream, aborting, body);
    if (aborting) return RDReaderFail(Progress, "PostScript page not written whole");
    Handle->PageCount = page;
    Handle->PagePosition = Stream->GetPosition();
}

bool RDClosePSStream(TRDPSHandle& Handle, TStream* Stream) {
    if (!Handle) return true;
    TRDPSHandle doc = std::move(Handle);
    Stream->SetPosition(doc->PagePosition);
    std::string trailer;
    Line(trailer, "%%Trailer");
    Line(trailer, "%%EOF");
    Write(Stream, doc->Aborting, trailer);
    return !doc->Aborting;
}

void RDWritePSStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDPSHandle doc = RDOpenPSStream(Stream, Params);
    RDAddPageToPSStream(doc.get(), Stream, Bitmap, Progress, Params);
    if (!RDClosePSStream(doc, Stream)) RDReaderFail(Progress, "PostScript header or trailer not written");
}

namespace {
// A document the component keeps open between pages, in a file of its own.
class TPSFileDocument : public TRDIODocument {
public:
    TPSFileDocument(std::unique_ptr<TStream> Stream, TIOParamsVals& Params)
        : FStream(std::move(Stream)), FHandle(RDOpenPSStream(FStream.get(), Params)) {}
    void AddPage(TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) override {
        RDAddPageToPSStream(FHandle.get(), FStream.get(), Bitmap, Progress, Params);
    }
    bool Close(TIOParamsVals&) override {
        const bool written = RDClosePSStream(FHandle, FStream.get());
        FStream.reset();
        return written;
    }

private:
    std::unique_ptr<TStream> FStream;
    TRDPSHandle FHandle;
};
} // namespace

RD_START_CODE void RDPSIOInitialize() {
    TRDIOEntry ps;
    ps.Write = RDWritePSStream;
    ps.OpenDocument = [](std::unique_ptr<TStream> Stream, TIOParamsVals& Params) -> std::unique_ptr<TRDIODocument> {
        return std::make_unique<TPSFileDocument>(std::move(Stream), Params);
    };
    RDIORegisterEntry(kPS, ps);
}

} // namespace tess
