// A host program that loads libkiv.so at run time with a display, as a
// scripting binding does. Asked before start-up, jed_new answers null; then
// the host starts the kernel and its application, makes a text window with
// jed_new, gives it text, shows it, reads the text back and frees it, and
// shuts the kernel down. Prints "text <text> window <0|1>" and exits 0 when
// all of that worked.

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
    object *(*jed_new)(object *, const char *);
    long (*haswindow)(object *);
    void *(*call)(void *, symbol *, ...);
    long (*freeobject)(void *);
    void (*freeptr)(void *);
    if (!host::find(lib, "kiv_startup", &startup) || !host::find(lib, "kiv_shutdown", &shutdown) ||
        !host::find(lib, "kivapplication_init", &app_init) ||
        !host::find(lib, "kivapplication_free", &app_free) || !host::find(lib, "gensym", &sym) ||
        !host::find(lib, "jed_new", &jed_new) || !host::find(lib, "jed_haswindow", &haswindow) ||
        !host::find(lib, "object_method", &call) || !host::find(lib, "object_free", &freeobject) ||
        !host::find(lib, "sysmem_freeptr", &freeptr))
        return 1;
    // Before start-up there is no text window to make, and no crash either.
    if (jed_new(nullptr, "Early")) {
        fprintf(stderr, "jed_new answered before start-up\n");
        return 1;
    }
    if (startup() != 0) {
        fprintf(stderr, "kiv_startup failed\n");
        return 1;
    }
    app_init();
    object *jed = jed_new(nullptr, "Host");
    if (!jed) {
        fprintf(stderr, "jed_new failed\n");
        return 1;
    }
    call(jed, sym("settext"), "made by a host", sym("utf-8"));
    call(jed, sym("vis"));
    char *text = nullptr;
    call(jed, sym("gettext"), &text);
    printf("text %s window %ld\n", text ? text : "(none)", haswindow(jed));
    int status = text && !strcmp(text, "made by a host") ? 0 : 1;
    if (text)
        freeptr(text);
    freeobject(jed);
    app_free();
    shutdown();
    return status;
}
