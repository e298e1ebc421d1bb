// The document folder of an object: its patcher ("#P", or its box's patcher)
// and then the patchers holding that one, up to the first that was read from
// a folder or from a collective file in one. Main thread.

#include "jpatcherlib/document/docfolder.h"

#include "core/files/collective.h"
#include "jpatcherlib/document/jpatcher.h"
#include "kiv/commonsyms.h"
#include "kiv/jpatcher.h"
#include "kiv/obex.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

namespace {

constexpr int kMaxDepth = 4096;  // patchers nest far less deep than this

}  // namespace

short docfolder_get(object *x)
{
    object *patcher = nullptr, *box = nullptr;
    if (x)
        object_obex_lookup(x, _sym_pound_P, &patcher);
    if (!patcher && x && object_obex_lookup(x, _sym_pound_B, &box) == 0 && box)
        patcher = jbox_get_patcher(box);
    for (int depth = 0; patcher && depth < kMaxDepth; depth++) {
        jpatcher_record *p = jpatcher_cast(patcher);
        if (!p)
            break;
        if (p->path < 0)
            return p->path;  // a folder (collective volumes are positive)
        // A collective's patchers write beside the collective's file.
        if (short folder = p->path > 0 ? collective_folder(p->path) : 0)
            return folder;
        patcher = p->vnewobj ? jbox_get_patcher(p->vnewobj) : nullptr;
    }
    return 0;
}
