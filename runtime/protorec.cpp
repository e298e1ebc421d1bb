// The record Kiv Runtime keeps of one prototype: an object of class
// "protorec" holding the file's name, the prototype's name (the file name
// without its prototype suffix) and the folder that holds the file. Main
// thread.

#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"

#include <cstring>
#include <string>

namespace {

struct t_protorec {
    object ob;
    symbol *file;
    symbol *name;
    short path;
};

kivclass *g_protorec = nullptr;

t_protorec *as_protorec(object *x)
{
    return x && g_protorec && object_class(x) == g_protorec ? (t_protorec *)x : nullptr;
}

// The suffixes prototype files are known by; any other name is kept whole.
std::string prototype_name(const std::string &file)
{
    for (const char *suffix : {".kivproto", ".kivpat", ".kivhelp", ".txt", ".json"}) {
        const size_t n = std::strlen(suffix);
        if (file.size() > n && file.compare(file.size() - n, n, suffix) == 0)
            return file.substr(0, file.size() - n);
    }
    return file;
}

}  // namespace

KIV_EXPORT object *protorec_new(symbol *file, short path)
{
    if (!file || !file->name[0])
        return nullptr;
    if (!g_protorec) {
        g_protorec = class_new("protorec", nullptr, nullptr, sizeof(t_protorec), nullptr, 0);
        class_register(_sym_nobox, g_protorec);
    }
    auto *x = (t_protorec *)object_alloc(g_protorec);
    if (!x)
        return nullptr;
    x->file = file;
    x->name = gensym(prototype_name(file->name).c_str());
    x->path = path;
    return &x->ob;
}

KIV_EXPORT symbol *protorec_getfile(object *rec)
{
    t_protorec *x = as_protorec(rec);
    return x ? x->file : nullptr;
}

KIV_EXPORT symbol *protorec_getname(object *rec)
{
    t_protorec *x = as_protorec(rec);
    return x ? x->name : nullptr;
}

KIV_EXPORT short protorec_getpath(object *rec)
{
    t_protorec *x = as_protorec(rec);
    return x ? x->path : 0;
}
