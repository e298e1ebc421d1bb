// The document loader's least form: message-text documents are read into a
// message buffer and evaluated; patcher documents (JSON and the binary form)
// are refused by name until the patcher loader exists.

#include "core/files/docloader.h"
#include "core/files/loadstate.h"
#include "core/objects/eval.h"

#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <cstring>

namespace {

constexpr t_fourcc kText = FOUR_CHAR_CODE('T', 'E', 'X', 'T');

// Reads and evaluates one message-text document.
long load_text(const char *name, short path)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    if (!b)
        return 0;
    long ok = 0;
    if (binbuf_read(b, name, path, 0) == 0) {
        const bool was_restricted = eval_loadtimeonly();
        if (binbuf_ispatchertext(b))
            eval_setloadtimeonly(true);
        binbuf_eval(b, 0, nullptr, nullptr);
        eval_setloadtimeonly(was_restricted);
        ok = 1;
    } else {
        error("can't load patcher: error %d opening %s", -43, name);
    }
    binbuf_free(b);
    return ok;
}

long load_typed(const char *name, short path, t_fourcc type)
{
    if (type == kText)
        return load_text(name, path);
    error("%s: patcher documents cannot be opened in this build", name);
    return 0;
}

}  // namespace

long startupfile(const char *name, short path, t_fourcc type)
{
    if (!name)
        return 0;
    symbol *comment = gensym("//");
    object *before = comment->thing;
    comment->thing = gensym("kiv")->thing;
    long ok = load_typed(name, path, type);
    comment->thing = before;
    return ok;
}

long dropload(const char *name)
{
    if (!name || !*name)
        return 0;
    char filename[KIV_PATH_MAX];
    short path = 0;
    if (name[0] == '/') {
        if (path_frompathname(name, &path, filename) != 0) {
            error("%s: can't find file", name);
            return 0;
        }
    } else {
        strncpy(filename, name, sizeof filename - 1);
        filename[sizeof filename - 1] = 0;
        t_fourcc found = 0;
        if (locatefile_extended(filename, &path, &found, nullptr, 0) != 0) {
            error("%s: can't find file", name);
            return 0;
        }
    }
    t_fourcc type = 0;
    if (path_getkivfiletype(filename, path, &type) != 0 || !type)
        type = kText;
    return load_typed(filename, path, type);
}
