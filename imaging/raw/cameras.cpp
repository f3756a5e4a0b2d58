#include "imaging/raw/cameras.h"

#include "imaging/raw/containers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace tess {

namespace {

// Adds to a size taken from the file without overflowing; an absurd result is
// rejected later with the rest of the geometry.
void add_to(int32_t& Field, int64_t Delta) {
    int64_t v = int64_t(Field) + Delta;
    Field = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void set_mult(TRawDecoderState& S, int Count, const float* Mult) {
    for (int c = 0; c < 4; ++c) S.white_multipliers[c] = c < Count ? Mult[c] : 1.0f;
}

void set_mult(TRawDecoderState& S, std::initializer_list<float> Mult) { set_mult(S, int(Mult.size()), Mult.begin()); }

void coolpix_four_colour(TRawDecoderState& S) {
    S.channel_count = 4;
    set_mult(S, {1.3f, 1.3f, 1, 1.148f});
}

void konica_balance(TRawDecoderState& S, int64_t Offset) {
    S.raw_loader = TRawLoader::unpacked_be_low10;
    S.white_level = 15856;
    S.byte_order = 0x4D4D;
    stream_seek(S, Offset);
    unsigned a = read_u16(S), b = read_u16(S), c = read_u16(S), d = read_u16(S);
    S.camera_red_ratio = raw_ratio(a, c);
    S.camera_blue_ratio = raw_ratio(b, d);
    set_mult(S, {1.42f, 1, 1.25f});
}

bool rule_applies(const TRawCameraRule& R, const TRawDecoderState& S, const uint8_t* Head) {
    if (R.not_kodak && str_is_nocase(S.maker, "KODAK")) return false;
    auto model_is = [&] { return str_is(S.model_name, R.text) || (!R.text2.empty() && str_is(S.model_name, R.text2)); };
    switch (R.match) {
    case TRawRuleMatch::Model: return model_is();
    case TRawRuleMatch::ModelBegins: return str_begins(S.model_name, R.text);
    case TRawRuleMatch::CanonWidth: return S.maker_canon && S.stored_width == R.key && (R.text.empty() || model_is());
    case TRawRuleMatch::MakerIs:
        if (R.special == TRawRuleSpecial::Sinar && std::memcmp(Head, "8BPS", 4) != 0) return false;
        return str_is(S.maker, R.text);
    case TRawRuleMatch::MakerNoCase: return str_is_nocase(S.maker, R.text);
    }
    return false;
}

void apply_plain(const TRawCameraRule& R, TRawDecoderState& S) {
    auto put = [](int32_t& Field, int32_t Value) {
        if (Value != rkKeep) Field = Value;
    };
    put(S.image_height, R.height);
    put(S.image_width, R.width);
    put(S.stored_height, R.stored_height);
    put(S.stored_width, R.stored_width);
    put(S.margin_top, R.top);
    put(S.margin_left, R.left);
    put(S.sensor_data_offset, R.offset);
    put(S.white_level, R.white);
    put(S.black_level, R.black);
    put(S.channel_count, R.channels);
    put(S.row_repeat, R.row_repeat);
    if (R.cfa >= 0) S.cfa_pattern = uint32_t(R.cfa);
    if (R.loader != TRawLoader::none) S.raw_loader = R.loader;
    if (R.mult_count) set_mult(S, R.mult_count, R.mult);
    if (R.matrix == TRawMatrix::Nikon) nikon_matrix(S);
    if (R.matrix == TRawMatrix::Sony) sony_matrix(S);
}

void minolta_rule(TRawDecoderState& S) {
    S.raw_loader = TRawLoader::unpacked_be_low12;
    S.white_level = 15860;
    if (str_begins(S.model_name, "DiMAGE A")) {
        S.raw_loader = TRawLoader::packed12;
        S.white_level = S.model_name[8] == '1' ? 15916 : 16380;
        set_mult(S, {1.42f, 1, 1.25f});
    } else if (!str_begins(S.model_name, "DiMAGE G")) {
        set_mult(S, {1.42f, 1, 1.25f});
    } else {
        int64_t balance = 0;
        switch (S.model_name[8]) {
        case '4':
            S.sensor_data_offset = 5056, balance = 2078;
            S.image_height = 1716, S.image_width = 2304;
            break;
        case '5':
            S.sensor_data_offset = 4016, balance = 1936;
            S.image_height = 1956, S.image_width = 2607, S.stored_width = 2624;
            break;
        case '6':
            S.sensor_data_offset = 4032, balance = 2030;
            S.image_height = 2136, S.image_width = 2848;
            break;
        default: return; // no balance position known for this model
        }
        S.cfa_pattern = 0x61616161;
        konica_balance(S, balance);
    }
}

void phase_one_rule(TRawDecoderState& S) {
    for (const auto& r : RawPhaseOneTable) {
        if (S.stored_height != r.stored_height) continue;
        str_set(S.model_name, r.model);
        S.image_height = r.height, S.image_width = r.width;
        S.margin_top = r.top, S.margin_left = r.left;
        if (r.mult_count) set_mult(S, r.mult_count, r.mult);
        break;
    }
    S.cfa_pattern = (S.margin_top & 1) ? 0x94949494 : 0x49494949;
    S.raw_loader = TRawLoader::phase_one_masked;
    S.white_level = 0xFFFF;
}

void sigma_rule(TRawDecoderState& S) {
    if (S.stored_height == 763) S.image_height = 756, S.margin_top = 2;
    else if (S.stored_height == 1531) S.image_height = 1514, S.margin_top = 7;
    if (S.stored_width == 1152) S.image_width = 1136, S.margin_left = 8;
    else if (S.stored_width == 2304) S.image_width = 2271, S.margin_left = 17;
    if (int64_t(S.image_height) * 2 < S.image_width) S.row_repeat = 2;
    S.cfa_pattern = 0;
    S.raw_loader = TRawLoader::foveon_huffman;
    S.layered_sensor = 1;
    set_mult(S, {1.179f, 1, 0.713f});
    if (str_is(S.model_name, "SD10")) {
        S.white_multipliers[0] *= 2.07f;
        S.white_multipliers[2] *= 2.3f;
    }
    foveon_matrix(S);
    S.white_level = 5600;
}

bool kodak_model_is(const TRawKodakRule& R, const TRawDecoderState& S) {
    switch (R.match) {
    case TRawKodakMatch::Model: return str_is(S.model_name, R.text);
    case TRawKodakMatch::ModelNoCase: return str_is_nocase(S.model_name, R.text);
    case TRawKodakMatch::ExtraBegins: return str_begins(S.model_extra, R.text);
    }
    return false;
}

// False when the compression is not one this decoder knows.
bool kodak_rules(TRawDecoderState& S) {
    S.cfa_pattern = 0x61616161;
    for (const auto& r : RawKodakRules) {
        if (!kodak_model_is(r, S)) continue;
        add_to(S.image_width, r.width_delta);
        if (r.left != rkKeep) S.margin_left = r.left;
        if (r.tone_curve_length != rkKeep) S.tone_curve_length = r.tone_curve_length;
        if (r.black != rkKeep) S.black_level = r.black;
        if (r.channels != rkKeep) S.channel_count = r.channels;
        if (r.cfa >= 0) S.cfa_pattern = uint32_t(r.cfa);
        if (r.cmy) S.cmy_sensor = 1;
        if (r.mult_count) set_mult(S, r.mult_count, r.mult);
        break;
    }
    switch (S.tiff_compression) {
    case 0:
    case 1: S.raw_loader = TRawLoader::kodak_easy; break;
    case 7: S.raw_loader = TRawLoader::ljpeg; break;
    case 32867: break;
    case 65000:
        if (S.photometric == 32803) {
            S.raw_loader = TRawLoader::kodak_blockcoded;
        } else {
            S.raw_loader = TRawLoader::kodak_ycc_coded;
            add_to(S.image_height, S.image_height & 1);
            add_to(S.image_width, S.image_width & 1);
            S.cfa_pattern = 0;
        }
        break;
    default: return false;
    }
    bool large = S.stream_size > 99999;
    if (str_is(S.model_name, "DC20")) {
        S.image_height = 242;
        S.image_width = large ? 501 : 249;
        S.stored_width = large ? 512 : 256;
        S.sensor_data_offset = S.stored_width + 1;
        S.channel_count = 4;
        S.cfa_pattern = 0x8D8D8D8D;
        kodak_blend_matrix(S, 0.5f);
        set_mult(S, {1, 1.179f, 1.209f, 1.036f});
        S.raw_loader = TRawLoader::kodak_easy;
    } else if (str_contains(S.model_name, "DC25")) {
        str_set(S.model_name, "DC25");
        S.image_height = 242;
        S.image_width = large ? 501 : 249;
        S.stored_width = large ? 512 : 256;
        S.sensor_data_offset = large ? 15937 : 15681;
        S.channel_count = 4;
        S.cfa_pattern = 0xB4B4B4B4;
        S.raw_loader = TRawLoader::kodak_easy;
    } else if (str_is(S.model_name, "Digital Camera 40")) {
        str_set(S.model_name, "DC40");
        S.image_height = 512, S.image_width = 768;
        S.sensor_data_offset = 1152;
        S.raw_loader = TRawLoader::kodak_token;
    } else if (str_contains(S.model_name, "DC50")) {
        str_set(S.model_name, "DC50");
        S.image_height = 512, S.image_width = 768;
        S.sensor_data_offset = 19712;
        S.raw_loader = TRawLoader::kodak_token;
    } else if (str_contains(S.model_name, "DC120")) {
        str_set(S.model_name, "DC120");
        S.image_height = 976, S.image_width = 848;
        S.raw_loader = S.tiff_compression == 7 ? TRawLoader::kodak_ycc_jpeg : TRawLoader::kodak_rotated8;
    }
    return true;
}

// False ends identification with a failure.
bool apply_special(const TRawCameraRule& R, TRawDecoderState& S) {
    switch (R.special) {
    case TRawRuleSpecial::None: break;
    case TRawRuleSpecial::D100:
        if (S.tiff_compression == 34713 && S.raw_loader == TRawLoader::nikon_packed12) {
            add_to(S.image_width, 3);
            S.stored_width = S.image_width;
            add_to(S.stored_width, 3);
        }
        break;
    case TRawRuleSpecial::E990:
        if (nikon_is_e990(S)) {
            S.cfa_pattern = 0xB4B4B4B4;
            nikon_matrix(S);
            set_mult(S, {1.196f, 1.246f, 1.018f});
        } else {
            str_set(S.model_name, "E995");
            S.cfa_pattern = 0xE1E1E1E1;
            set_mult(S, {1.253f, 1.178f, 1, 1.035f});
        }
        break;
    case TRawRuleSpecial::E2100:
        if (nikon_is_e2100(S)) {
            S.image_height = 1206;
            S.raw_loader = TRawLoader::nikon_shuffled12;
            set_mult(S, {1.945f, 1, 1.04f});
        } else {
            str_set(S.model_name, "E2500");
            S.image_height = 1204;
            S.cfa_pattern = 0x4B4B4B4B;
            coolpix_four_colour(S);
        }
        break;
    case TRawRuleSpecial::E4300:
        if (minolta_is_z2(S)) {
            str_set(S.maker, "Minolta");
            str_set(S.model_name, "DiMAGE Z2");
            S.raw_loader = TRawLoader::nikon_shuffled12;
        }
        break;
    case TRawRuleSpecial::Coolpix4: coolpix_four_colour(S); break;
    case TRawRuleSpecial::Konica: konica_balance(S, R.balance_offset); break;
    case TRawRuleSpecial::Minolta: minolta_rule(S); break;
    case TRawRuleSpecial::PhaseOne: phase_one_rule(S); break;
    case TRawRuleSpecial::Sinar:
        stream_seek(S, 14);
        S.image_height = int32_t(read_u32(S));
        S.image_width = int32_t(read_u32(S));
        S.cfa_pattern = 0x61616161;
        S.sensor_data_offset = 68;
        S.raw_loader = TRawLoader::unpacked_be16;
        S.white_level = 0xFFFF;
        break;
    case TRawRuleSpecial::Leaf:
        if (S.image_width < S.image_height) S.cfa_pattern = 0x16161616;
        break;
    case TRawRuleSpecial::Rollei:
        if (S.stored_width == 1316) S.image_height = 1030, S.image_width = 1300, S.margin_top = 1, S.margin_left = 6;
        else if (S.stored_width == 2568)
            S.image_height = 1960, S.image_width = 2560, S.margin_top = 2, S.margin_left = 8;
        break;
    case TRawRuleSpecial::Sigma: sigma_rule(S); break;
    case TRawRuleSpecial::Kodak: return kodak_rules(S);
    }
    return true;
}

// Sizes and positions a loader will trust: every one inside sane bounds and the
// sensor data inside the file.
bool geometry_is_sane(const TRawDecoderState& S) {
    auto side = [](int32_t v) { return v > 0 && v <= RawMaxSide; };
    if (!side(S.image_width) || !side(S.image_height) || !side(S.stored_width) || !side(S.stored_height)) return false;
    if (int64_t(S.image_width) * S.image_height > RawMaxPixels) return false;
    if (S.margin_top < 0 || S.margin_left < 0 || S.margin_top > RawMaxSide || S.margin_left > RawMaxSide) return false;
    if (S.channel_count < 1 || S.channel_count > 4) return false;
    if (S.row_repeat < 1 || S.row_repeat > 2) return false;
    if (S.sensor_data_offset < 0 || S.sensor_data_offset >= S.stream_size) return false;
    return true;
}

// An offset from the file; one that does not fit is kept out of the file's range.
int32_t to_offset(int64_t Value) { return Value < 0 || Value > INT32_MAX ? INT32_MAX : int32_t(Value); }

void nucore_header(TRawDecoderState& S) {
    str_set(S.maker, "Nucore");
    S.byte_order = 0x4949;
    stream_seek(S, 10);
    S.sensor_data_offset = to_offset(int64_t(S.sensor_data_offset) + read_u32(S));
    read_u32(S);
    S.stored_width = int32_t(read_u32(S));
    S.stored_height = int32_t(read_u32(S));
    if (S.model_name[0] == 'B' && S.stored_width == 2597) {
        S.stored_width = 2598;
        S.sensor_data_offset -= 4096;
    }
}

void trim_trailing_spaces(char (&Text)[64]) {
    size_t n = std::strlen(Text);
    while (n && Text[n - 1] == ' ') Text[--n] = 0;
}

} // namespace

bool nikon_data_compressed(TRawDecoderState& S) {
    if (S.tiff_compression != 34713) return false;
    if (!str_is(S.model_name, "D100")) return true;
    uint8_t test[256];
    stream_seek(S, S.sensor_data_offset);
    read_bytes(S, test, sizeof test);
    for (int i = 15; i < 256; i += 16)
        if (test[i]) return true;
    return false;
}

bool nikon_is_e990(TRawDecoderState& S) {
    uint8_t bytes[2000];
    int count[256] = {};
    stream_seek(S, 2383920);
    read_bytes(S, bytes, sizeof bytes);
    for (uint8_t b : bytes) count[b]++;
    for (int v : {0x00, 0x55, 0xAA, 0xFF})
        if (count[v] > 400) return true;
    return false;
}

bool nikon_is_e2100(TRawDecoderState& S) {
    std::vector<uint8_t> bytes(1024 * 12);
    stream_seek(S, 0);
    read_bytes(S, bytes.data(), int64_t(bytes.size()));
    for (int i = 0; i < 1024; ++i) {
        const uint8_t* t = &bytes[size_t(i) * 12];
        if ((((t[2] & t[4] & t[7] & t[9]) >> 4) & t[1] & t[6] & t[8] & t[11] & 3) != 3) return false;
    }
    return true;
}

bool minolta_is_z2(TRawDecoderState& S) {
    uint8_t tail[424];
    stream_seek(S, S.stream_size - 424);
    read_bytes(S, tail, sizeof tail);
    for (uint8_t b : tail)
        if (b) return true;
    return false;
}

void nikon_matrix(TRawDecoderState& S) {
    std::memcpy(S.colour_matrix, RawNikonMatrix, sizeof S.colour_matrix);
    S.has_matrix = 1;
}

void sony_matrix(TRawDecoderState& S) {
    std::memcpy(S.colour_matrix, RawSonyMatrix, sizeof S.colour_matrix);
    S.has_matrix = 1;
}

void kodak_blend_matrix(TRawDecoderState& S, float Juice) {
    for (int r = 0; r < 3; ++r)
        for (int g = 0; g < 4; ++g)
            S.colour_matrix[r][g] = RawKodakBlend[r][g] * Juice + RawKodakPlain[r][g] * (1 - Juice);
    S.has_matrix = 1;
}

void foveon_matrix(TRawDecoderState& S) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) S.colour_matrix[i][j] = float(RawFoveonMatrix[i][j] * S.white_multipliers[i]);
    S.has_matrix = 1;
}

void build_four_colour_matrix(TRawDecoderState& S) {
    double m[3][4] = {};
    for (int k = 0; k < 4; ++k) {
        int g[3], n = 0;
        for (int c = 0; c < 4; ++c)
            if (c != k) g[n++] = c;
        // Gauss-Jordan on [A | I], no pivoting.
        double a[3][6] = {};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) a[j][i] = RawFourColourResponse[g[j]][i];
            a[j][3 + j] = 1;
        }
        for (int p = 0; p < 3; ++p) {
            double d = a[p][p];
            for (int i = 0; i < 6; ++i) a[p][i] /= d;
            for (int r = 0; r < 3; ++r) {
                if (r == p) continue;
                double f = a[r][p];
                for (int i = 0; i < 6; ++i) a[r][i] -= f * a[p][i];
            }
        }
        for (int r = 0; r < 3; ++r)
            for (int j = 0; j < 3; ++j) m[r][g[j]] += a[r][3 + j];
    }
    for (int r = 0; r < 3; ++r) {
        double sum = m[r][0] + m[r][1] + m[r][2] + m[r][3];
        for (int c = 0; c < 4; ++c) S.colour_matrix[r][c] = float(sum != 0 ? m[r][c] / sum : 0);
    }
    S.has_matrix = 1;
}

int identify_camera(TRawDecoderState& S) {
    // 1. Reset.
    S.stored_height = S.stored_width = 0;
    S.maker[0] = S.model_name[0] = S.model_extra[0] = 0;
    std::memset(S.white_samples, 0, sizeof S.white_samples);
    S.camera_red_ratio = S.camera_blue_ratio = 0;
    S.sensor_data_offset = S.tone_curve_offset = S.tiff_compression = S.stuffed_ff = 0;
    S.parse_budget = RawParseBudget;

    // 2. Byte order, header length, the first 32 bytes, the file size.
    stream_seek(S, 0);
    S.byte_order = int16_t(read_u16(S));
    uint32_t header_length = read_u32(S);
    uint8_t head[32];
    stream_seek(S, 0);
    read_bytes(S, head, sizeof head);
    S.short_read = false;
    int64_t fsize = S.stream_size;
    auto head_is = [&](int At, const char* Text) { return std::memcmp(head + At, Text, std::strlen(Text)) == 0; };

    // 3. Magic numbers; the first that matches decides.
    if (const uint8_t* p = find_bytes(head, 32, "MMMMRawT", 8)) {
        str_set(S.maker, "Phase One");
        S.sensor_data_offset = int32_t(p - head);
        stream_seek(S, (p - head) + 8);
        stream_skip(S, int64_t(read_u32(S)) + 136);
        S.stored_width = int32_t(read_u32(S));
        stream_skip(S, 12);
        S.stored_height = int32_t(read_u32(S));
    } else if (S.byte_order == 0x4949 || S.byte_order == 0x4D4D) {
        if (head_is(6, "HEAPCCDR")) {
            S.sensor_data_offset = to_offset(header_length);
            parse_ciff_heap(S, header_length, fsize - int64_t(header_length));
        } else {
            parse_tiff_structure(S, 0);
            if (str_begins(S.maker, "NIKON") && S.stored_width == 0) S.maker[0] = 0;
        }
    } else if (std::memcmp(head, "\0MRM", 4) == 0) {
        parse_tiff_structure(S, 48);
        stream_seek(S, 4);
        S.sensor_data_offset = to_offset(int64_t(read_u32(S)) + 8);
        stream_seek(S, 24);
        S.stored_height = read_u16(S);
        S.stored_width = read_u16(S);
        stream_seek(S, 12);
        stream_skip(S, int64_t(read_u32(S)) + 4);
        stream_skip(S, int64_t(read_u32(S)) + 12);
        unsigned a = read_u16(S), b = read_u16(S), c = read_u16(S), d = read_u16(S);
        S.camera_red_ratio = raw_ratio(a, b);
        S.camera_blue_ratio = raw_ratio(d, c);
    } else if (std::memcmp(head, "\xFF\xD8\xFF\xE1", 4) == 0 && head_is(6, "Exif")) {
        stream_seek(S, 4);
        stream_seek(S, 4 + int64_t(read_u16(S)));
        if (read_byte(S) != 0xFF) parse_tiff_structure(S, 12);
    } else if (head_is(0, "BM")) {
        S.sensor_data_offset = 4096;
        S.byte_order = 0x4949;
        stream_seek(S, 38);
        if (read_u32(S) == 2834 && read_u32(S) == 2834) {
            str_set(S.model_name, "BMQ");
            nucore_header(S);
        }
    } else if (head_is(0, "BR")) {
        str_set(S.model_name, "RAW");
        nucore_header(S);
    } else if (head_is(25, "ARECOYK")) {
        str_set(S.maker, "CONTAX");
        str_set(S.model_name, "N DIGITAL");
    } else if (head_is(0, "FUJIFILM")) {
        S.byte_order = 0x4D4D;
        stream_seek(S, 84);
        int64_t base = int64_t(read_u32(S)) + 12;
        parse_tiff_structure(S, base);
        S.byte_order = 0x4D4D;
        stream_seek(S, 100);
        S.sensor_data_offset = to_offset(read_u32(S));
    } else if (head_is(0, "DSC-Image")) {
        parse_rollei_header(S);
    } else if (head_is(0, "FOVb")) {
        parse_foveon(S);
    } else {
        for (const auto& r : RawFileSizeTable)
            if (fsize == r.size) {
                str_set(S.maker, r.maker);
                str_set(S.model_name, r.model);
            }
    }

    // 4. Maker names.
    for (const char* name : RawMakerList)
        if (str_contains(S.maker, name)) str_set(S.maker, name);
    if (str_begins(S.maker, "KODAK")) S.maker[16] = S.model_name[16] = 0;
    trim_trailing_spaces(S.maker);
    trim_trailing_spaces(S.model_name);
    size_t maker_len = std::strlen(S.maker);
    if (maker_len && str_begins(S.model_name, S.maker)) {
        size_t model_len = std::strlen(S.model_name);
        size_t cut = std::min(maker_len + 1, model_len);
        char rest[64];
        str_set(rest, S.model_name + cut);
        str_set(S.model_name, rest);
    }

    // 5.
    if (!S.maker[0]) return 1;

    // 6. Defaults.
    S.raw_loader = TRawLoader::none;
    S.image_height = S.stored_height;
    S.image_width = S.stored_width;
    S.margin_top = S.margin_left = 0;
    S.channel_count = 3;
    S.cfa_pattern = 0x94949494;
    S.black_level = 0;
    S.cmy_sensor = S.layered_sensor = S.has_matrix = 0;
    std::memset(S.colour_matrix, 0, sizeof S.colour_matrix);
    for (float& m : S.white_multipliers) m = 1.0f;
    S.row_repeat = 1;
    S.white_level = 0x4000;
    S.maker_canon = str_is(S.maker, "Canon");

    // 7. Maker loaders.
    if (S.maker_canon) {
        if (!head_is(6, "HEAPCCDR")) {
            S.cfa_pattern = 0x61616161;
            S.raw_loader = TRawLoader::ljpeg;
        } else if (S.stored_width) {
            S.raw_loader = TRawLoader::canon_compressed;
        }
    }
    if (str_is(S.maker, "NIKON"))
        S.raw_loader = nikon_data_compressed(S) ? TRawLoader::nikon_compressed : TRawLoader::nikon_packed12;

    // 8. Per-camera rules.
    for (int i = 0; i < RawCameraRuleCount; ++i) {
        const TRawCameraRule& r = RawCameraRules[i];
        if (!rule_applies(r, S, head)) continue;
        apply_plain(r, S);
        if (!apply_special(r, S)) return 1;
        break;
    }

    // 9. Final step.
    if (S.raw_loader == TRawLoader::none || S.image_height == 0) return 1;
    if (!S.stored_height) S.stored_height = S.image_height;
    if (!S.stored_width) S.stored_width = S.image_width;
    if (!geometry_is_sane(S)) return 1;
    if (S.channel_count == 4 && !S.has_matrix) build_four_colour_matrix(S);
    if (S.has_matrix)
        for (int c = 0; c < S.channel_count; ++c) {
            S.colour_matrix[0][c] *= S.red_scale;
            S.colour_matrix[2][c] *= S.blue_scale;
        }
    if (S.four_colour_rgb && S.cfa_pattern && S.channel_count == 3) {
        for (int shift = 0; shift < 32; shift += 4) {
            uint32_t group = (S.cfa_pattern >> shift) & 15;
            if (group == 9) S.cfa_pattern |= 2u << shift;
            if (group == 6) S.cfa_pattern |= 8u << shift;
        }
        S.channel_count = 4;
        S.white_multipliers[3] = S.white_multipliers[1];
        if (S.has_matrix)
            for (auto& row : S.colour_matrix) row[3] = row[1] /= 2;
    }
    stream_seek(S, S.sensor_data_offset);
    sync_stream(S);
    return 0;
}

} // namespace tess
