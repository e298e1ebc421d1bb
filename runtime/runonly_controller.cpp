// What the edit controller does in the run-only program beside the main
// program's: "copyjundo", which puts the undo history on the clipboard as a
// dictionary. The run-only start-up gives its controller class the message.
// Main thread.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/runonly.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"
#include "core/internal/callcast.h"

#include <utility>

namespace {

long copyjundo(object *x, symbol *, long, atom *, atom *)
{
    t_undomanager *manager = kiv_isrunonly() ? jpatchercontroller_getundomanager(x) : nullptr;
    if (!manager)
        return -1;
    object *history = runonly_undo_fromundomanager(manager, jpatchercontroller_getpatcher(x));
    t_dictionary *d = dictionary_new();
    runonly_undo_appendtodictionary(history, d);
    if (object *clipboard = (object *)object_new(_sym_nobox, _sym_clipboard)) {
        object_method(clipboard, _sym_fromdictionary, d);
        object_free(clipboard);
    }
    object_free(d);
    object_free(history);
    return 0;
}

}  // namespace

KIV_EXPORT void runonly_controller_init(void)
{
    kivclass *c = class_findbyname(_sym_nobox, _sym_jpatchercontroller);
    if (!c) {
        // The patcher library makes the class with the first controller a
        // patcher asks for.
        if (object *patcher = jpatcher_new_fromdictionary(nullptr)) {
            jpatcher_get_controller(patcher);
            object_free(patcher);
        }
        c = class_findbyname(_sym_nobox, _sym_jpatchercontroller);
    }
    if (!c)
        return;
    const std::pair<const char *, method> kMessages[] = {
        {"copyjundo", as_method(copyjundo)},
    };
    for (const auto &[name, fn] : kMessages)
        class_addmethod(c, fn, name, ATOM_GIMMEBACK, 0);
}
