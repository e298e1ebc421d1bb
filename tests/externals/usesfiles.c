/* A box that uses files: "usesfiles a.txt b.png" answers "fileusage" by
   reporting each argument as a file it needs, the way objects that read
   files at run time tell the dependency lists and collectives about them.
   "bang" posts the first line of each file it finds on the search path. */

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/collective.h"
#include "kiv/console.h"
#include "kiv/locatefile.h"
#include "kiv/fileops.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <stdio.h>
#include <string.h>

enum { USESFILES_MAX = 8 };

typedef struct {
    object ob;
    symbol *files[USESFILES_MAX];
    long count;
} t_usesfiles;

static kivclass *s_class;

static void *usesfiles_new(symbol *s, long argc, atom *argv)
{
    (void)s;
    t_usesfiles *x = (t_usesfiles *)object_alloc(s_class);
    if (!x)
        return NULL;
    for (long i = 0; i < argc && x->count < USESFILES_MAX; i++)
        if (atom_gettype(argv + i) == ATOM_SYM)
            x->files[x->count++] = atom_getsym(argv + i);
    return x;
}

static void usesfiles_fileusage(t_usesfiles *x, void *buffer)
{
    for (long i = 0; i < x->count; i++)
        fileusage_addfile(buffer, 0, x->files[i]->name, 0);
}

static void usesfiles_bang(t_usesfiles *x)
{
    for (long i = 0; i < x->count; i++) {
        char name[KIV_PATH_MAX];
        short path = 0;
        t_fourcc type = 0;
        snprintf(name, sizeof name, "%s", x->files[i]->name);
        char native[KIV_PATH_MAX];
        if (locatefile_extended(name, &path, &type, NULL, 0) != 0 ||
            path_tonativename(path, name, native, 1) != 0) {
            object_post((object *)x, "%s: missing", x->files[i]->name);
            continue;
        }
        char line[256] = "";
        FILE *f = fopen(native, "r");
        if (f) {
            if (!fgets(line, sizeof line, f))
                line[0] = 0;
            fclose(f);
        }
        line[strcspn(line, "\r\n")] = 0;
        object_post((object *)x, "%s: %s", x->files[i]->name, line);
    }
}

KIV_EXPORT void ext_main(void *bundle)
{
    (void)bundle;
    s_class = class_new("usesfiles", (method)(void (*)(void))usesfiles_new, NULL,
                        sizeof(t_usesfiles), NULL, ATOM_GIMME, 0);
    class_addmethod(s_class, (method)(void (*)(void))usesfiles_fileusage, "fileusage", ATOM_CANT,
                    0);
    class_addmethod(s_class, (method)(void (*)(void))usesfiles_bang, "bang", 0);
    class_register(gensym("box"), s_class);
}
