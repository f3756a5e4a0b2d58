#include "imaging/core/pdfobjects.h"
#include "imaging/core/psencoders.h"
#include "platform/sys/stream.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using test::ShellQuote;

std::string Text(TRDPDFObject& O) {
    TStringStream S;
    O.Write(&S);
    return S.GetDataString();
}

TEST(PDFObjects, WriteInPDFSyntax) {
    TRDPDFRefObject Ref(5, 0);
    EXPECT_EQ(Text(Ref), "5 0 R");
    TRDPDFBooleanObject T(true), F(false);
    EXPECT_EQ(Text(T) + Text(F), "truefalse");
    struct Num {
        double V;
        const char* S;
    };
    for (const Num& N : {Num{5, "5"}, Num{-2.5, "-2.5"}, Num{0.00001, "0.00001"}, Num{612, "612"},
                         Num{1e20, "100000000000000000000"}, Num{-0.0, "0"}}) {
        TRDPDFNumericObject O(N.V);
        EXPECT_EQ(Text(O), N.S);
    }
    TRDPDFStringObject S("a(b)\\c\t\r\n\b\f");
    EXPECT_EQ(Text(S), "(a\\(b\\)\\\\c\\t\\r\\n\\b\\f)");
    TRDPDFNameObject Name("A B");
    EXPECT_EQ(Text(Name), "/A#20B");
    TRDPDFNameObject Hash("x#y/z\xE9");
    EXPECT_EQ(Text(Hash), "/x#23y#2Fz#E9"); // "#" itself would start an escape

    TRDPDFDictionaryObject D;
    D.AddItem("Type", new TRDPDFNameObject("X"));
    D.AddItem("Length", new TRDPDFNumericObject(5));
    EXPECT_EQ(Text(D), "<< /Type /X\n/Length 5\n>>");
    D.InsertItem(0, "First", new TRDPDFBooleanObject(true));
    D.SetItem("Length", new TRDPDFNumericObject(6));
    EXPECT_EQ(Text(D), "<< /First true\n/Type /X\n/Length 6\n>>");

    TRDPDFNumericObject Shared(9);
    Shared.HeldElsewhere = true; // the array must not free it
    TRDPDFArrayObject A;
    A.Add(new TRDPDFNumericObject(0));
    A.Add(&Shared);
    EXPECT_EQ(Text(A), "[0 9 ]");

    TRDPDFStreamObject St("abc", 3);
    St.Dictionary->AddItem("Filter", new TRDPDFNameObject("RunLengthDecode"));
    TStringStream Out("xx");
    Out.Seek(0, TSeekOrigin::soEnd);
    St.Write(&Out);
    EXPECT_EQ(Out.GetDataString(), "xx<< /Length 3\n/Filter /RunLengthDecode\n>>\nstream\nabc\nendstream");
    EXPECT_EQ(St.Offset, 2);
}

TEST(PDFObjects, MinimalDocumentPassesQpdf) {
    TRDPDFObjectList List;
    TRDPDFPageList Pages;
    RDPDFAddCatalog(List);
    auto* Resources = new TRDPDFDictionaryObject;
    auto* ProcSet = new TRDPDFArrayObject;
    ProcSet->Add(new TRDPDFNameObject("PDF"));
    Resources->AddItem("ProcSet", ProcSet);
    RDPDFAddObject(List, Resources);
    const std::string Content = "q\n0 0 1 rg\n10 10 100 50 re f\nQ";
    auto* Contents = new TRDPDFStreamObject(Content.data(), int(Content.size()));
    RDPDFAddObject(List, Contents);
    auto* Box = new TRDPDFArrayObject;
    for (double V : {0.0, 0.0, 200.5, 100.0}) Box->Add(new TRDPDFNumericObject(V));
    RDPDFAddPage(List, Pages, Resources, Box, Contents->Number);
    auto* Info = new TRDPDFDictionaryObject;
    Info->AddItem("Title", new TRDPDFStringObject("A (small) \\ test"));
    Info->AddItem("Keywords", new TRDPDFNameObject("A B#C"));
    RDPDFAddObject(List, Info);
    auto* Tree = RDPDFAddPages(List, Pages);
    EXPECT_EQ(Tree->Number, 6);

    TMemoryStream S;
    RDPDFWriteHeader(&S);
    RDPDFWriteObjects(&S, List);
    RDPDFWriteXRef(&S, List, Info);
    const std::string Pdf(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
    EXPECT_EQ(Pdf.substr(0, 15), "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
    EXPECT_EQ(Pdf.substr(size_t(List[0]->Offset), 8), "1 0 obj\n");
    const size_t X = Pdf.find("xref\n");
    ASSERT_NE(X, std::string::npos);
    EXPECT_EQ(Pdf.substr(X, 49), "xref\n0 7\n0000000000 65535 f \n0000000015 00000 n \n");
    EXPECT_NE(
        Pdf.find("trailer\n<< /Size 7\n/Root 1 0 R\n/Info 5 0 R\n>>\nstartxref\n" + std::to_string(X) + "\n%%EOF\n"),
        std::string::npos);

    if (!test::HaveProgram("qpdf")) GTEST_SKIP() << "qpdf missing";
    test::TempDir Dir;
    test::WriteFile(Dir / "a.pdf", Pdf);
    const auto Check = test::RunCommand("qpdf --check " + ShellQuote(Dir / "a.pdf") + " 2>&1");
    EXPECT_EQ(Check.ExitCode, 0) << Check.Output;
    EXPECT_NE(Check.Output.find("No syntax or stream encoding errors"), std::string::npos) << Check.Output;
    EXPECT_EQ(Check.Output.find("WARNING"), std::string::npos) << Check.Output;
    // The name and the string come back as written.
    const auto Json = test::RunCommand("qpdf --json --json-key=qpdf " + ShellQuote(Dir / "a.pdf") + " 2>&1");
    EXPECT_NE(Json.Output.find("\"/Keywords\": \"/A B#C\""), std::string::npos) << Json.Output;
    EXPECT_NE(Json.Output.find("\"/Title\": \"u:A (small) \\\\ test\""), std::string::npos) << Json.Output;
}

std::string ASCII85(const std::vector<uint8_t>& In, int* Chars = nullptr) {
    std::vector<uint8_t> Out(In.size() * 2 + 16);
    const uint8_t* P = In.data();
    uint8_t* Q = Out.data();
    int Counter = 0;
    const int N = RDASCII85Encode(P, int(In.size()), Q, Counter);
    EXPECT_EQ(P, In.data() + In.size());
    EXPECT_EQ(Q, Out.data() + N);
    if (Chars) *Chars = Counter;
    return std::string(Out.begin(), Out.begin() + N);
}

TEST(PostScriptEncoders, ASCII85Vectors) {
    EXPECT_EQ(ASCII85({0, 0, 0, 0}), "z~>\r\n");
    EXPECT_EQ(ASCII85({0}), "!!~>\r\n");
    EXPECT_EQ(ASCII85({}), "~>\r\n");
    int Chars = 0;
    const std::string Long = ASCII85(std::vector<uint8_t>(64, 0xFF), &Chars); // 16 groups of 5
    EXPECT_EQ(Chars, 80);
    // The group that takes the line past 74 characters ends it.
    EXPECT_EQ(Long.find("\r\n"), 75u);
    EXPECT_EQ(Long.substr(77), "s8W-!~>\r\n");
}

TEST(PostScriptEncoders, ASCII85MatchesPython) {
    if (!test::HaveProgram("python3")) GTEST_SKIP() << "python3 missing";
    test::TempDir Dir;
    const size_t Lengths[] = {1, 2, 3, 5, 7, 1000, 4099};
    std::vector<std::vector<uint8_t>> Inputs;
    std::string Files;
    for (size_t Len : Lengths) {
        auto In = test::PatternBytes(Len, uint32_t(Len));
        for (size_t K = 8; K + 4 <= In.size() && K < 40; ++K) In[K] = 0; // whole zero groups too
        const std::string F = Dir / ("in" + std::to_string(Len));
        test::WriteFile(F, In);
        Inputs.push_back(In);
        Files += " " + ShellQuote(F);
    }
    // One interpreter for every input: one encoding per line.
    const auto R = test::RunCommand("python3 -c \"import base64,sys\n"
                                    "for f in sys.argv[1:]: print(base64.a85encode(open(f,'rb').read(),"
                                    "adobe=True).decode())\" " +
                                    Files);
    ASSERT_EQ(R.ExitCode, 0);
    std::string Expected;
    for (const auto& In : Inputs) {
        std::string Ours;
        for (char C : ASCII85(In))
            if (C != '\r' && C != '\n') Ours += C;
        Expected += "<~" + Ours + "\n";
    }
    EXPECT_EQ(R.Output, Expected);
}

std::vector<uint8_t> RunLength(const std::vector<uint8_t>& In) {
    std::vector<uint8_t> Out(In.size() * 2 + 1);
    Out.resize(size_t(RDRunLengthEncode(In.data(), int(In.size()), Out.data())));
    return Out;
}

// An independent decoder of the filter's format.
std::vector<uint8_t> RunLengthDecode(const std::vector<uint8_t>& In) {
    std::vector<uint8_t> Out;
    size_t I = 0;
    while (I < In.size() && In[I] != 128) {
        const int L = In[I++];
        if (L < 128) {
            Out.insert(Out.end(), In.begin() + long(I), In.begin() + long(I) + L + 1);
            I += size_t(L) + 1;
        } else {
            Out.insert(Out.end(), size_t(257 - L), In[I++]);
        }
    }
    EXPECT_EQ(I + 1, In.size()); // the end byte comes last
    return Out;
}

TEST(PostScriptEncoders, RunLength) {
    EXPECT_EQ(RunLength({'A', 'B', 'C', 'C'}), (std::vector<uint8_t>{2, 'A', 'B', 'C', 0, 'C', 128}));
    EXPECT_EQ(RunLength(std::vector<uint8_t>(130, 7)), (std::vector<uint8_t>{129, 7, 255, 7, 128}));
    EXPECT_EQ(RunLength({}), std::vector<uint8_t>{128});
    for (uint32_t Seed = 1; Seed < 6; ++Seed) {
        auto In = test::PatternBytes(1000, Seed);
        for (size_t K = 0; K < In.size(); ++K)
            if (In[K] < 100) In[K] = 0; // runs among the literals
        const auto Enc = RunLength(In);
        EXPECT_LE(Enc.size(), In.size() * 2 + 1);
        EXPECT_EQ(RunLengthDecode(Enc), In);
    }
}

TEST(PostScriptEncoders, FitSizeToBox) {
    int W = -1, H = -1;
    RDFitSizeToBox(100, 50, 10, 10, W, H);
    EXPECT_EQ(W, 10);
    EXPECT_EQ(H, 5);
    RDFitSizeToBox(1000, 1, 10, 10, W, H);
    EXPECT_EQ(W, 10);
    EXPECT_EQ(H, 1);
    W = H = -1;
    RDFitSizeToBox(0, 5, 10, 10, W, H);
    EXPECT_EQ(W, -1);
    EXPECT_EQ(RDPadLeft("15", 10, '0'), "0000000015");
    EXPECT_EQ(RDPadLeft("12345", 3, '0'), "12345");
    TStringStream S;
    RDWriteLineCRLF(&S, "a");
    RDWriteLineLF(&S, "b");
    RDWriteText(&S, "c");
    EXPECT_EQ(S.GetDataString(), "a\r\nb\nc");
}

} // namespace
} // namespace tess
