#pragma once
// cairo, fontconfig and FreeType, opened at the first drawing or font call
// (platform/sys/lazylib.h). The drawing units include this header instead of
// the libraries' own: each function they call is a member of a table filled
// when its library opens, and a macro of the function's name calls through
// it, so the calls read as the libraries document them. A function left out of
// these lists is linked directly and brings its library back into every
// start-up: add it here (the program's start-up test lists what it maps).

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/sys/lazylib.h"

namespace tess::gdi {

#define TESS_CAIRO_CALLS(F)                                                                                            \
    F(cairo_arc)                                                                                                       \
    F(cairo_arc_negative)                                                                                              \
    F(cairo_clip)                                                                                                      \
    F(cairo_clip_extents)                                                                                              \
    F(cairo_clip_preserve)                                                                                             \
    F(cairo_close_path)                                                                                                \
    F(cairo_copy_path)                                                                                                 \
    F(cairo_copy_path_flat)                                                                                            \
    F(cairo_create)                                                                                                    \
    F(cairo_curve_to)                                                                                                  \
    F(cairo_destroy)                                                                                                   \
    F(cairo_device_to_user_distance)                                                                                   \
    F(cairo_fill)                                                                                                      \
    F(cairo_font_extents)                                                                                              \
    F(cairo_font_face_destroy)                                                                                         \
    F(cairo_font_face_get_type)                                                                                        \
    F(cairo_font_face_reference)                                                                                       \
    F(cairo_font_face_status)                                                                                          \
    F(cairo_font_options_create)                                                                                       \
    F(cairo_font_options_destroy)                                                                                      \
    F(cairo_font_options_set_antialias)                                                                                \
    F(cairo_font_options_set_hint_metrics)                                                                             \
    F(cairo_font_options_set_hint_style)                                                                               \
    F(cairo_ft_font_face_create_for_pattern)                                                                           \
    F(cairo_ft_scaled_font_lock_face)                                                                                  \
    F(cairo_ft_scaled_font_unlock_face)                                                                                \
    F(cairo_get_font_face)                                                                                             \
    F(cairo_get_matrix)                                                                                                \
    F(cairo_format_stride_for_width)                                                                                   \
    F(cairo_get_scaled_font)                                                                                           \
    F(cairo_get_source)                                                                                                \
    F(cairo_glyph_free)                                                                                                \
    F(cairo_glyph_path)                                                                                                \
    F(cairo_image_surface_create)                                                                                      \
    F(cairo_image_surface_create_for_data)                                                                             \
    F(cairo_image_surface_get_data)                                                                                    \
    F(cairo_image_surface_get_stride)                                                                                  \
    F(cairo_in_fill)                                                                                                   \
    F(cairo_line_to)                                                                                                   \
    F(cairo_mask_surface)                                                                                              \
    F(cairo_matrix_init_identity)                                                                                      \
    F(cairo_matrix_init_rotate)                                                                                        \
    F(cairo_matrix_init_scale)                                                                                         \
    F(cairo_matrix_init_translate)                                                                                     \
    F(cairo_matrix_invert)                                                                                             \
    F(cairo_matrix_multiply)                                                                                           \
    F(cairo_mesh_pattern_begin_patch)                                                                                  \
    F(cairo_mesh_pattern_end_patch)                                                                                    \
    F(cairo_mesh_pattern_line_to)                                                                                      \
    F(cairo_mesh_pattern_move_to)                                                                                      \
    F(cairo_mesh_pattern_set_corner_color_rgba)                                                                        \
    F(cairo_move_to)                                                                                                   \
    F(cairo_new_path)                                                                                                  \
    F(cairo_new_sub_path)                                                                                              \
    F(cairo_paint)                                                                                                     \
    F(cairo_path_destroy)                                                                                              \
    F(cairo_pattern_add_color_stop_rgba)                                                                               \
    F(cairo_pattern_create_for_surface)                                                                                \
    F(cairo_pattern_create_linear)                                                                                     \
    F(cairo_pattern_create_mesh)                                                                                       \
    F(cairo_pattern_destroy)                                                                                           \
    F(cairo_pattern_set_extend)                                                                                        \
    F(cairo_pattern_set_filter)                                                                                        \
    F(cairo_pattern_set_matrix)                                                                                        \
    F(cairo_rectangle)                                                                                                 \
    F(cairo_restore)                                                                                                   \
    F(cairo_rotate)                                                                                                    \
    F(cairo_save)                                                                                                      \
    F(cairo_scale)                                                                                                     \
    F(cairo_scaled_font_create)                                                                                        \
    F(cairo_scaled_font_destroy)                                                                                       \
    F(cairo_scaled_font_extents)                                                                                       \
    F(cairo_scaled_font_get_font_face)                                                                                 \
    F(cairo_scaled_font_glyph_extents)                                                                                 \
    F(cairo_scaled_font_status)                                                                                        \
    F(cairo_scaled_font_text_extents)                                                                                  \
    F(cairo_scaled_font_text_to_glyphs)                                                                                \
    F(cairo_select_font_face)                                                                                          \
    F(cairo_set_antialias)                                                                                             \
    F(cairo_set_dash)                                                                                                  \
    F(cairo_set_fill_rule)                                                                                             \
    F(cairo_set_font_face)                                                                                             \
    F(cairo_set_font_matrix)                                                                                           \
    F(cairo_set_font_options)                                                                                          \
    F(cairo_set_font_size)                                                                                             \
    F(cairo_set_line_cap)                                                                                              \
    F(cairo_set_line_join)                                                                                             \
    F(cairo_set_line_width)                                                                                            \
    F(cairo_set_matrix)                                                                                                \
    F(cairo_set_operator)                                                                                              \
    F(cairo_set_source)                                                                                                \
    F(cairo_set_source_rgba)                                                                                           \
    F(cairo_set_source_surface)                                                                                        \
    F(cairo_show_glyphs)                                                                                               \
    F(cairo_show_text)                                                                                                 \
    F(cairo_stroke)                                                                                                    \
    F(cairo_surface_destroy)                                                                                           \
    F(cairo_surface_flush)                                                                                             \
    F(cairo_surface_mark_dirty)                                                                                        \
    F(cairo_surface_reference)                                                                                         \
    F(cairo_surface_status)                                                                                            \
    F(cairo_text_cluster_free)                                                                                         \
    F(cairo_text_extents)                                                                                              \
    F(cairo_text_path)                                                                                                 \
    F(cairo_toy_font_face_get_family)                                                                                  \
    F(cairo_toy_font_face_get_slant)                                                                                   \
    F(cairo_toy_font_face_get_weight)                                                                                  \
    F(cairo_transform)                                                                                                 \
    F(cairo_translate)

#define TESS_FONTCONFIG_CALLS(F)                                                                                       \
    F(FcCharSetHasChar)                                                                                                \
    F(FcConfigSubstitute)                                                                                              \
    F(FcDefaultSubstitute)                                                                                             \
    F(FcFontList)                                                                                                      \
    F(FcFontMatch)                                                                                                     \
    F(FcFontRenderPrepare)                                                                                             \
    F(FcFontSetDestroy)                                                                                                \
    F(FcFontSort)                                                                                                      \
    F(FcObjectSetBuild)                                                                                                \
    F(FcObjectSetDestroy)                                                                                              \
    F(FcPatternAddBool)                                                                                                \
    F(FcPatternAddInteger)                                                                                             \
    F(FcPatternAddString)                                                                                              \
    F(FcPatternCreate)                                                                                                 \
    F(FcPatternDestroy)                                                                                                \
    F(FcPatternGetCharSet)                                                                                             \
    F(FcPatternGetString)                                                                                              \
    F(FcWeightFromOpenType)

#define TESS_FREETYPE_CALLS(F)                                                                                         \
    F(FT_Get_Char_Index)                                                                                               \
    F(FT_Get_Sfnt_Table)

struct TCairoApi {
    TESS_CAIRO_CALLS(TESS_LAZY_MEMBER)
};
struct TFontconfigApi {
    TESS_FONTCONFIG_CALLS(TESS_LAZY_MEMBER)
};
struct TFreetypeApi {
    TESS_FREETYPE_CALLS(TESS_LAZY_MEMBER)
};

const TCairoApi& LoadCairo();
const TFontconfigApi& LoadFontconfig();
const TFreetypeApi& LoadFreetype();

inline const TCairoApi& CairoApi() {
    static const TCairoApi& api = LoadCairo();
    return api;
}
inline const TFontconfigApi& FontconfigApi() {
    static const TFontconfigApi& api = LoadFontconfig();
    return api;
}
inline const TFreetypeApi& FreetypeApi() {
    static const TFreetypeApi& api = LoadFreetype();
    return api;
}

} // namespace tess::gdi

// The loader binds the members by these names, so it goes without the macros.
#ifndef TESS_DRAWLIBS_LOADER
#define cairo_arc (::tess::gdi::CairoApi().cairo_arc)
#define cairo_arc_negative (::tess::gdi::CairoApi().cairo_arc_negative)
#define cairo_clip (::tess::gdi::CairoApi().cairo_clip)
#define cairo_clip_extents (::tess::gdi::CairoApi().cairo_clip_extents)
#define cairo_clip_preserve (::tess::gdi::CairoApi().cairo_clip_preserve)
#define cairo_close_path (::tess::gdi::CairoApi().cairo_close_path)
#define cairo_copy_path (::tess::gdi::CairoApi().cairo_copy_path)
#define cairo_copy_path_flat (::tess::gdi::CairoApi().cairo_copy_path_flat)
#define cairo_create (::tess::gdi::CairoApi().cairo_create)
#define cairo_curve_to (::tess::gdi::CairoApi().cairo_curve_to)
#define cairo_destroy (::tess::gdi::CairoApi().cairo_destroy)
#define cairo_device_to_user_distance (::tess::gdi::CairoApi().cairo_device_to_user_distance)
#define cairo_fill (::tess::gdi::CairoApi().cairo_fill)
#define cairo_font_extents (::tess::gdi::CairoApi().cairo_font_extents)
#define cairo_font_face_destroy (::tess::gdi::CairoApi().cairo_font_face_destroy)
#define cairo_font_face_get_type (::tess::gdi::CairoApi().cairo_font_face_get_type)
#define cairo_font_face_reference (::tess::gdi::CairoApi().cairo_font_face_reference)
#define cairo_font_face_status (::tess::gdi::CairoApi().cairo_font_face_status)
#define cairo_font_options_create (::tess::gdi::CairoApi().cairo_font_options_create)
#define cairo_font_options_destroy (::tess::gdi::CairoApi().cairo_font_options_destroy)
#define cairo_font_options_set_antialias (::tess::gdi::CairoApi().cairo_font_options_set_antialias)
#define cairo_font_options_set_hint_metrics (::tess::gdi::CairoApi().cairo_font_options_set_hint_metrics)
#define cairo_font_options_set_hint_style (::tess::gdi::CairoApi().cairo_font_options_set_hint_style)
#define cairo_ft_font_face_create_for_pattern (::tess::gdi::CairoApi().cairo_ft_font_face_create_for_pattern)
#define cairo_ft_scaled_font_lock_face (::tess::gdi::CairoApi().cairo_ft_scaled_font_lock_face)
#define cairo_ft_scaled_font_unlock_face (::tess::gdi::CairoApi().cairo_ft_scaled_font_unlock_face)
#define cairo_get_font_face (::tess::gdi::CairoApi().cairo_get_font_face)
#define cairo_get_matrix (::tess::gdi::CairoApi().cairo_get_matrix)
#define cairo_format_stride_for_width (::tess::gdi::CairoApi().cairo_format_stride_for_width)
#define cairo_get_scaled_font (::tess::gdi::CairoApi().cairo_get_scaled_font)
#define cairo_get_source (::tess::gdi::CairoApi().cairo_get_source)
#define cairo_glyph_free (::tess::gdi::CairoApi().cairo_glyph_free)
#define cairo_glyph_path (::tess::gdi::CairoApi().cairo_glyph_path)
#define cairo_image_surface_create (::tess::gdi::CairoApi().cairo_image_surface_create)
#define cairo_image_surface_create_for_data (::tess::gdi::CairoApi().cairo_image_surface_create_for_data)
#define cairo_image_surface_get_data (::tess::gdi::CairoApi().cairo_image_surface_get_data)
#define cairo_image_surface_get_stride (::tess::gdi::CairoApi().cairo_image_surface_get_stride)
#define cairo_in_fill (::tess::gdi::CairoApi().cairo_in_fill)
#define cairo_line_to (::tess::gdi::CairoApi().cairo_line_to)
#define cairo_mask_surface (::tess::gdi::CairoApi().cairo_mask_surface)
#define cairo_matrix_init_identity (::tess::gdi::CairoApi().cairo_matrix_init_identity)
#define cairo_matrix_init_rotate (::tess::gdi::CairoApi().cairo_matrix_init_rotate)
#define cairo_matrix_init_scale (::tess::gdi::CairoApi().cairo_matrix_init_scale)
#define cairo_matrix_init_translate (::tess::gdi::CairoApi().cairo_matrix_init_translate)
#define cairo_matrix_invert (::tess::gdi::CairoApi().cairo_matrix_invert)
#define cairo_matrix_multiply (::tess::gdi::CairoApi().cairo_matrix_multiply)
#define cairo_mesh_pattern_begin_patch (::tess::gdi::CairoApi().cairo_mesh_pattern_begin_patch)
#define cairo_mesh_pattern_end_patch (::tess::gdi::CairoApi().cairo_mesh_pattern_end_patch)
#define cairo_mesh_pattern_line_to (::tess::gdi::CairoApi().cairo_mesh_pattern_line_to)
#define cairo_mesh_pattern_move_to (::tess::gdi::CairoApi().cairo_mesh_pattern_move_to)
#define cairo_mesh_pattern_set_corner_color_rgba (::tess::gdi::CairoApi().cairo_mesh_pattern_set_corner_color_rgba)
#define cairo_move_to (::tess::gdi::CairoApi().cairo_move_to)
#define cairo_new_path (::tess::gdi::CairoApi().cairo_new_path)
#define cairo_new_sub_path (::tess::gdi::CairoApi().cairo_new_sub_path)
#define cairo_paint (::tess::gdi::CairoApi().cairo_paint)
#define cairo_path_destroy (::tess::gdi::CairoApi().cairo_path_destroy)
#define cairo_pattern_add_color_stop_rgba (::tess::gdi::CairoApi().cairo_pattern_add_color_stop_rgba)
#define cairo_pattern_create_for_surface (::tess::gdi::CairoApi().cairo_pattern_create_for_surface)
#define cairo_pattern_create_linear (::tess::gdi::CairoApi().cairo_pattern_create_linear)
#define cairo_pattern_create_mesh (::tess::gdi::CairoApi().cairo_pattern_create_mesh)
#define cairo_pattern_destroy (::tess::gdi::CairoApi().cairo_pattern_destroy)
#define cairo_pattern_set_extend (::tess::gdi::CairoApi().cairo_pattern_set_extend)
#define cairo_pattern_set_filter (::tess::gdi::CairoApi().cairo_pattern_set_filter)
#define cairo_pattern_set_matrix (::tess::gdi::CairoApi().cairo_pattern_set_matrix)
#define cairo_rectangle (::tess::gdi::CairoApi().cairo_rectangle)
#define cairo_restore (::tess::gdi::CairoApi().cairo_restore)
#define cairo_rotate (::tess::gdi::CairoApi().cairo_rotate)
#define cairo_save (::tess::gdi::CairoApi().cairo_save)
#define cairo_scale (::tess::gdi::CairoApi().cairo_scale)
#define cairo_scaled_font_create (::tess::gdi::CairoApi().cairo_scaled_font_create)
#define cairo_scaled_font_destroy (::tess::gdi::CairoApi().cairo_scaled_font_destroy)
#define cairo_scaled_font_extents (::tess::gdi::CairoApi().cairo_scaled_font_extents)
#define cairo_scaled_font_get_font_face (::tess::gdi::CairoApi().cairo_scaled_font_get_font_face)
#define cairo_scaled_font_glyph_extents (::tess::gdi::CairoApi().cairo_scaled_font_glyph_extents)
#define cairo_scaled_font_status (::tess::gdi::CairoApi().cairo_scaled_font_status)
#define cairo_scaled_font_text_extents (::tess::gdi::CairoApi().cairo_scaled_font_text_extents)
#define cairo_scaled_font_text_to_glyphs (::tess::gdi::CairoApi().cairo_scaled_font_text_to_glyphs)
#define cairo_select_font_face (::tess::gdi::CairoApi().cairo_select_font_face)
#define cairo_set_antialias (::tess::gdi::CairoApi().cairo_set_antialias)
#define cairo_set_dash (::tess::gdi::CairoApi().cairo_set_dash)
#define cairo_set_fill_rule (::tess::gdi::CairoApi().cairo_set_fill_rule)
#define cairo_set_font_face (::tess::gdi::CairoApi().cairo_set_font_face)
#define cairo_set_font_matrix (::tess::gdi::CairoApi().cairo_set_font_matrix)
#define cairo_set_font_options (::tess::gdi::CairoApi().cairo_set_font_options)
#define cairo_set_font_size (::tess::gdi::CairoApi().cairo_set_font_size)
#define cairo_set_line_cap (::tess::gdi::CairoApi().cairo_set_line_cap)
#define cairo_set_line_join (::tess::gdi::CairoApi().cairo_set_line_join)
#define cairo_set_line_width (::tess::gdi::CairoApi().cairo_set_line_width)
#define cairo_set_matrix (::tess::gdi::CairoApi().cairo_set_matrix)
#define cairo_set_operator (::tess::gdi::CairoApi().cairo_set_operator)
#define cairo_set_source (::tess::gdi::CairoApi().cairo_set_source)
#define cairo_set_source_rgba (::tess::gdi::CairoApi().cairo_set_source_rgba)
#define cairo_set_source_surface (::tess::gdi::CairoApi().cairo_set_source_surface)
#define cairo_show_glyphs (::tess::gdi::CairoApi().cairo_show_glyphs)
#define cairo_show_text (::tess::gdi::CairoApi().cairo_show_text)
#define cairo_stroke (::tess::gdi::CairoApi().cairo_stroke)
#define cairo_surface_destroy (::tess::gdi::CairoApi().cairo_surface_destroy)
#define cairo_surface_flush (::tess::gdi::CairoApi().cairo_surface_flush)
#define cairo_surface_mark_dirty (::tess::gdi::CairoApi().cairo_surface_mark_dirty)
#define cairo_surface_reference (::tess::gdi::CairoApi().cairo_surface_reference)
#define cairo_surface_status (::tess::gdi::CairoApi().cairo_surface_status)
#define cairo_text_cluster_free (::tess::gdi::CairoApi().cairo_text_cluster_free)
#define cairo_text_extents (::tess::gdi::CairoApi().cairo_text_extents)
#define cairo_text_path (::tess::gdi::CairoApi().cairo_text_path)
#define cairo_toy_font_face_get_family (::tess::gdi::CairoApi().cairo_toy_font_face_get_family)
#define cairo_toy_font_face_get_slant (::tess::gdi::CairoApi().cairo_toy_font_face_get_slant)
#define cairo_toy_font_face_get_weight (::tess::gdi::CairoApi().cairo_toy_font_face_get_weight)
#define cairo_transform (::tess::gdi::CairoApi().cairo_transform)
#define cairo_translate (::tess::gdi::CairoApi().cairo_translate)
#define FcCharSetHasChar (::tess::gdi::FontconfigApi().FcCharSetHasChar)
#define FcConfigSubstitute (::tess::gdi::FontconfigApi().FcConfigSubstitute)
#define FcDefaultSubstitute (::tess::gdi::FontconfigApi().FcDefaultSubstitute)
#define FcFontList (::tess::gdi::FontconfigApi().FcFontList)
#define FcFontMatch (::tess::gdi::FontconfigApi().FcFontMatch)
#define FcFontRenderPrepare (::tess::gdi::FontconfigApi().FcFontRenderPrepare)
#define FcFontSetDestroy (::tess::gdi::FontconfigApi().FcFontSetDestroy)
#define FcFontSort (::tess::gdi::FontconfigApi().FcFontSort)
#define FcObjectSetBuild (::tess::gdi::FontconfigApi().FcObjectSetBuild)
#define FcObjectSetDestroy (::tess::gdi::FontconfigApi().FcObjectSetDestroy)
#define FcPatternAddBool (::tess::gdi::FontconfigApi().FcPatternAddBool)
#define FcPatternAddInteger (::tess::gdi::FontconfigApi().FcPatternAddInteger)
#define FcPatternAddString (::tess::gdi::FontconfigApi().FcPatternAddString)
#define FcPatternCreate (::tess::gdi::FontconfigApi().FcPatternCreate)
#define FcPatternDestroy (::tess::gdi::FontconfigApi().FcPatternDestroy)
#define FcPatternGetCharSet (::tess::gdi::FontconfigApi().FcPatternGetCharSet)
#define FcPatternGetString (::tess::gdi::FontconfigApi().FcPatternGetString)
#define FcWeightFromOpenType (::tess::gdi::FontconfigApi().FcWeightFromOpenType)
#define FT_Get_Char_Index (::tess::gdi::FreetypeApi().FT_Get_Char_Index)
#define FT_Get_Sfnt_Table (::tess::gdi::FreetypeApi().FT_Get_Sfnt_Table)
#endif
