#include "imaging/vector/memoformat.h"

#include <algorithm>
#include <cstring>

namespace tess {

std::string TRDMemoFormat::GetFontName() const {
    return std::string(reinterpret_cast<const char*>(FontName + 1), FontName[0]);
}

void TRDMemoFormat::SetFontName(const std::string& Name) {
    size_t n = std::min<size_t>(Name.size(), 255);
    std::memset(FontName, 0, sizeof(FontName));
    FontName[0] = static_cast<uint8_t>(n);
    std::memcpy(FontName + 1, Name.data(), n);
}

bool RDMemoFormatsEqual(const TRDMemoFormat& A, const TRDMemoFormat& B) {
    const auto* a = reinterpret_cast<const uint8_t*>(&A);
    const auto* b = reinterpret_cast<const uint8_t*>(&B);
    return std::memcmp(a + 4, b + 4, kMemoFormatSize - 4) == 0;
}

TRDMemoFormat RDMakeMemoFormat(TFont* Font, TBrush* Background, uint8_t Alignment) {
    TRDMemoFormat r;
    r.SetFontName(Font->GetName());
    r.FontHeight = Font->GetHeight();
    r.FontStyle = static_cast<uint8_t>(Font->GetStyle() & 0x0F);
    r.FontColor = Font->GetColor();
    r.BackColor = Background->GetColor();
    r.BackStyle = static_cast<uint8_t>(Background->GetStyle());
    r.Alignment = Alignment;
    return r;
}

int32_t RDMemoHeightStep(int32_t Height, bool Larger) {
    int32_t step = (Height < 0) == Larger ? -1 : 1;
    int32_t h = Height + step;
    return h == 0 ? 1 : h;
}

} // namespace tess
