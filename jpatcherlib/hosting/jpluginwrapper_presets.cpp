// The plug-in wrapper's presets and state blobs. Until preset files and
// blobs are read and written here, every message answers as a wrapper whose
// format keeps no presets: no preset-format record, no preset names, no file
// types, an empty blob, and a preset count of 0. None of them posts anything.

#include "jpatcherlib/hosting/jpluginwrapper.h"

#include "kiv/atom.h"

void jpluginwrapper_initpresetformatinfo(void) {}

t_jpluginwrapper_presetformat *jpluginwrapper_presetformat_find(symbol *) { return nullptr; }

void jpluginwrapper_setprogramname(t_jpluginwrapper *, symbol *) {}

void jpluginwrapper_getpresetname(t_jpluginwrapper *, long, const char **out) { *out = nullptr; }

void jpluginwrapper_savepresetfile(t_jpluginwrapper *, const char *, short, long) {}

void jpluginwrapper_loadpresetfile(t_jpluginwrapper *, const char *, short, long) {}

void jpluginwrapper_presetfiletypes(t_jpluginwrapper *, uint32_t **types, symbol ***extensions,
                                    short *count)
{
    *types = nullptr;
    *extensions = nullptr;
    *count = 0;
}

void jpluginwrapper_getpresetblobbase64(t_jpluginwrapper *, long, long *size, char **text)
{
    *size = 0;
    *text = nullptr;
}

void jpluginwrapper_setpresetblobbase64(t_jpluginwrapper *, long, const char *) {}

long jpluginwrapper_attr_getpresetcount(t_jpluginwrapper *, void *, long *argc, atom **argv)
{
    char alloc;
    if (atom_alloc(argc, argv, &alloc) != 0)
        return -1;
    atom_setlong(*argv, 0);
    return 0;
}
