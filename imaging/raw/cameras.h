#pragma once
// Camera identification: decides whether a stream is a camera file this decoder
// supports and fills the decoder state with maker, model, geometry, colour filter
// pattern, levels, fixed white balance, colour matrix and the loader to use.

#include "imaging/core/constanttext.h"
#include "imaging/raw/rawstate.h"

#include <cstdint>

namespace tess {

// 0 when the camera is recognised (the stream then stands at the sensor data),
// 1 when not.
int identify_camera(TRawDecoderState& S);

// Model tests that look at the sensor data.
bool nikon_data_compressed(TRawDecoderState& S);
bool nikon_is_e990(TRawDecoderState& S);
bool nikon_is_e2100(TRawDecoderState& S);
bool minolta_is_z2(TRawDecoderState& S);

// Colour matrices identification installs.
void nikon_matrix(TRawDecoderState& S);
void sony_matrix(TRawDecoderState& S);
void kodak_blend_matrix(TRawDecoderState& S, float Juice);
void foveon_matrix(TRawDecoderState& S);
void build_four_colour_matrix(TRawDecoderState& S);

// Largest side and pixel count a camera file may declare.
inline constexpr int32_t RawMaxSide = 65535;
inline constexpr int64_t RawMaxPixels = int64_t(1) << 27;

// ---- Tables ----
// Texts are held inside the rows, so the tables carry no pointer to fix up
// when the program loads.

// Files that carry no usable header, known by their size alone.
struct TRawFileSizeRow {
    int32_t size;
    TRDFixedText<12> maker;
    TRDFixedText<16> model;
};
inline constexpr int RawFileSizeRowCount = 16;
extern const TRawFileSizeRow RawFileSizeTable[RawFileSizeRowCount];

inline constexpr int RawMakerCount = 7;
extern const TRDFixedText<8> RawMakerList[RawMakerCount];

// A value a rule leaves as it is.
inline constexpr int32_t rkKeep = INT32_MIN;

enum class TRawRuleMatch : uint8_t {
    Model,       // model equals text (or text2)
    ModelBegins, // model begins with text
    CanonWidth,  // Canon maker, stored width = key, and model = text when text is given
    MakerIs,     // maker equals text
    MakerNoCase, // maker equals text in any case
};

enum class TRawRuleSpecial : uint8_t {
    None,
    D100,
    E990,
    E2100,
    E4300,
    Coolpix4,
    Konica,
    Minolta,
    PhaseOne,
    Sinar,
    Leaf,
    Rollei,
    Sigma,
    Kodak,
};

enum class TRawMatrix : uint8_t { None, Nikon, Sony };

struct TRawCameraRule {
    TRawRuleMatch match = TRawRuleMatch::Model;
    TRDFixedText<24> text = {};
    TRDFixedText<24> text2 = {}; // empty: none
    int32_t key = 0;
    bool not_kodak = false; // applies only when the maker is not "KODAK" in any case
    int32_t height = rkKeep, width = rkKeep;
    int32_t stored_height = rkKeep, stored_width = rkKeep;
    int32_t top = rkKeep, left = rkKeep;
    int32_t offset = rkKeep;
    int32_t white = rkKeep, black = rkKeep;
    int32_t channels = rkKeep;
    int64_t cfa = -1;                     // -1 keeps the pattern
    TRawLoader loader = TRawLoader::none; // none keeps the loader
    int8_t mult_count = 0;                // multipliers given; the rest become 1
    float mult[4] = {1, 1, 1, 1};
    TRawMatrix matrix = TRawMatrix::None;
    int32_t row_repeat = rkKeep;
    TRawRuleSpecial special = TRawRuleSpecial::None;
    int32_t balance_offset = 0; // where the Konica balance is read
};
extern const TRawCameraRule RawCameraRules[];
extern const int RawCameraRuleCount;

// Phase One backs by stored height.
struct TRawPhaseOneRow {
    int32_t stored_height;
    TRDFixedText<12> model;
    int32_t height, width, top, left;
    int8_t mult_count;
    float mult[3];
};
inline constexpr int RawPhaseOneRowCount = 4;
extern const TRawPhaseOneRow RawPhaseOneTable[RawPhaseOneRowCount];

// The Kodak rules by model.
enum class TRawKodakMatch : uint8_t { Model, ModelNoCase, ExtraBegins };
struct TRawKodakRule {
    TRawKodakMatch match;
    TRDFixedText<16> text;
    int32_t width_delta = 0;
    int32_t left = rkKeep;
    int32_t tone_curve_length = rkKeep;
    int32_t black = rkKeep;
    int32_t channels = rkKeep;
    int64_t cfa = -1;
    bool cmy = false;
    int8_t mult_count = 0;
    float mult[3] = {1, 1, 1};
};
inline constexpr int RawKodakRuleCount = 25;
extern const TRawKodakRule RawKodakRules[RawKodakRuleCount];

// Colour tables.
extern const float RawNikonMatrix[3][4];
extern const float RawSonyMatrix[3][4];
extern const double RawFourColourResponse[4][3];
extern const float RawKodakBlend[3][4];
extern const float RawKodakPlain[3][4];
extern const double RawFoveonMatrix[3][3];

} // namespace tess
