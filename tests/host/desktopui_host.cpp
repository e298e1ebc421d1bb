// A plain host program that loads libkiv.so at run time and puts a floating
// desktop window on the screen without the shell's start-up: no application
// object, only the kernel started, as an external's host or a scripting
// binding would. Prints "desktopui <x> <y> <width> <height>" once the window
// was made, shown, moved and destroyed, and exits 0; a window that could not
// be made prints "desktopui none" (the kernel says why on its console).

#include "kiv/jdesktopui.h"

#include "host/host_loader.h"

#include <cstdio>

int main(int argc, char **argv)
{
    int failed = 0;
    void *lib = host::open_library(argc, argv, "desktopui_host", &failed);
    if (!lib)
        return failed;
    long (*startup)(void);
    void (*shutdown)(void);
    t_jdesktopui *(*make)(object *, t_jdesktopui_flags, t_rect);
    void (*setvisible)(t_jdesktopui *, long);
    void (*setposition)(t_jdesktopui *, t_pt);
    void (*getrect)(t_jdesktopui *, t_rect *);
    void (*destroy)(t_jdesktopui *);
    if (!host::find(lib, "kiv_startup", &startup) || !host::find(lib, "kiv_shutdown", &shutdown) ||
        !host::find(lib, "jdesktopui_new", &make) ||
        !host::find(lib, "jdesktopui_setvisible", &setvisible) ||
        !host::find(lib, "jdesktopui_setposition", &setposition) ||
        !host::find(lib, "jdesktopui_getrect", &getrect) ||
        !host::find(lib, "jdesktopui_destroy", &destroy))
        return 1;
    if (startup() != 0) {
        fprintf(stderr, "kiv_startup failed\n");
        return 1;
    }
    t_jdesktopui *dui = make(nullptr, 0, {40, 50, 120, 80});
    if (!dui) {
        printf("desktopui none\n");
    } else {
        setvisible(dui, 1);
        setposition(dui, {60, 70});
        t_rect r;
        getrect(dui, &r);
        setvisible(dui, 0);
        destroy(dui);
        printf("desktopui %g %g %g %g\n", r.x, r.y, r.width, r.height);
    }
    fflush(stdout);
    shutdown();
    return 0;
}
