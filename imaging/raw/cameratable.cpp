// The camera tables: files known by size, the maker names, the per-camera
// rules, the Phase One and Kodak sub-rules, and the fixed colour tables.

#include "imaging/raw/cameras.h"

#include <cstring>

namespace tess {

using enum TRawRuleMatch;
using L = TRawLoader;
using X = TRawRuleSpecial;

constexpr TRawFileSizeRow RawFileSizeTable[RawFileSizeRowCount] = {
    {62464, "Kodak", "DC20"},
    {124928, "Kodak", "DC20"},
    {2465792, "NIKON", "E950"},
    {2940928, "NIKON", "E2100"},
    {4771840, "NIKON", "E990"},
    {5865472, "NIKON", "E4500"},
    {5869568, "NIKON", "E4300"},
    {787456, "Creative", "PC-CAM 600"},
    {1976352, "Casio", "QV-2000UX"},
    {3217760, "Casio", "QV-3*00EX"},
    {6218368, "Casio", "QV-5700"},
    {7684000, "Casio", "QV-4000"},
    {9313536, "Casio", "EX-P600"},
    {4841984, "Pentax", "Optio S"},
    {6114240, "Pentax", "Optio S4"},
    {12582980, "Sinar", ""},
};

constexpr const char* RawMakerList[RawMakerCount] = {"Canon", "NIKON", "Kodak", "PENTAX", "MINOLTA", "Minolta", "Konica"};

// In order; the first rule that applies ends the chain.
constexpr TRawCameraRule RawCameraRules[] = {
    {.text = "PowerShot 600", .height = 613, .width = 854, .channels = 4, .cfa = 0xE1E4E1E4,
     .loader = L::canon_interlaced10, .mult_count = 2, .mult = {1.137f, 1.257f}},
    {.text = "PowerShot A5", .text2 = "PowerShot A5 Zoom", .height = 776, .width = 960, .stored_width = 992,
     .channels = 4, .cfa = 0x1E4E1E4E, .loader = L::canon_packed10, .mult_count = 3, .mult = {1.5842f, 1.2966f, 1.0419f}},
    {.text = "PowerShot A50", .height = 968, .width = 1290, .stored_width = 1320, .channels = 4, .cfa = 0x1B4E4B1E,
     .loader = L::canon_packed10, .mult_count = 4, .mult = {1.75f, 1.381f, 1, 1.182f}},
    {.text = "PowerShot Pro70", .height = 1024, .width = 1552, .channels = 4, .cfa = 0x1E4B4E1B,
     .loader = L::canon_packed10, .mult_count = 4, .mult = {1.389f, 1.343f, 1, 1.034f}},
    {.text = "PowerShot Pro90 IS", .width = 1896, .channels = 4, .cfa = 0xB4B4B4B4, .mult_count = 4,
     .mult = {1.496f, 1.509f, 1, 1.009f}},
    {.match = CanonWidth, .text = "PowerShot G1", .key = 2144, .height = 1550, .width = 2088, .top = 8, .left = 4,
     .channels = 4, .cfa = 0xB4B4B4B4, .mult_count = 3, .mult = {1.446f, 1.405f, 1.016f}},
    {.match = CanonWidth, .key = 2144, .height = 1550, .width = 2088, .top = 8, .left = 4, .mult_count = 3,
     .mult = {1.785f, 1, 1.266f}},
    {.match = CanonWidth, .key = 2224, .height = 1448, .width = 2176, .top = 6, .left = 48, .mult_count = 3,
     .mult = {1.592f, 1, 1.261f}},
    {.match = CanonWidth, .text = "PowerShot G2", .text2 = "PowerShot S40", .key = 2376, .height = 1720,
     .width = 2312, .top = 6, .left = 12, .mult_count = 3, .mult = {1.965f, 1, 1.208f}},
    {.match = CanonWidth, .key = 2376, .height = 1720, .width = 2312, .top = 6, .left = 12, .mult_count = 3,
     .mult = {1.855f, 1, 1.339f}},
    {.match = CanonWidth, .key = 2672, .height = 1960, .width = 2616, .top = 6, .left = 12, .mult_count = 3,
     .mult = {1.895f, 1, 1.403f}},
    {.match = CanonWidth, .text = "EOS Kiss Digital", .key = 3152, .height = 2056, .width = 3088, .top = 12,
     .left = 64, .white = 16000, .mult_count = 3, .mult = {1.882f, 1, 1.094f}},
    {.match = CanonWidth, .key = 3152, .height = 2056, .width = 3088, .top = 12, .left = 64, .white = 16000,
     .mult_count = 3, .mult = {2.242f, 1, 1.245f}},
    {.match = CanonWidth, .key = 3160, .height = 2328, .width = 3112, .top = 12, .left = 44, .mult_count = 3,
     .mult = {1.85f, 1, 1.53f}},
    {.match = CanonWidth, .key = 3344, .height = 2472, .width = 3288, .top = 6, .left = 4, .mult_count = 3,
     .mult = {1.621f, 1, 1.528f}},
    {.text = "EOS-1D", .height = 1662, .width = 2496, .offset = 288912, .mult_count = 3, .mult = {1.976f, 1, 1.282f}},
    {.text = "EOS-1DS", .height = 2718, .width = 4082, .offset = 289168, .white = 14464, .mult_count = 3,
     .mult = {1.66f, 1, 1.13f}},
    {.text = "EOS-1D Mark II", .text2 = "EOS 20D", .height = 2348, .width = 3522, .stored_height = 2360,
     .stored_width = 3596, .top = 12, .left = 74, .cfa = 0x94949494, .mult_count = 3, .mult = {1.95f, 1, 1.36f}},
    {.text = "EOS-1Ds Mark II", .height = 3336, .width = 5010, .stored_height = 3349, .stored_width = 5108,
     .top = 13, .left = 98, .white = 14848, .cfa = 0x94949494, .mult_count = 3, .mult = {1.609f, 1, 1.848f}},
    {.text = "EOS D2000C", .black = 800, .mult_count = 3, .mult = {1, 1, 1.25f}},
    {.text = "D1", .cfa = 0x16161616, .mult_count = 3, .mult = {0.838f, 1, 1.095f}},
    {.text = "D1H", .cfa = 0x16161616, .mult_count = 3, .mult = {2.301f, 1, 1.129f}},
    {.text = "D1X", .width = 4024, .cfa = 0x16161616, .mult_count = 3, .mult = {1.91f, 1, 1.22f}, .row_repeat = 2},
    {.text = "D100", .white = 15632, .cfa = 0x61616161, .mult_count = 3, .mult = {2.374f, 1, 1.677f},
     .special = X::D100},
    {.text = "D2H", .width = 2482, .left = 6, .cfa = 0x49494949, .mult_count = 3, .mult = {2.8f, 1, 1.2f}},
    {.text = "D70", .cfa = 0x16161616, .mult_count = 3, .mult = {2.043f, 1, 1.625f}},
    {.text = "E950", .height = 1203, .width = 1616, .channels = 4, .cfa = 0x4B4B4B4B, .loader = L::nikon_interlaced10,
     .mult_count = 4, .mult = {1.18193f, 1, 1.16452f, 1.1725f}, .matrix = TRawMatrix::Nikon},
    {.text = "E990", .height = 1540, .width = 2064, .channels = 4, .special = X::E990},
    {.text = "E2100", .width = 1616, .special = X::E2100},
    {.text = "E4300", .height = 1710, .width = 2288, .cfa = 0x16161616, .special = X::E4300},
    {.text = "E4500", .height = 1708, .width = 2288, .cfa = 0xB4B4B4B4, .special = X::Coolpix4},
    {.text = "E5000", .text2 = "E5700", .cfa = 0xB4B4B4B4, .special = X::Coolpix4},
    {.text = "E5400", .cfa = 0x16161616, .mult_count = 3, .mult = {1.7f, 1, 1.344f}},
    {.text = "E8700", .text2 = "E8800", .cfa = 0x16161616, .mult_count = 3, .mult = {2.131f, 1, 1.3f}},
    {.text = "FinePixS2Pro", .height = 3584, .width = 3583, .black = 512, .cfa = 0x61616161,
     .loader = L::fuji_diagonal2944, .mult_count = 3, .mult = {1.424f, 1, 1.718f}},
    {.text = "FinePix S5000", .height = 2499, .width = 2500, .white = 0xF800, .cfa = 0x49494949,
     .loader = L::fuji_diagonal1472, .mult_count = 3, .mult = {1.639f, 1, 1.438f}},
    {.text = "FinePix S7000", .height = 3587, .width = 3588, .white = 0xF800, .cfa = 0x49494949,
     .loader = L::fuji_diagonal2048, .mult_count = 3, .mult = {1.62f, 1, 1.38f}},
    {.text = "FinePix E550", .height = 3587, .width = 3588, .white = 0xF800, .cfa = 0x49494949,
     .loader = L::fuji_diagonal2048, .mult_count = 3, .mult = {1.45f, 1, 1.25f}},
    {.text = "FinePix F700", .text2 = "FinePix S20Pro", .height = 2523, .width = 2524, .white = 0x3E00,
     .cfa = 0x49494949, .loader = L::fuji_dual_diode, .mult_count = 3, .mult = {1.639f, 1, 1.438f}},
    {.text = "Digital Camera KD-400Z", .height = 1712, .width = 2312, .stored_width = 2336, .offset = 4034,
     .special = X::Konica, .balance_offset = 2032},
    {.text = "Digital Camera KD-510Z", .height = 1956, .width = 2607, .stored_width = 2624, .offset = 4032,
     .cfa = 0x61616161, .special = X::Konica, .balance_offset = 2032},
    {.match = MakerNoCase, .text = "MINOLTA", .special = X::Minolta},
    {.text = "*ist D", .height = 2024, .width = 3040, .offset = 65536, .loader = L::unpacked_be_low12,
     .mult_count = 2, .mult = {1.76f, 1.07f}},
    {.text = "Optio S", .height = 1544, .width = 2068, .stored_width = 3136, .loader = L::packed12, .mult_count = 3,
     .mult = {1.506f, 1, 1.152f}},
    {.text = "Optio S4", .height = 1737, .width = 2324, .stored_width = 3520, .loader = L::packed12,
     .mult_count = 3, .mult = {1.308f, 1, 1.275f}},
    {.match = MakerIs, .text = "Phase One", .special = X::PhaseOne},
    {.text = "Ixpress", .height = 4084, .width = 4080, .white = 0xFFFF, .cfa = 0x49494949,
     .loader = L::ixpress_mirrored, .mult_count = 3, .mult = {1.963f, 1, 1.43f}},
    {.match = MakerIs, .text = "Sinar", .special = X::Sinar},
    {.match = MakerIs, .text = "Leaf", .white = 0xFFFF, .loader = L::unpacked_be16, .mult_count = 3,
     .mult = {1.1629f, 1, 1.3556f}, .special = X::Leaf},
    {.text = "DIGILUX 2", .text2 = "DMC-LC1", .height = 1928, .width = 2568, .offset = 1024,
     .loader = L::unpacked_le_high12, .mult_count = 3, .mult = {1.883f, 1, 1.367f}},
    {.text = "E-1", .cfa = 0x61616161, .loader = L::unpacked_le_high12, .mult_count = 3, .mult = {1.57f, 1, 1.48f}},
    {.text = "E-10", .loader = L::unpacked_be_high12, .mult_count = 3, .mult = {1.43f, 1, 1.77f}},
    {.match = ModelBegins, .text = "E-20", .black = 640, .loader = L::unpacked_be_high12, .mult_count = 3,
     .mult = {1.43f, 1, 1.77f}},
    {.text = "C5050Z", .cfa = 0x16161616, .loader = L::olympus_interlaced12, .mult_count = 3,
     .mult = {1.533f, 1, 1.88f}},
    {.text = "C5060WZ", .loader = L::olympus_interlaced12, .mult_count = 3, .mult = {2.285f, 1, 1.023f}},
    {.text = "C8080WZ", .cfa = 0x16161616, .loader = L::olympus_interlaced12, .mult_count = 3,
     .mult = {2.335f, 1, 1.323f}},
    {.text = "N DIGITAL", .height = 2047, .width = 3072, .offset = 6656, .cfa = 0x61616161, .loader = L::packed12,
     .mult_count = 3, .mult = {1.366f, 1, 1.251f}},
    {.text = "DSC-F828", .height = 2460, .width = 3288, .stored_width = 3360, .left = 5, .channels = 4,
     .cfa = 0xB4B4B4B4, .loader = L::sony_scrambled, .mult_count = 3, .mult = {1.512f, 1.02f, 1.405f},
     .matrix = TRawMatrix::Sony},
    {.match = MakerIs, .text = "Rollei", .not_kodak = true, .cfa = 0x16161616, .loader = L::rollei_split10,
     .mult_count = 3, .mult = {1.8f, 1, 1.3f}, .special = X::Rollei},
    {.match = MakerIs, .text = "SIGMA", .not_kodak = true, .special = X::Sigma},
    {.text = "PC-CAM 600", .not_kodak = true, .height = 768, .width = 1024, .offset = 1024, .cfa = 0x49494949,
     .loader = L::eight_bit, .mult_count = 3, .mult = {1.14f, 1, 2.73f}},
    {.text = "QV-2000UX", .not_kodak = true, .height = 1208, .width = 1632, .offset = 3264, .loader = L::eight_bit},
    {.text = "QV-3*00EX", .not_kodak = true, .height = 1546, .width = 2070, .stored_width = 2080,
     .loader = L::eight_bit},
    {.text = "QV-4000", .not_kodak = true, .height = 1700, .width = 2260, .loader = L::unpacked_be_high12},
    {.text = "QV-5700", .not_kodak = true, .height = 1924, .width = 2576, .loader = L::casio_packed10},
    {.text = "EX-P600", .not_kodak = true, .height = 2142, .width = 2844, .stored_width = 4288,
     .loader = L::packed12, .mult_count = 2, .mult = {2.356f, 1.069f}},
    {.match = MakerIs, .text = "Nucore", .not_kodak = true, .cfa = 0x61616161, .loader = L::nucore},
    {.match = MakerNoCase, .text = "KODAK", .special = X::Kodak},
};
constexpr int RawCameraRuleCount = int(std::size(RawCameraRules));
// 65 rules; three of them (Canon widths 2144, 2376 and 3152) are split in two by model.
static_assert(std::size(RawCameraRules) == 65 + 3);

constexpr TRawPhaseOneRow RawPhaseOneTable[RawPhaseOneRowCount] = {
    {2060, "LightPhase", 2048, 3080, 5, 22, 3, {1.331f, 1, 1.154f}},
    {2682, "H10", 2672, 4012, 5, 26, 0, {1, 1, 1}},
    {4128, "H20", 4098, 4098, 20, 26, 3, {1.963f, 1, 1.43f}},
    {5488, "H25", 5458, 4098, 20, 26, 3, {2.8f, 1, 1.2f}},
};

using K = TRawKodakMatch;
constexpr TRawKodakRule RawKodakRules[RawKodakRuleCount] = {
    {.match = K::Model, .text = "NC2000F", .width_delta = -4, .left = 1, .tone_curve_length = 176, .mult_count = 3,
     .mult = {1.509f, 1, 2.686f}},
    {.match = K::Model, .text = "EOSDCS3B", .width_delta = -4, .left = 2, .mult_count = 3, .mult = {1.629f, 1, 2.767f}},
    {.match = K::Model, .text = "EOSDCS1", .width_delta = -4, .left = 2, .mult_count = 3, .mult = {1.386f, 1, 2.405f}},
    {.match = K::Model, .text = "DCS315C", .black = 32, .mult_count = 3, .mult = {1, 1.068f, 1.036f}},
    {.match = K::Model, .text = "DCS330C", .black = 32, .mult_count = 3, .mult = {1, 1.012f, 1.804f}},
    {.match = K::Model, .text = "DCS420", .width_delta = -4, .left = 2, .mult_count = 3, .mult = {1.327f, 1, 2.074f}},
    {.match = K::Model, .text = "DCS460", .width_delta = -4, .left = 2, .mult_count = 3, .mult = {1.724f, 1, 2.411f}},
    {.match = K::Model, .text = "DCS460A", .width_delta = -4, .left = 2, .channels = 1, .cfa = 0},
    {.match = K::Model, .text = "DCS520C", .black = 720, .mult_count = 3, .mult = {1.006f, 1, 1.858f}},
    {.match = K::Model, .text = "DCS560C", .black = 750, .mult_count = 3, .mult = {1, 1.053f, 1.703f}},
    {.match = K::Model, .text = "DCS620C", .black = 720, .mult_count = 3, .mult = {1, 1.002f, 1.818f}},
    // "$" is compared as the character it is.
    {.match = K::Model, .text = "DCS62$", .black = 740, .cmy = true, .mult_count = 3, .mult = {1.486f, 1, 1.28f}},
    {.match = K::Model, .text = "DCS660C", .black = 855, .mult_count = 3, .mult = {1.156f, 1, 1.626f}},
    {.match = K::Model, .text = "DCS660M", .black = 855, .channels = 1, .cfa = 0},
    {.match = K::Model, .text = "DCS72$", .cmy = true, .mult_count = 3, .mult = {1.35f, 1, 1.18f}},
    {.match = K::Model, .text = "DCS760C", .mult_count = 3, .mult = {1.06f, 1, 1.72f}},
    {.match = K::Model, .text = "DCS760M", .channels = 1, .cfa = 0},
    {.match = K::Model, .text = "ProBack", .mult_count = 3, .mult = {1.06f, 1, 1.385f}},
    {.match = K::ExtraBegins, .text = "PB645C", .mult_count = 3, .mult = {1.0497f, 1, 1.3306f}},
    {.match = K::ExtraBegins, .text = "PB645H", .mult_count = 3, .mult = {1.201f, 1, 1.5061f}},
    {.match = K::ExtraBegins, .text = "PB645M", .mult_count = 3, .mult = {1.01755f, 1, 1.5424f}},
    {.match = K::ModelNoCase, .text = "DCS Pro 14n", .mult_count = 3, .mult = {1, 1.0323f, 1.258f}},
    {.match = K::ModelNoCase, .text = "DCS Pro 14nx", .mult_count = 3, .mult = {1.336f, 1, 1.3155f}},
    {.match = K::ModelNoCase, .text = "DCS Pro SLR/c", .mult_count = 3, .mult = {1.425f, 1, 1.293f}},
    {.match = K::ModelNoCase, .text = "DCS Pro SLR/n", .mult_count = 3, .mult = {1.324f, 1, 1.483f}},
};

constexpr float RawNikonMatrix[3][4] = {
    {-1.936280f, 1.800443f, -1.448486f, 2.584324f},
    {1.405365f, -0.524955f, -0.289090f, 0.408680f},
    {-1.204965f, 1.082304f, 2.941367f, -1.818705f},
};
constexpr float RawSonyMatrix[3][4] = {
    {1.321918f, 0, 0.149829f, -0.471747f},
    {-0.288764f, 1.129213f, -0.486517f, 0.646067f},
    {0.061336f, -0.199343f, 1.138007f, 0},
};
constexpr double RawFourColourResponse[4][3] = {
    {0.11, 0.86, 0.08},
    {0.50, 0.29, 0.51},
    {0.11, 0.92, 0.75},
    {0.81, 0.98, 0.08},
};
constexpr float RawKodakBlend[3][4] = {
    {2.25f, 0.75f, -1.75f, -0.25f},
    {-0.25f, 0.75f, 0.75f, -0.25f},
    {-0.25f, -1.75f, 0.75f, 2.25f},
};
constexpr float RawKodakPlain[3][4] = {
    {1, 0, 0, 0},
    {0, 0.5f, 0.5f, 0},
    {0, 0, 0, 1},
};
constexpr double RawFoveonMatrix[3][3] = {
    {2.0343955, -0.727533, -0.3067457},
    {-0.2287194, 1.231793, -0.0028293},
    {-0.0086152, -0.153336, 1.1617814},
};

// The identity strings of the size table fit their 12- and 16-byte fields.
constexpr bool size_table_fits() {
    for (const auto& r : RawFileSizeTable)
        if (std::char_traits<char>::length(r.maker) > 11 || std::char_traits<char>::length(r.model) > 15) return false;
    return true;
}
static_assert(size_table_fits());

} // namespace tess
