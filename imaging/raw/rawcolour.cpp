#include "imaging/raw/rawcolour.h"

#include "imaging/raw/rawloaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tess {

namespace {

int channels(const TRawDecoderState& S) { return std::clamp(S.channel_count, 1, 4); }

// The top a sample may be scaled to: a level from the file (a curve's last
// value, or the white level less a negative black one) may pass what a
// sample holds.
double sample_top(int64_t White) { return double(std::clamp<int64_t>(White, 0, 65535)); }

size_t pixel_count(const TRawDecoderState& S) {
    size_t n = size_t(std::max(S.image_width, 0)) * size_t(std::max(S.image_height, 0));
    return std::min(n, S.pixels.size());
}

void auto_balance(TRawDecoderState& S, int Channels) {
    double sum[4] = {}, count[4] = {};
    const size_t n = pixel_count(S);
    for (size_t i = 0; i < n; ++i) {
        const TRawPixel& p = S.pixels[i];
        for (int c = 0; c < Channels; ++c) {
            int v = p[size_t(c)];
            if (!v) continue;
            int64_t d = std::max<int64_t>(int64_t(v) - S.black_level, 0);
            if (d > int64_t(S.white_level) - 100) continue;
            sum[c] += d;
            count[c] += 1;
        }
    }
    double mean[4] = {}, largest = 0;
    for (int c = 0; c < Channels; ++c) {
        if (count[c] > 0) mean[c] = sum[c] / count[c];
        largest = std::max(largest, mean[c]);
    }
    // A channel without samples (or all at black) has no balance of its own.
    for (int c = 0; c < Channels; ++c)
        if (mean[c] > 0) S.white_multipliers[c] = float(largest / mean[c]);
}

void camera_balance(TRawDecoderState& S, int Channels) {
    double sum[4] = {}, count[4] = {};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col) {
            int c = cfa_colour(S, row, col);
            count[c] += 1;
            int64_t v = int64_t(S.white_samples[row][col]) - S.black_level;
            if (v > 0) sum[c] += v;
        }
    double smallest = 1.7e308, largest = 0, mean[4] = {};
    for (int c = 0; c < Channels; ++c) {
        if (count[c] == 0) continue;
        mean[c] = sum[c] / count[c];
        smallest = std::min(smallest, mean[c]);
        largest = std::max(largest, mean[c]);
    }
    if (smallest > 0 && smallest < 1.7e308) {
        for (int c = 0; c < Channels; ++c)
            if (mean[c] > 0) S.white_multipliers[c] = float(largest / mean[c]);
    } else if (S.camera_red_ratio != 0 && S.camera_blue_ratio != 0) {
        S.white_multipliers[0] = S.camera_red_ratio;
        S.white_multipliers[1] = 1;
        S.white_multipliers[2] = S.camera_blue_ratio;
        S.white_multipliers[3] = 1;
    }
}

} // namespace

void scale_to_white(TRawDecoderState& S) {
    const int nc = channels(S);
    S.white_level = int32_t(std::clamp<int64_t>(int64_t(S.white_level) - S.black_level, INT32_MIN, INT32_MAX));
    if (S.use_auto_wb || (S.use_camera_wb && S.camera_red_ratio == -1)) auto_balance(S, nc);
    if (S.use_camera_wb && S.camera_red_ratio != -1) camera_balance(S, nc);
    if (!S.has_matrix) {
        S.white_multipliers[0] *= S.red_scale;
        S.white_multipliers[2] *= S.blue_scale;
    }
    const double white = sample_top(S.white_level);
    const size_t n = pixel_count(S);
    for (size_t i = 0; i < n; ++i) {
        TRawPixel& p = S.pixels[i];
        for (int c = 0; c < nc; ++c) {
            int v = p[size_t(c)];
            if (!v) continue;
            double scaled = std::trunc((double(v) - S.black_level) * S.white_multipliers[c]);
            p[size_t(c)] = uint16_t(std::clamp(scaled, 0.0, white));
        }
    }
}

void vng_interpolate(TRawDecoderState& S) {
    struct TNeighbour {
        int64_t offset; // in pixels
        int shift;
        int colour;
    };
    struct TCell {
        TNeighbour near[8];
        int fill_count = 0;
        int fill_colour[4];
        int weight[4];
    };
    const int W = S.image_width, H = S.image_height, nc = channels(S);
    if (W < 3 || H < 3 || pixel_count(S) < size_t(W) * size_t(H)) return;
    TCell cells[8][2];
    for (int row = 0; row < 8; ++row)
        for (int col = 1; col <= 2; ++col) {
            TCell& cell = cells[row][col & 1];
            int weight[4] = {};
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!dy && !dx) continue;
                    TNeighbour& nb = cell.near[k++];
                    nb.offset = int64_t(dy) * W + dx;
                    nb.shift = (dy == 0 || dx == 0) ? 1 : 0;
                    nb.colour = cfa_colour(S, row + dy + 8, col + dx);
                    weight[nb.colour] += 1 << nb.shift;
                }
            const int own = cfa_colour(S, row, col);
            for (int c = 0; c < nc; ++c) {
                // A colour no neighbour carries cannot be filled in.
                if (c == own || !weight[c]) continue;
                cell.fill_colour[cell.fill_count] = c;
                cell.weight[cell.fill_count++] = weight[c];
            }
        }
    for (int row = 1; row < H - 1; ++row) {
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        for (int col = 1; col < W - 1; ++col) {
            const TCell& cell = cells[row & 7][col & 1];
            TRawPixel& p = line[col];
            int sum[4] = {};
            for (const TNeighbour& nb : cell.near) sum[nb.colour] += (&p)[nb.offset][size_t(nb.colour)] << nb.shift;
            for (int i = 0; i < cell.fill_count; ++i)
                p[size_t(cell.fill_colour[i])] = uint16_t(sum[cell.fill_colour[i]] / cell.weight[i]);
        }
    }
}

void convert_to_output_rgb(TRawDecoderState& S) {
    std::memset(S.histogram, 0, sizeof S.histogram);
    const int nc = channels(S), W = S.image_width, H = S.image_height;
    if (pixel_count(S) < size_t(std::max(W, 0)) * size_t(std::max(H, 0))) return;
    const double white = sample_top(S.white_level);
    for (int row = S.border; row < H - S.border; ++row) {
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        for (int col = S.border; col < W - S.border; ++col) {
            TRawPixel& p = line[col];
            if (nc == 4 && !S.has_matrix) p[1] = uint16_t((p[1] + p[3]) >> 1);
            double rgb[3];
            bool convert = true;
            if (nc == 1) {
                rgb[0] = rgb[1] = rgb[2] = p[0];
            } else if (S.has_matrix) {
                for (int r = 0; r < 3; ++r) {
                    double v = 0;
                    for (int g = 0; g < nc; ++g) v += p[size_t(g)] * double(S.colour_matrix[r][g]);
                    rgb[r] = v;
                }
            } else if (S.cmy_sensor) {
                double c0 = p[0], c1 = p[1], c2 = p[2];
                rgb[0] = c0 + c1 - c2;
                rgb[1] = c1 + c2 - c0;
                rgb[2] = c2 + c0 - c1;
            } else {
                convert = false;
            }
            if (convert)
                for (int k = 0; k < 3; ++k) p[size_t(k)] = uint16_t(std::trunc(std::clamp(rgb[k], 0.0, white)));
            double r = p[0], g = p[1], b = p[2];
            int lum = int(std::min(std::sqrt(r * r + g * g + b * b) / 2, 65535.0));
            p[3] = uint16_t(lum);
            ++S.histogram[lum >> 3];
        }
    }
}

} // namespace tess
