// A host program that loads libkiv.so at run time with a display, as a
// scripting binding does. Asked before start-up, jed_new answers null; then
// the host starts the kernel and its application, makes a hidden text
// window (flag 1) and titles it, makes one shown at once (flags 0), gives
// that one text, reads the text back, frees both and shuts the kernel down.
// Prints "hidden <window> title <title>" and "text <text> window <0|1>" and
// exits 0 when all of that worked.

#include "kiv/object.h"
#include "kiv/symbol.h"

#include "host/host_loader.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    int failed = 0;
    void *lib = host::open_library(argc, argv, "texteditor_host", &failed);
    if (!lib)
        return failed;
    long (*startup)(void);
    void (*shutdown)(void);
    void (*app_init)(void);
    void (*app_free)(void);
    symbol *(*sym)(const char *);
    object *(*jed_new)(object *, long);
    long (*setsym)(void *, symbol *, symbol *);
    symbol *(*getsym)(void *, symbol *);
    long (*haswindow)(object *);
    void *(*call)(void *, symbol *, ...);
    long (*freeobject)(void *);
    void (*freeptr)(void *);
    if (!host::find(lib, "kiv_startup", &startup) || !host::find(lib, "kiv_shutdown", &shutdown) ||
        !host::find(lib, "kivapplication_init", &app_init) ||
        !host::find(lib, "kivapplication_free", &app_free) || !host::find(lib, "gensym", &sym) ||
        !host::find(lib, "jed_new", &jed_new) || !host::find(lib, "object_attr_setsym", &setsym) ||
        !host::find(lib, "object_attr_getsym", &getsym) ||
        !host::find(lib, "jed_haswindow", &haswindow) || !host::find(lib, "object_method", &call) ||
        !host::find(lib, "object_free", &freeobject) ||
        !host::find(lib, "sysmem_freeptr", &freeptr))
        return 1;
    // Before start-up there is no text window to make, and no crash either.
    if (jed_new(nullptr, 0)) {
        fprintf(stderr, "jed_new answered before start-up\n");
        return 1;
    }
    if (startup() != 0) {
        fprintf(stderr, "kiv_startup failed\n");
        return 1;
    }
    app_init();
    object *hidden = jed_new(nullptr, 1);
    object *jed = jed_new(nullptr, 0);
    if (!hidden || !jed) {
        fprintf(stderr, "jed_new failed\n");
        return 1;
    }
    setsym(hidden, sym("title"), sym("Host"));
    symbol *title = getsym(hidden, sym("title"));
    printf("hidden %ld title %s\n", haswindow(hidden), title ? title->name : "(none)");
    call(jed, sym("settext"), "made by a host", sym("utf-8"));
    char *text = nullptr;
    call(jed, sym("gettext"), &text);
    printf("text %s window %ld\n", text ? text : "(none)", haswindow(jed));
    int status = text && !strcmp(text, "made by a host") ? 0 : 1;
    if (text)
        freeptr(text);
    freeobject(hidden);
    freeobject(jed);
    app_free();
    shutdown();
    return status;
}
