// The PDF writer: catalog and shared resources at open, an image XObject, its
// content stream and its page per bitmap, the page tree, the information
// dictionary and the cross-reference table at close.

#include "imaging/formats/pdfwriter.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pdfobjects.h"
#include "imaging/core/psencoders.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/docpages.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"

#include <ctime>
#include <string>
#include <vector>

namespace tess {

struct TRDPDFDocument {
    TRDPDFObjectList Objects;
    TRDPDFPageList Pages;
    std::vector<TRDPDFStreamObject*> Images;
    std::vector<TRDPDFStreamObject*> Contents;
    TRDPDFDictionaryObject* Catalog = nullptr;
    TRDPDFDictionaryObject* Resources = nullptr;
    TRDPDFDictionaryObject* XObjects = nullptr; // inside Resources
};

void TRDPDFDocumentFree::operator()(TRDPDFDocument* Document) const { delete Document; }

namespace {

constexpr int32_t kPDF = 18;

enum TPDFCompression : uint8_t { pdfNone, pdfRunLength, pdfG4, pdfG3, pdfDCT, pdfLZW };

TRDPDFNameObject* Name(const char* Text) { return new TRDPDFNameObject(Text); }
TRDPDFNumericObject* Number(double Value) { return new TRDPDFNumericObject(Value); }

void SetData(TRDPDFStreamObject* S, std::vector<uint8_t> Data) { S->Data = std::move(Data); }

std::vector<uint8_t> RunLength(const std::vector<uint8_t>& Data) {
    std::vector<uint8_t> out(Data.size() * 2 + 1);
    out.resize(size_t(RDRunLengthEncode(Data.data(), int(Data.size()), out.data())));
    return out;
}

TRDTIFFLZWEncoder LZWEncoder(const TIOParamsVals& Params) {
    return Params.TIFF_LZWEncoder ? Params.TIFF_LZWEncoder : RDLZWTIFFEncoder;
}

void AddFilterArray(TRDPDFDictionaryObject* D, const char* Filter) {
    auto* a = new TRDPDFArrayObject;
    a->Add(Name(Filter));
    D->AddItem("Filter", a);
}

void AddFaxParams(TRDPDFDictionaryObject* D, bool Group4, int W, int H) {
    D->AddItem("Filter", Name("CCITTFaxDecode"));
    auto* p = new TRDPDFDictionaryObject;
    p->AddItem("K", Number(Group4 ? -1 : 1));
    // The coder takes 1 bits as white, the reading the filter gives by default.
    p->AddItem("BlackIs1", new TRDPDFBooleanObject(false));
    p->AddItem("Columns", Number(W));
    p->AddItem("Rows", Number(H));
    p->AddItem("EndOfLine", new TRDPDFBooleanObject(false));
    p->AddItem("Uncompressed", new TRDPDFBooleanObject(true));
    p->AddItem("EncodedByteAlign", new TRDPDFBooleanObject(false));
    p->AddItem("EndOfBlock", new TRDPDFBooleanObject(false));
    D->AddItem("DecodeParms", p);
}

void BilevelImage(TRDPDFStreamObject* S, TRDBitmap* B, TIOParamsVals& Params, bool& Aborting) {
    TRDPDFDictionaryObject* d = S->Dictionary.get();
    const int w = B->GetWidth(), h = B->GetHeight();
    // DCT has no bilevel form: Group 3 stands in, and the caller sees it.
    if (Params.PDF_COMPRESSION == pdfDCT) Params.PDF_COMPRESSION = pdfG3;
    std::vector<uint8_t> rows = RDPackBilevelRows(B);
    switch (Params.PDF_COMPRESSION) {
    case pdfRunLength:
        SetData(S, RunLength(rows));
        AddFilterArray(d, "RunLengthDecode");
        break;
    case pdfG4:
    case pdfG3:
        SetData(S, RDFaxEncodePage(rows, w, h, Params.PDF_COMPRESSION == pdfG4));
        AddFaxParams(d, Params.PDF_COMPRESSION == pdfG4, w, h);
        break;
    case pdfLZW: {
        std::vector<uint8_t> out;
        if (RDLZWEncodeRows(LZWEncoder(Params), rows, (int64_t(w) + 7) / 8, Aborting, out)) {
            SetData(S, std::move(out));
            d->AddItem("Filter", Name("LZWDecode"));
        } else {
            SetData(S, RunLength(rows));
            AddFilterArray(d, "RunLengthDecode");
        }
        break;
    }
    default: SetData(S, std::move(rows)); break; // no compression, or one no bilevel page knows
    }
    d->AddItem("ColorSpace", Name("DeviceGray"));
    d->AddItem("BitsPerComponent", Number(1));
}

void ColourImage(TRDPDFStreamObject* S, TRDBitmap* B, TIOParamsVals& Params, TRDProgressRecord& Progress,
                 bool& Aborting) {
    TRDPDFDictionaryObject* d = S->Dictionary.get();
    const char* space = "DeviceRGB";
    bool invertCMYK = false;
    if (Params.PDF_COMPRESSION == pdfDCT) {
        TRDPageJPEG j = RDEncodePageJPEG(B, Params, Progress);
        if (!j.Data.empty()) {
            SetData(S, std::move(j.Data));
            d->AddItem("Filter", Name("DCTDecode"));
            space = j.Components == 1 ? "DeviceGray" : j.Components == 4 ? "DeviceCMYK" : "DeviceRGB";
            invertCMYK = j.Components == 4 && j.InvertedCMYK;
        } else {
            SetData(S, RDPackRGBRows(B));
        }
    } else if (Params.PDF_COMPRESSION == pdfLZW) {
        std::vector<uint8_t> rows = RDPackRGBRows(B), out;
        if (RDLZWEncodeRows(LZWEncoder(Params), rows, int64_t(B->GetWidth()) * 3, Aborting, out)) {
            SetData(S, std::move(out));
            d->AddItem("Filter", Name("LZWDecode"));
        } else {
            SetData(S, RunLength(rows));
            AddFilterArray(d, "RunLengthDecode");
        }
    } else {
        SetData(S, RDPackRGBRows(B));
    }
    d->AddItem("ColorSpace", Name(space));
    if (invertCMYK) {
        auto* decode = new TRDPDFArrayObject;
        for (int i = 0; i < 4; ++i) decode->Add(Number(1)), decode->Add(Number(0));
        d->AddItem("Decode", decode);
    }
    d->AddItem("BitsPerComponent", Number(8));
}

std::string Now(const char* Format) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof(text), Format, &local));
}

void AddInfoText(TRDPDFDictionaryObject* Info, const char* Key, const std::string& Value) {
    if (!Value.empty()) Info->AddItem(Key, new TRDPDFStringObject(Value));
}

} // namespace

TRDPDFHandle RDOpenPDFStream() {
    TRDPDFHandle doc(new TRDPDFDocument);
    doc->Catalog = RDPDFAddCatalog(doc->Objects);
    doc->Resources = new TRDPDFDictionaryObject;
    auto* procSet = new TRDPDFArrayObject;
    procSet->Add(Name("PDF"));
    procSet->Add(Name("ImageB"));
    doc->Resources->AddItem("ProcSet", procSet);
    doc->XObjects = new TRDPDFDictionaryObject;
    doc->Resources->AddItem("XObject", doc->XObjects);
    RDPDFAddObject(doc->Objects, doc->Resources);
    return doc;
}

void RDAddPageToPDFStream(TRDPDFDocument* Handle, TRDBitmap* Bitmap, TIOParamsVals& Params,
                          TRDProgressRecord& Progress) {
    if (!Handle) return;
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0 || (f != rd1g && f != rd24RGB)) return RDReaderFail(Progress, "no PDF page for this bitmap");
    const bool bilevel = f == rd1g;
    Params.BITSPERSAMPLE = bilevel ? 1 : 8;
    Params.SAMPLESPERPIXEL = bilevel ? 1 : 3;

    auto* image = new TRDPDFStreamObject;
    image->Dictionary->InsertItem(0, "Type", Name("XObject"));
    image->Dictionary->InsertItem(1, "Subtype", Name("Image"));
    if (bilevel) BilevelImage(image, Bitmap, Params, aborting);
    else ColourImage(image, Bitmap, Params, Progress, aborting);
    image->Dictionary->AddItem("Width", Number(w));
    image->Dictionary->AddItem("Height", Number(h));
    RDPDFAddObject(Handle->Objects, image);
    Handle->Images.push_back(image);
    const std::string k = std::to_string(Handle->Images.size());

    const int pw = Params.PDF_PAPERWIDTH, ph = Params.PDF_PAPERHEIGHT;
    int fw = 0, fh = 0;
    RDFitSizeToBox(w, h, pw, ph, fw, fh);
    const std::string text = "q\n" + std::to_string(fw) + " 0 0 " + std::to_string(fh) + " 0 " +
                             std::to_string(ph - fh) + " cm\n/lm" + k + " Do\nQ";
    auto* content = new TRDPDFStreamObject(text.data(), int(text.size()));
    RDPDFAddObject(Handle->Objects, content);
    Handle->Contents.push_back(content);

    Handle->XObjects->AddItem("lm" + k, new TRDPDFRefObject(image->Number, 0));
    auto* box = new TRDPDFArrayObject;
    for (int v : {0, 0, pw, ph}) box->Add(Number(v));
    RDPDFAddPage(Handle->Objects, Handle->Pages, Handle->Resources, box, content->Number);
}

void RDClosePDFStream(TRDPDFHandle& Handle, TStream* Stream, TIOParamsVals& Params, TRDProgressRecord* Progress) {
    if (!Handle) return;
    TRDPDFHandle doc = std::move(Handle);
    RDPDFAddPages(doc->Objects, doc->Pages);
    auto* info = new TRDPDFDictionaryObject;
    AddInfoText(info, "Title", Params.PDF_TITLE);
    AddInfoText(info, "Author", Params.PDF_AUTHOR);
    AddInfoText(info, "Subject", Params.PDF_SUBJECT);
    AddInfoText(info, "Keywords", Params.PDF_KEYWORDS);
    AddInfoText(info, "Creator", Params.PDF_CREATOR);
    AddInfoText(info, "Producer", Params.PDF_PRODUCER);
    info->AddItem("CreationDate", new TRDPDFStringObject("D:" + Now("%Y%m%d%H%M%S")));
    RDPDFAddObject(doc->Objects, info);

    bool localAbort = false;
    bool& aborting = Progress && Progress->AbortFlag ? *Progress->AbortFlag : localAbort;
    // The object writers take a short write as an error; here it is the aborting flag.
    try {
        const int64_t start = Stream->GetPosition();
        RDPDFWriteHeader(Stream);
        RDPDFWriteObjects(Stream, doc->Objects, start);
        RDPDFWriteXRef(Stream, doc->Objects, info, start);
    } catch (const EWriteError&) {
        aborting = true;
        if (Progress) RDReaderFail(*Progress, "PDF document not written whole");
    }
}

void RDWritePDFStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    TRDPDFHandle doc = RDOpenPDFStream();
    RDAddPageToPDFStream(doc.get(), Bitmap, Params, Progress);
    if (Progress.AbortFlag && *Progress.AbortFlag) return;
    RDClosePDFStream(doc, Stream, Params, &Progress);
}

namespace {
// A document the component keeps open between pages; written whole at close.
class TPDFFileDocument : public TRDIODocument {
public:
    explicit TPDFFileDocument(std::unique_ptr<TStream> Stream)
        : FStream(std::move(Stream)), FHandle(RDOpenPDFStream()) {}
    void AddPage(TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) override {
        RDAddPageToPDFStream(FHandle.get(), Bitmap, Params, Progress);
    }
    bool Close(TIOParamsVals& Params) override {
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDClosePDFStream(FHandle, FStream.get(), Params, &progress);
        FStream.reset();
        return !aborting;
    }

private:
    std::unique_ptr<TStream> FStream;
    TRDPDFHandle FHandle;
};
} // namespace

RD_START_CODE void RDPDFIOInitialize() {
    TRDIOEntry pdf;
    pdf.Write = RDWritePDFStream;
    pdf.OpenDocument = [](std::unique_ptr<TStream> Stream, TIOParamsVals&) -> std::unique_ptr<TRDIODocument> {
        return std::make_unique<TPDFFileDocument>(std::move(Stream));
    };
    RDIORegisterEntry(kPDF, pdf);
}

} // namespace tess
