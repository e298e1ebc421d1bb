// The document folder of an object: its patcher ("#P", or its box's patcher)
// and then the patchers holding that one, up to the first that was read from
// a folder or from a collective file in one; and the write of a file an
// external's document names, under the writing objects' rule. Main thread.

#include "jpatcherlib/document/docfolder.h"

#include "core/internal/files.h"
#include "jpatcherlib/document/jpatcher.h"
#include "kiv/commonsyms.h"
#include "kiv/docfile.h"
#include "kiv/jpatcher.h"
#include "kiv/obex.h"
#include "kiv/patcher_boxes.h"
#include "kiv/path.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <string>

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

KIV_BEGIN_C

KIV_EXPORT long docfile_write(object *x, const char *name, short folder, const char *label,
                              const char *const *suffixes, docfile_isown isown, const char *bytes,
                              long size, char *written, long writtensize)
{
    static const char *const kAnyName[] = {nullptr};
    if (written && writtensize > 0)
        written[0] = 0;
    if (!name || size < 0 || (size > 0 && !bytes))
        return -1;
    ownfile_kind kind = {label && *label ? label : "requested", suffixes ? suffixes : kAnyName,
                         [x, isown](const std::string &, const std::string &content) {
                             return isown && isown(x, content.data(), (long)content.size()) != 0;
                         }};
    auto make = [bytes, size](const std::string &, std::string *out) {
        out->assign(bytes ? bytes : "", (size_t)size);
        return true;
    };
    std::string native = ownfile_write(x, name, folder ? folder : docfolder_get(x), kind, make);
    if (native.empty())
        return -1;
    if (written && writtensize > 0)
        snprintf(written, (size_t)writtensize, "%s", native.c_str());
    return 0;
}

KIV_END_C
