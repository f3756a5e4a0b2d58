/* A host of an external IO plug-in, in plain C, as another program might be:
 *
 *   pluginhost PLUGIN FILE keep|unload|atexit
 *
 * loads PLUGIN, reads FILE through format 0 of it (a try, then a full read),
 * and then returns from main with the plug-in still loaded ("keep"), so that
 * it ends with the process; or unloads it first ("unload"); or leaves that to
 * an exit handler registered before the plug-in was loaded ("atexit"), as a
 * host whose static objects hold its plug-ins does.
 * Exit status: 0 when the read delivered data and the process ended cleanly,
 * 2 for a bad command line, 3 when the plug-in cannot be loaded, 4 when the
 * read delivered nothing; a crash at exit shows as a signal. */

#include "imaging/iocomponent/rdxplugin.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct {
    FILE* file;
} Context;

static int32_t read_cb(void* Buffer, int32_t Count, void* C) {
    if (Count <= 0) return 0;
    return (int32_t)fread(Buffer, 1, (size_t)Count, ((Context*)C)->file);
}

static void set64_cb(int64_t Position, void* C) { fseeko(((Context*)C)->file, (off_t)Position, SEEK_SET); }

static void set32_cb(int32_t Position, void* C) { set64_cb(Position, C); }

static int64_t get_cb(void* C) { return (int64_t)ftello(((Context*)C)->file); }

static int64_t size_cb(void* C) {
    FILE* f = ((Context*)C)->file;
    off_t at = ftello(f), size;
    fseeko(f, 0, SEEK_END);
    size = ftello(f);
    fseeko(f, at, SEEK_SET);
    return (int64_t)size;
}

/* No parameters: the plug-in takes its defaults. */
static int32_t get_param_cb(const char* Name, char* Dest, int32_t DestSize, void* C) {
    (void)Name, (void)Dest, (void)DestSize, (void)C;
    return -1;
}

static void progress_cb(int32_t Percent, void* C) { (void)Percent, (void)C; }

static void* loaded;

static void unload_at_exit(void) {
    if (loaded) dlclose(loaded);
}

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int keep = strcmp(argv[3], "keep") == 0, unload = strcmp(argv[3], "unload") == 0;
    if (!keep && !unload && strcmp(argv[3], "atexit") != 0) return 2;
    if (!keep && !unload) atexit(unload_at_exit);
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) return 3;
    if (!keep && !unload) loaded = module;
    RDXInitializeProc init = (RDXInitializeProc)dlsym(module, "RDX_Initialize");
    RDXSetCallBacksProc callbacks = (RDXSetCallBacksProc)dlsym(module, "RDX_SetCallBacks");
    RDXExecuteTryProc try_ = (RDXExecuteTryProc)dlsym(module, "RDX_ExecuteTry");
    RDXExecuteReadProc read = (RDXExecuteReadProc)dlsym(module, "RDX_ExecuteRead");
    RDXGetInfoProc info = (RDXGetInfoProc)dlsym(module, "RDX_GetInfo");
    RDXFinalizeProc finalize = (RDXFinalizeProc)dlsym(module, "RDX_Finalize");
    if (!init || !callbacks || !try_ || !read || !info || !finalize) return 3;

    Context context = {fopen(argv[2], "rb")};
    if (!context.file) return 4;
    int delivered = 0;
    for (int step = 0; step < 2; ++step) {
        RDXHandle h = init(0);
        if (!h) break;
        fseeko(context.file, 0, SEEK_SET);
        callbacks(h, progress_cb, read_cb, NULL, set32_cb, set64_cb, get_cb, size_cb, get_param_cb, NULL, &context);
        if (step == 0) {
            try_(h);
        } else {
            read(h, 0);
            delivered = info(h, RDX_INFO_DATA) != NULL;
        }
        finalize(h);
    }
    fclose(context.file);
    if (unload) dlclose(module);
    return delivered ? 0 : 4;
}
