// File-usage reports: an object's "fileusage" method is given a message
// buffer and tells the collective builder which files and folders it needs
// by appending messages to "#CX" (makefolder, copyfolder, addpathname,
// addfilename, addfile, addfiletype). Names given without a folder are found
// on the search path first. Main thread.

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/collective.h"
#include "kiv/commonsyms.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <cstring>
#include <vector>

namespace {

void report(void *buffer, const char *selector, std::vector<atom> args)
{
    if (!buffer)
        return;
    atom head[2];
    atom_setsym(head, gensym("#CX"));
    atom_setsym(head + 1, gensym(selector));
    args.insert(args.begin(), head, head + 2);
    binbuf_insert((t_binbuf *)buffer, nullptr, (short)args.size(), args.data());
}

atom sym_atom(const char *s)
{
    atom a;
    atom_setsym(&a, gensym(s ? s : ""));
    return a;
}

atom long_atom(long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

// The file name and its folder: found on the search path without a folder,
// else the last component of the name given.
void prepare(const char *name, short path, char *out, short *outpath)
{
    out[0] = 0;
    *outpath = path;
    if (!name)
        return;
    if (path == 0) {
        strncpy(out, name, KIV_PATH_MAX - 1);
        out[KIV_PATH_MAX - 1] = 0;
        t_fourcc type = 0;
        if (locatefile_extended(out, outpath, &type, nullptr, 0) != 0)
            *outpath = 0;
        return;
    }
    const char *slash = strrchr(name, '/');
    strncpy(out, slash ? slash + 1 : name, KIV_PATH_MAX - 1);
    out[KIV_PATH_MAX - 1] = 0;
}

}  // namespace

KIV_EXPORT void fileusage_makefolder(void *buffer, const char *name)
{
    report(buffer, "makefolder", {sym_atom(name)});
}

KIV_EXPORT void fileusage_copyfolder(void *buffer, const char *name, long value)
{
    report(buffer, "copyfolder", {sym_atom(name), long_atom(value)});
}

KIV_EXPORT void fileusage_addpathname(void *buffer, long value, const char *pathname)
{
    report(buffer, "addpathname", {long_atom(value), sym_atom(pathname)});
}

KIV_EXPORT void fileusage_addfilename(void *buffer, long value, const char *filename)
{
    report(buffer, "addfilename", {long_atom(value), sym_atom(filename)});
}

KIV_EXPORT void fileusage_addfile(void *buffer, long value, const char *name, short path)
{
    char found[KIV_PATH_MAX];
    short where = 0;
    prepare(name, path, found, &where);
    report(buffer, "addfile", {long_atom(value), sym_atom(found), long_atom(where)});
}

KIV_EXPORT void fileusage_addfiletype(void *buffer, long value, const char *name, short path,
                                      t_fourcc type)
{
    char found[KIV_PATH_MAX];
    short where = 0;
    prepare(name, path, found, &where);
    symbol *typename_ = nullptr;
    fileformat_filetypetosym(type, &typename_);
    atom t;
    atom_setsym(&t, typename_ ? typename_ : _sym_nothing);
    report(buffer, "addfiletype", {long_atom(value), sym_atom(found), long_atom(where), t});
}
