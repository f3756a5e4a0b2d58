/* The interface between the image library and an external IO plug-in: a shared
 * object that adds image file formats. Plain C, fixed-width types, so a plug-in
 * may be written in any language and built with any compiler.
 *
 * One operation on one format runs RDX_Initialize, RDX_SetCallBacks, one
 * execute call, RDX_GetInfo / RDX_SetInfo, RDX_Finalize. Handles are 32-bit
 * numbers from the plug-in's own handle table; 0 is no handle. A plug-in must
 * not use the callbacks after RDX_Finalize, nor let any C++ exception leave an
 * export. Host callbacks never throw either: a failure inside one gives a
 * short count (or no value), and the host raises it again after the execute
 * call returns.
 *
 * Pixel rows go top row first, each packed to whole bytes with no padding;
 * 24-bit pixels as red, green, blue; 48-bit pixels as three big-endian 16-bit
 * samples, both ways; 1-bit rows most significant bit first, 1 = white; other
 * formats in machine order. No palette is exchanged. */
#ifndef TESS_IMAGING_IO_RDXPLUGIN_H
#define TESS_IMAGING_IO_RDXPLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RDX_EXPORT __attribute__((visibility("default")))

typedef int32_t RDXHandle;

/* Information ids of RDX_GetInfo / RDX_SetInfo. RDX_GetInfo answers a pointer
 * to the value, valid until RDX_Finalize; a null pointer means "absent". */
enum {
    RDX_INFO_WIDTH = 0,          /* int32; read after a read, set before a write */
    RDX_INFO_HEIGHT = 1,         /* int32 */
    RDX_INFO_PIXELFORMAT = 2,    /* int32: RDX_PF_*; on read 0 = id 4 holds an encoded file */
    RDX_INFO_DATA = 4,           /* on read: the first byte of the rows (or of the encoded file);
                                    on write the value passed is the host's row buffer itself */
    RDX_INFO_DATASIZE = 6,       /* int32: bytes at id 4, for rows and encoded files alike;
                                    the host refuses rows that do not fit in it */
    RDX_INFO_FULLWIDTH = 7,      /* int32: full image size when a smaller one was delivered;
                                    absent when the plug-in gives none */
    RDX_INFO_FULLHEIGHT = 8,     /* int32 */
    RDX_INFO_CAPABILITIES = 257, /* int32: RDX_CAP_* bits */
    RDX_INFO_DESCRIPTION = 258,  /* NUL-terminated UTF-8 text */
    RDX_INFO_EXTENSIONS = 259,   /* NUL-terminated, ";"-separated, no dots */
    RDX_INFO_HOSTMETADATA = 260, /* int32: not 0 asks the host to read the file's TIFF/EXIF metadata */
    RDX_INFO_FORMATCOUNT = 261   /* int32: formats in the plug-in, read from format 0 */
};

/* Pixel formats, as the library numbers them. */
enum {
    RDX_PF_ENCODED = 0,
    RDX_PF_1G = 1,
    RDX_PF_8P = 2,
    RDX_PF_8G = 3,
    RDX_PF_16G = 4,
    RDX_PF_24RGB = 5,
    RDX_PF_32F = 6,
    RDX_PF_CMYK = 7,
    RDX_PF_RGB48 = 8
};

/* Capability bits. */
enum {
    RDX_CAP_READ = 1, /* read, and a detection (try) routine */
    RDX_CAP_WRITE = 16,
    RDX_CAP_THREADSAFE = 256 /* calls for this format may overlap */
};

/* Host callbacks; Context is the value given to RDX_SetCallBacks. */
typedef void (*RDXProgressCallback)(int32_t Percent, void* Context);
/* Up to Count bytes at the position; returns how many moved (short on failure). */
typedef int32_t (*RDXReadCallback)(void* Buffer, int32_t Count, void* Context);
typedef int32_t (*RDXWriteCallback)(const void* Buffer, int32_t Count, void* Context);
/* A 32-bit position, sign-extended; use the 64-bit form for files past 2 GiB. */
typedef void (*RDXPositionSetCallback)(int32_t Position, void* Context);
typedef void (*RDXPositionSet64Callback)(int64_t Position, void* Context);
typedef int64_t (*RDXPositionGetCallback)(void* Context);
typedef int64_t (*RDXGetSizeCallback)(void* Context);
/* The text of parameter Name: at most DestSize - 1 bytes and a NUL are copied
 * into Dest (nothing when DestSize < 1). Returns the value's whole length
 * without the NUL, so a plug-in can ask again with a larger buffer; -1 when the
 * operation has no parameters (Dest is then left untouched). */
typedef int32_t (*RDXGetParameterCallback)(const char* Name, char* Dest, int32_t DestSize, void* Context);
typedef void (*RDXSetParameterCallback)(const char* Name, const char* Value, void* Context);

/* The exports. RDX_UseCDECL is optional: only its presence is looked at (one
 * calling convention exists here, so it changes nothing). */
typedef RDXHandle (*RDXInitializeProc)(int32_t FormatIndex);
typedef void (*RDXSetCallBacksProc)(RDXHandle Handle, RDXProgressCallback Progress, RDXReadCallback Read,
                                    RDXWriteCallback Write, RDXPositionSetCallback PositionSet,
                                    RDXPositionSet64Callback PositionSet64, RDXPositionGetCallback PositionGet,
                                    RDXGetSizeCallback GetSize, RDXGetParameterCallback GetParameter,
                                    RDXSetParameterCallback SetParameter, void* Context);
typedef const void* (*RDXGetInfoProc)(RDXHandle Handle, int32_t Id);
typedef void (*RDXSetInfoProc)(RDXHandle Handle, int32_t Id, const void* Value);
/* ParamsOnly: -1 true, 0 false. The result is not used. */
typedef int32_t (*RDXExecuteReadProc)(RDXHandle Handle, int32_t ParamsOnly);
/* Not 0 when the stream holds this format. */
typedef int32_t (*RDXExecuteTryProc)(RDXHandle Handle);
typedef int32_t (*RDXExecuteWriteProc)(RDXHandle Handle);
typedef void (*RDXFinalizeProc)(RDXHandle Handle);
/* Must be exported; the host never calls it. */
typedef int32_t (*RDXAddParameterProc)(RDXHandle Handle, const char* Name, const char* Value);

RDX_EXPORT RDXHandle RDX_Initialize(int32_t FormatIndex);
RDX_EXPORT void RDX_SetCallBacks(RDXHandle Handle, RDXProgressCallback Progress, RDXReadCallback Read,
                                 RDXWriteCallback Write, RDXPositionSetCallback PositionSet,
                                 RDXPositionSet64Callback PositionSet64, RDXPositionGetCallback PositionGet,
                                 RDXGetSizeCallback GetSize, RDXGetParameterCallback GetParameter,
                                 RDXSetParameterCallback SetParameter, void* Context);
RDX_EXPORT const void* RDX_GetInfo(RDXHandle Handle, int32_t Id);
RDX_EXPORT void RDX_SetInfo(RDXHandle Handle, int32_t Id, const void* Value);
RDX_EXPORT int32_t RDX_ExecuteRead(RDXHandle Handle, int32_t ParamsOnly);
RDX_EXPORT int32_t RDX_ExecuteTry(RDXHandle Handle);
RDX_EXPORT int32_t RDX_ExecuteWrite(RDXHandle Handle);
RDX_EXPORT void RDX_Finalize(RDXHandle Handle);
RDX_EXPORT int32_t RDX_AddParameter(RDXHandle Handle, const char* Name, const char* Value);

#ifdef __cplusplus
}
#endif

#endif
