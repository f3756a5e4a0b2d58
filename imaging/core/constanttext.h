#pragma once
// Texts for constant tables that hold no pointer. A table of pointers to
// string literals must be patched by the loader when the program starts (the
// literals' addresses are known only then), which copies every page of it; a
// table without pointers stays in read-only pages that a start which never
// reads it never touches.
//
// - TRDFixedText<N>: a text of at most N - 1 bytes kept inside the row, for
//   table rows with a few short texts (`.text = "EOS-1D"`). A longer literal
//   does not compile.
// - RDPackTexts: a whole list of texts packed while compiling into one
//   character array with 16- or 32-bit offsets, for long lists.
//
// Both are built only in constant expressions; the result of a look-up lives
// as long as the program.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tess {

template <size_t N, typename TChar = char>
struct TRDFixedText {
    static_assert(N > 0);
    TChar Chars[N] = {};

    constexpr TRDFixedText() = default;
    constexpr TRDFixedText(const TChar* Text) {
        size_t i = 0;
        for (; Text[i]; ++i) {
            if (i + 1 >= N) throw "the text is longer than its field"; // in a constant: stops the compile
            Chars[i] = Text[i];
        }
    }

    constexpr const TChar* c_str() const { return Chars; }
    constexpr operator const TChar*() const { return Chars; }
    constexpr std::basic_string_view<TChar> View() const { return Chars; }
    constexpr bool empty() const { return Chars[0] == 0; }
};

// Texts Index of a packed list: each text is followed by a NUL, so a look-up
// may also be used as a C string.
template <size_t Bytes, size_t Count>
struct TRDPackedTexts {
    using TOffset = std::conditional_t<(Bytes <= 0xFFFF), uint16_t, uint32_t>;
    char Chars[Bytes] = {};
    TOffset Starts[Count + 1] = {};

    static constexpr size_t size() { return Count; }
    constexpr std::string_view operator[](size_t Index) const {
        return {Chars + Starts[Index], size_t(Starts[Index + 1] - Starts[Index] - 1)};
    }
};

template <size_t Count>
consteval size_t RDPackedBytes(const std::array<std::string_view, Count>& Texts) {
    size_t bytes = 0;
    for (std::string_view t : Texts) bytes += t.size() + 1;
    return std::max<size_t>(bytes, 1);
}

// Source is a lambda without captures that returns a std::array of
// std::string_view; it runs only while compiling:
//   constexpr auto kNames = RDPackTexts([] { return std::to_array<std::string_view>({"a", "b"}); });
template <typename Source>
consteval auto RDPackTexts(Source) {
    constexpr auto texts = Source{}();
    TRDPackedTexts<RDPackedBytes(texts), texts.size()> packed{};
    size_t at = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        packed.Starts[i] = static_cast<typename decltype(packed)::TOffset>(at);
        for (char c : texts[i]) packed.Chars[at++] = c;
        packed.Chars[at++] = 0;
    }
    packed.Starts[texts.size()] = static_cast<typename decltype(packed)::TOffset>(at);
    return packed;
}

// The lists one after another, for a packed table of several lists.
template <size_t... Counts>
consteval auto RDJoinTexts(const std::array<std::string_view, Counts>&... Lists) {
    std::array<std::string_view, (Counts + ...)> joined{};
    size_t at = 0;
    ((std::copy(Lists.begin(), Lists.end(), joined.begin() + at), at += Lists.size()), ...);
    return joined;
}

} // namespace tess
