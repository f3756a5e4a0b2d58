#pragma once
// libpng, opened at the first PNG read or write (platform/sys/lazylib.h): a
// program that never touches a PNG file maps none of it. The PNG unit includes
// this header instead of png.h; a macro of each function's name calls through
// a table filled when the library opens. A function left out of the list is
// linked directly and brings the library back into every start-up: add it here.
#include <png.h>

#include "platform/sys/lazylib.h"

namespace tess {

#define TESS_PNG_CALLS(F)                                                                                              \
    F(png_create_info_struct)                                                                                          \
    F(png_create_read_struct)                                                                                          \
    F(png_create_write_struct)                                                                                         \
    F(png_destroy_read_struct)                                                                                         \
    F(png_destroy_write_struct)                                                                                        \
    F(png_error)                                                                                                       \
    F(png_get_IHDR)                                                                                                    \
    F(png_get_PLTE)                                                                                                    \
    F(png_get_bKGD)                                                                                                    \
    F(png_get_channels)                                                                                                \
    F(png_get_error_ptr)                                                                                               \
    F(png_get_io_ptr)                                                                                                  \
    F(png_get_rowbytes)                                                                                                \
    F(png_get_user_chunk_ptr)                                                                                          \
    F(png_get_x_pixels_per_meter)                                                                                      \
    F(png_get_y_pixels_per_meter)                                                                                      \
    F(png_longjmp)                                                                                                     \
    F(png_read_end)                                                                                                    \
    F(png_read_info)                                                                                                   \
    F(png_read_row)                                                                                                    \
    F(png_read_update_info)                                                                                            \
    F(png_set_IHDR)                                                                                                    \
    F(png_set_PLTE)                                                                                                    \
    F(png_set_bKGD)                                                                                                    \
    F(png_set_bgr)                                                                                                     \
    F(png_set_compression_level)                                                                                       \
    F(png_set_expand)                                                                                                  \
    F(png_set_filter)                                                                                                  \
    F(png_set_gray_to_rgb)                                                                                             \
    F(png_set_interlace_handling)                                                                                      \
    F(png_set_keep_unknown_chunks)                                                                                     \
    F(png_set_longjmp_fn)                                                                                              \
    F(png_set_pHYs)                                                                                                    \
    F(png_set_packing)                                                                                                 \
    F(png_set_read_fn)                                                                                                 \
    F(png_set_read_user_chunk_fn)                                                                                      \
    F(png_set_strip_16)                                                                                                \
    F(png_set_swap)                                                                                                    \
    F(png_set_user_limits)                                                                                             \
    F(png_set_tRNS)                                                                                                    \
    F(png_set_tRNS_to_alpha)                                                                                           \
    F(png_set_text)                                                                                                    \
    F(png_set_write_fn)                                                                                                \
    F(png_sig_cmp)                                                                                                     \
    F(png_write_end)                                                                                                   \
    F(png_write_info)                                                                                                  \
    F(png_write_row)

struct TPngApi {
    TESS_PNG_CALLS(TESS_LAZY_MEMBER)
};

const TPngApi& LoadPng();

inline const TPngApi& PngApi() {
    static const TPngApi& api = LoadPng();
    return api;
}

} // namespace tess

// The loader binds the members by these names, so it goes without the macros.
#ifndef TESS_PNGLIB_LOADER
#define png_create_info_struct (::tess::PngApi().png_create_info_struct)
#define png_create_read_struct (::tess::PngApi().png_create_read_struct)
#define png_create_write_struct (::tess::PngApi().png_create_write_struct)
#define png_destroy_read_struct (::tess::PngApi().png_destroy_read_struct)
#define png_destroy_write_struct (::tess::PngApi().png_destroy_write_struct)
#define png_error (::tess::PngApi().png_error)
#define png_get_IHDR (::tess::PngApi().png_get_IHDR)
#define png_get_PLTE (::tess::PngApi().png_get_PLTE)
#define png_get_bKGD (::tess::PngApi().png_get_bKGD)
#define png_get_channels (::tess::PngApi().png_get_channels)
#define png_get_error_ptr (::tess::PngApi().png_get_error_ptr)
#define png_get_io_ptr (::tess::PngApi().png_get_io_ptr)
#define png_get_rowbytes (::tess::PngApi().png_get_rowbytes)
#define png_get_user_chunk_ptr (::tess::PngApi().png_get_user_chunk_ptr)
#define png_get_x_pixels_per_meter (::tess::PngApi().png_get_x_pixels_per_meter)
#define png_get_y_pixels_per_meter (::tess::PngApi().png_get_y_pixels_per_meter)
#define png_longjmp (::tess::PngApi().png_longjmp)
#define png_read_end (::tess::PngApi().png_read_end)
#define png_read_info (::tess::PngApi().png_read_info)
#define png_read_row (::tess::PngApi().png_read_row)
#define png_read_update_info (::tess::PngApi().png_read_update_info)
#define png_set_IHDR (::tess::PngApi().png_set_IHDR)
#define png_set_PLTE (::tess::PngApi().png_set_PLTE)
#define png_set_bKGD (::tess::PngApi().png_set_bKGD)
#define png_set_bgr (::tess::PngApi().png_set_bgr)
#define png_set_compression_level (::tess::PngApi().png_set_compression_level)
#define png_set_expand (::tess::PngApi().png_set_expand)
#define png_set_filter (::tess::PngApi().png_set_filter)
#define png_set_gray_to_rgb (::tess::PngApi().png_set_gray_to_rgb)
#define png_set_interlace_handling (::tess::PngApi().png_set_interlace_handling)
#define png_set_keep_unknown_chunks (::tess::PngApi().png_set_keep_unknown_chunks)
#define png_set_longjmp_fn (::tess::PngApi().png_set_longjmp_fn)
#define png_set_pHYs (::tess::PngApi().png_set_pHYs)
#define png_set_packing (::tess::PngApi().png_set_packing)
#define png_set_read_fn (::tess::PngApi().png_set_read_fn)
#define png_set_read_user_chunk_fn (::tess::PngApi().png_set_read_user_chunk_fn)
#define png_set_strip_16 (::tess::PngApi().png_set_strip_16)
#define png_set_swap (::tess::PngApi().png_set_swap)
#define png_set_user_limits (::tess::PngApi().png_set_user_limits)
#define png_set_tRNS (::tess::PngApi().png_set_tRNS)
#define png_set_tRNS_to_alpha (::tess::PngApi().png_set_tRNS_to_alpha)
#define png_set_text (::tess::PngApi().png_set_text)
#define png_set_write_fn (::tess::PngApi().png_set_write_fn)
#define png_sig_cmp (::tess::PngApi().png_sig_cmp)
#define png_write_end (::tess::PngApi().png_write_end)
#define png_write_info (::tess::PngApi().png_write_info)
#define png_write_row (::tess::PngApi().png_write_row)
#endif
