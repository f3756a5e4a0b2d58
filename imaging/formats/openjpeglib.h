#pragma once
// OpenJPEG, opened at the first JPEG 2000 read or write
// (platform/sys/lazylib.h): a program that never touches such a file maps none
// of it. The JPEG 2000 units include this header instead of openjpeg.h; a macro
// of each function's name calls through a table filled when the library opens.
// A function left out of the list is linked directly and brings the library
// back into every start-up: add it here.
#include <openjpeg.h>

#include "platform/sys/lazylib.h"

namespace tess {

#define TESS_OPENJPEG_CALLS(F)                                                                                         \
    F(opj_create_compress)                                                                                             \
    F(opj_create_decompress)                                                                                           \
    F(opj_decode)                                                                                                      \
    F(opj_decoder_set_strict_mode)                                                                                     \
    F(opj_destroy_codec)                                                                                               \
    F(opj_encode)                                                                                                      \
    F(opj_end_compress)                                                                                                \
    F(opj_end_decompress)                                                                                              \
    F(opj_image_create)                                                                                                \
    F(opj_image_destroy)                                                                                               \
    F(opj_read_header)                                                                                                 \
    F(opj_set_default_decoder_parameters)                                                                              \
    F(opj_set_default_encoder_parameters)                                                                              \
    F(opj_set_error_handler)                                                                                           \
    F(opj_set_info_handler)                                                                                            \
    F(opj_set_warning_handler)                                                                                         \
    F(opj_setup_decoder)                                                                                               \
    F(opj_setup_encoder)                                                                                               \
    F(opj_start_compress)                                                                                              \
    F(opj_stream_create)                                                                                               \
    F(opj_stream_destroy)                                                                                              \
    F(opj_stream_set_read_function)                                                                                    \
    F(opj_stream_set_seek_function)                                                                                    \
    F(opj_stream_set_skip_function)                                                                                    \
    F(opj_stream_set_user_data)                                                                                        \
    F(opj_stream_set_user_data_length)                                                                                 \
    F(opj_stream_set_write_function)

struct TOpenJpegApi {
    TESS_OPENJPEG_CALLS(TESS_LAZY_MEMBER)
};

const TOpenJpegApi& LoadOpenJpeg();

inline const TOpenJpegApi& OpenJpegApi() {
    static const TOpenJpegApi& api = LoadOpenJpeg();
    return api;
}

} // namespace tess

// The loader binds the members by these names, so it goes without the macros.
#ifndef TESS_OPENJPEGLIB_LOADER
#define opj_create_compress (::tess::OpenJpegApi().opj_create_compress)
#define opj_create_decompress (::tess::OpenJpegApi().opj_create_decompress)
#define opj_decode (::tess::OpenJpegApi().opj_decode)
#define opj_decoder_set_strict_mode (::tess::OpenJpegApi().opj_decoder_set_strict_mode)
#define opj_destroy_codec (::tess::OpenJpegApi().opj_destroy_codec)
#define opj_encode (::tess::OpenJpegApi().opj_encode)
#define opj_end_compress (::tess::OpenJpegApi().opj_end_compress)
#define opj_end_decompress (::tess::OpenJpegApi().opj_end_decompress)
#define opj_image_create (::tess::OpenJpegApi().opj_image_create)
#define opj_image_destroy (::tess::OpenJpegApi().opj_image_destroy)
#define opj_read_header (::tess::OpenJpegApi().opj_read_header)
#define opj_set_default_decoder_parameters (::tess::OpenJpegApi().opj_set_default_decoder_parameters)
#define opj_set_default_encoder_parameters (::tess::OpenJpegApi().opj_set_default_encoder_parameters)
#define opj_set_error_handler (::tess::OpenJpegApi().opj_set_error_handler)
#define opj_set_info_handler (::tess::OpenJpegApi().opj_set_info_handler)
#define opj_set_warning_handler (::tess::OpenJpegApi().opj_set_warning_handler)
#define opj_setup_decoder (::tess::OpenJpegApi().opj_setup_decoder)
#define opj_setup_encoder (::tess::OpenJpegApi().opj_setup_encoder)
#define opj_start_compress (::tess::OpenJpegApi().opj_start_compress)
#define opj_stream_create (::tess::OpenJpegApi().opj_stream_create)
#define opj_stream_destroy (::tess::OpenJpegApi().opj_stream_destroy)
#define opj_stream_set_read_function (::tess::OpenJpegApi().opj_stream_set_read_function)
#define opj_stream_set_seek_function (::tess::OpenJpegApi().opj_stream_set_seek_function)
#define opj_stream_set_skip_function (::tess::OpenJpegApi().opj_stream_set_skip_function)
#define opj_stream_set_user_data (::tess::OpenJpegApi().opj_stream_set_user_data)
#define opj_stream_set_user_data_length (::tess::OpenJpegApi().opj_stream_set_user_data_length)
#define opj_stream_set_write_function (::tess::OpenJpegApi().opj_stream_set_write_function)
#endif
