/* A plug-in for the host's tests, written in plain C against the plug-in header.
 *
 * Format 0 "TPI" (read and write): a file is "TPI1", then little-endian int32
 * width, height, pixel format, flags and payload size, then the payload: the
 * rows to hand over, or (pixel format 0) an encoded file. The flags make the
 * plug-in misbehave or exercise a callback on purpose (TP_* below).
 * Format 1 "TPW" (write only): writes "TPW1" and the same header and rows.
 * With TESTPLUGIN_THREADSAFE set in the environment, format 0 says it may be
 * called from several threads at once. */

#include "imaging/iocomponent/rdxplugin.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum {
    TP_FULLSIZE = 1,   /* ids 7 and 8: twice the delivered size */
    TP_NODATA = 2,     /* id 4 absent */
    TP_HOSTMETA = 4,   /* id 260: the host reads the metadata */
    TP_PARAMS = 8,     /* parameter and progress callbacks (see below) */
    TP_SLOW = 16,      /* stays 60 ms inside the read; reports how many reads overlapped */
    TP_SHORTSIZE = 32, /* id 6 one byte short of the payload */
    TP_NOSIZE = 64     /* id 6 absent */
};

enum { kSlots = 64, kHeaderSize = 24 };

typedef struct {
    int used;
    int32_t format_index;
    RDXProgressCallback progress;
    RDXReadCallback read;
    RDXWriteCallback write;
    RDXPositionSetCallback pos_set;
    RDXPositionSet64Callback pos_set64;
    RDXPositionGetCallback pos_get;
    RDXGetSizeCallback get_size;
    RDXGetParameterCallback get_param;
    RDXSetParameterCallback set_param;
    void* context;
    int32_t width, height, pixel_format, data_size, full_width, full_height, flags;
    int32_t caps, count, host_meta;
    unsigned char* payload;
    const void* rows; /* on write: the host's buffer */
} Slot;

static pthread_mutex_t table_lock = PTHREAD_MUTEX_INITIALIZER;
static Slot slots[kSlots];
static int active_reads, most_active_reads;

static Slot* slot_of(RDXHandle h) {
    if (h < 1 || h > kSlots || !slots[h - 1].used) return NULL;
    return &slots[h - 1];
}

static int32_t le32(const unsigned char* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static void put32(unsigned char* p, int32_t v) {
    uint32_t u = (uint32_t)v;
    p[0] = (unsigned char)u;
    p[1] = (unsigned char)(u >> 8);
    p[2] = (unsigned char)(u >> 16);
    p[3] = (unsigned char)(u >> 24);
}

RDX_EXPORT void RDX_UseCDECL(void) {}

RDX_EXPORT RDXHandle RDX_Initialize(int32_t FormatIndex) {
    RDXHandle h = 0;
    pthread_mutex_lock(&table_lock);
    for (int i = 0; i < kSlots; ++i)
        if (!slots[i].used) {
            memset(&slots[i], 0, sizeof slots[i]);
            slots[i].used = 1;
            slots[i].format_index = FormatIndex;
            slots[i].caps = FormatIndex == 0 ? RDX_CAP_READ | RDX_CAP_WRITE : RDX_CAP_WRITE;
            if (FormatIndex == 0 && getenv("TESTPLUGIN_THREADSAFE")) slots[i].caps |= RDX_CAP_THREADSAFE;
            slots[i].count = 2;
            h = i + 1;
            break;
        }
    pthread_mutex_unlock(&table_lock);
    return h;
}

RDX_EXPORT void RDX_SetCallBacks(RDXHandle Handle, RDXProgressCallback Progress, RDXReadCallback Read,
                                 RDXWriteCallback Write, RDXPositionSetCallback PositionSet,
                                 RDXPositionSet64Callback PositionSet64, RDXPositionGetCallback PositionGet,
                                 RDXGetSizeCallback GetSize, RDXGetParameterCallback GetParameter,
                                 RDXSetParameterCallback SetParameter, void* Context) {
    Slot* s = slot_of(Handle);
    if (!s) return;
    s->progress = Progress;
    s->read = Read;
    s->write = Write;
    s->pos_set = PositionSet;
    s->pos_set64 = PositionSet64;
    s->pos_get = PositionGet;
    s->get_size = GetSize;
    s->get_param = GetParameter;
    s->set_param = SetParameter;
    s->context = Context;
}

static int read_header(Slot* s, unsigned char* head);

/* Asked before the read: the flags are looked at ahead, and the position put back. */
static void peek_host_meta(Slot* s) {
    unsigned char head[kHeaderSize];
    if (!s->read) return;
    int64_t start = s->pos_get(s->context);
    s->host_meta = read_header(s, head) && (le32(head + 16) & TP_HOSTMETA) != 0;
    s->pos_set64(start, s->context);
}

RDX_EXPORT const void* RDX_GetInfo(RDXHandle Handle, int32_t Id) {
    static const char* const descriptions[] = {"Test plug-in image", "Test plug-in write-only"};
    static const char* const extensions[] = {"TPI;TPX", "TPW"};
    Slot* s = slot_of(Handle);
    if (!s) return NULL;
    switch (Id) {
    case RDX_INFO_WIDTH: return &s->width;
    case RDX_INFO_HEIGHT: return &s->height;
    case RDX_INFO_PIXELFORMAT: return &s->pixel_format;
    case RDX_INFO_DATA: return (s->flags & TP_NODATA) ? NULL : s->payload;
    case RDX_INFO_DATASIZE: return (s->flags & TP_NOSIZE) ? NULL : &s->data_size;
    case RDX_INFO_FULLWIDTH: return (s->flags & TP_FULLSIZE) ? &s->full_width : NULL;
    case RDX_INFO_FULLHEIGHT: return (s->flags & TP_FULLSIZE) ? &s->full_height : NULL;
    case RDX_INFO_CAPABILITIES: return &s->caps;
    case RDX_INFO_DESCRIPTION: return descriptions[s->format_index & 1];
    case RDX_INFO_EXTENSIONS: return extensions[s->format_index & 1];
    case RDX_INFO_HOSTMETADATA: peek_host_meta(s); return &s->host_meta;
    case RDX_INFO_FORMATCOUNT: return &s->count;
    default: return NULL;
    }
}

RDX_EXPORT void RDX_SetInfo(RDXHandle Handle, int32_t Id, const void* Value) {
    Slot* s = slot_of(Handle);
    if (!s || !Value) return;
    switch (Id) {
    case RDX_INFO_WIDTH: s->width = *(const int32_t*)Value; break;
    case RDX_INFO_HEIGHT: s->height = *(const int32_t*)Value; break;
    case RDX_INFO_PIXELFORMAT: s->pixel_format = *(const int32_t*)Value; break;
    case RDX_INFO_DATASIZE: s->data_size = *(const int32_t*)Value; break;
    case RDX_INFO_DATA: s->rows = Value; break;
    default: break;
    }
}

static int read_header(Slot* s, unsigned char* head) {
    return s->read(head, kHeaderSize, s->context) == kHeaderSize && memcmp(head, "TPI1", 4) == 0;
}

RDX_EXPORT int32_t RDX_ExecuteTry(RDXHandle Handle) {
    Slot* s = slot_of(Handle);
    unsigned char head[kHeaderSize];
    return s && s->read && read_header(s, head);
}

/* TP_PARAMS: PDF_TITLE read through an 8-byte buffer goes back as PDF_AUTHOR,
 * the length the host reported as PS_PAPERWIDTH, RAW_EXTRAPARAMS as
 * PDF_SUBJECT; then progress 50. */
static void exercise_parameters(Slot* s) {
    char value[8], number[16], extra[32];
    int32_t needed = s->get_param("PDF_TITLE", value, (int32_t)sizeof value, s->context);
    s->set_param("PDF_AUTHOR", value, s->context);
    snprintf(number, sizeof number, "%d", (int)needed);
    s->set_param("PS_PAPERWIDTH", number, s->context);
    s->get_param("RAW_EXTRAPARAMS", extra, (int32_t)sizeof extra, s->context);
    s->set_param("PDF_SUBJECT", extra, s->context);
    s->progress(50, s->context);
}

static void slow_read(Slot* s) {
    struct timespec pause = {0, 60 * 1000 * 1000};
    char text[16];
    pthread_mutex_lock(&table_lock);
    if (++active_reads > most_active_reads) most_active_reads = active_reads;
    pthread_mutex_unlock(&table_lock);
    nanosleep(&pause, NULL);
    pthread_mutex_lock(&table_lock);
    --active_reads;
    snprintf(text, sizeof text, "%d", most_active_reads);
    pthread_mutex_unlock(&table_lock);
    s->set_param("PDF_KEYWORDS", text, s->context);
}

RDX_EXPORT int32_t RDX_ExecuteRead(RDXHandle Handle, int32_t ParamsOnly) {
    Slot* s = slot_of(Handle);
    unsigned char head[kHeaderSize];
    if (!s || !s->read) return 0;
    int64_t start = s->pos_get(s->context);
    if (!read_header(s, head)) return 0;
    s->width = le32(head + 4);
    s->height = le32(head + 8);
    s->pixel_format = le32(head + 12);
    s->flags = le32(head + 16);
    s->data_size = le32(head + 20);
    s->full_width = (int32_t)((uint32_t)s->width * 2u);
    s->full_height = (int32_t)((uint32_t)s->height * 2u);
    if (s->flags & TP_PARAMS) exercise_parameters(s);
    if (s->flags & TP_SLOW) slow_read(s);
    if (ParamsOnly || s->data_size <= 0 || s->data_size > s->get_size(s->context)) return 1;
    s->payload = malloc((size_t)s->data_size);
    if (!s->payload) return 0;
    /* The payload again by an absolute position, through the 64-bit form. */
    s->pos_set64(start + kHeaderSize, s->context);
    int32_t got = s->read(s->payload, s->data_size, s->context);
    if (got < s->data_size) {
        free(s->payload);
        s->payload = NULL;
    }
    if (s->flags & TP_SHORTSIZE) s->data_size -= 1;
    return 1;
}

RDX_EXPORT int32_t RDX_ExecuteWrite(RDXHandle Handle) {
    Slot* s = slot_of(Handle);
    unsigned char head[kHeaderSize];
    if (!s || !s->write || !s->rows) return 0;
    memcpy(head, s->format_index == 0 ? "TPI1" : "TPW1", 4);
    put32(head + 4, s->width);
    put32(head + 8, s->height);
    put32(head + 12, s->pixel_format);
    put32(head + 16, 0);
    put32(head + 20, s->data_size);
    if (s->write(head, kHeaderSize, s->context) != kHeaderSize) return 0;
    return s->write(s->rows, s->data_size, s->context) == s->data_size;
}

RDX_EXPORT void RDX_Finalize(RDXHandle Handle) {
    Slot* s = slot_of(Handle);
    if (!s) return;
    free(s->payload);
    pthread_mutex_lock(&table_lock);
    s->used = 0;
    pthread_mutex_unlock(&table_lock);
}

RDX_EXPORT int32_t RDX_AddParameter(RDXHandle Handle, const char* Name, const char* Value) {
    (void)Handle;
    (void)Name;
    (void)Value;
    return 0;
}
