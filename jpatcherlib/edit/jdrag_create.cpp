// The drop actions' box makers: one box from a box dictionary, a message box
// or an object box, placed at the drop point (or beside a box the source
// named) and made through the patcher's edit controller, so that undo takes
// the drop back in one step. Main thread only.

#include "jpatcherlib/document/jpatcher_hooks.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/method.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/sysmem.h"

#include <string>

namespace {

// Creation flags of the controller.
constexpr long kToFront = 1, kSelect = 16, kMoveAside = 32;

// Makes one box and returns it, or null when an argument or the controller is missing or creation
// fails. The caller keeps ownership of the dictionary, but it may come back with a new patching
// position.
object *create_in(t_jdrag *drag, object *patcher, object *view, t_dictionary *box, long index)
{
    if (!drag || !patcher || !box)
        return nullptr;
    // Staggers the boxes of a multi-item drop: item 0 lands on the spot, item 2 lies 30 further
    // right and down.
    const double offset = 15.0 * (double)index;
    double x = 0, y = 0;
    long flags = kToFront;
    // Taking the neighbour also clears it from the drag, so it places one box only; box_connect
    // sets it again for each item.
    if (object *beside = jdrag_takeboxlocation(drag)) {
        t_rect r{};
        jbox_get_rect_for_view(beside, view, &r);
        x = r.x + offset;
        // Starts 40 above the neighbour's top edge: for a box at 100, 200, item 1 goes to 115,
        // 175.
        y = r.y + offset - 40;
        flags |= kMoveAside;
    } else {
        jdrag_getlocation(drag, view, &x, &y);
        x += offset;
        y += offset;
    }
    // A dictionary with its own rectangle keeps it, and the point worked out above is unused.
    // Otherwise any older position is removed first, so the drop point is the one that counts.
    if (!dictionary_hasentry(box, _sym_patching_rect)) {
        dictionary_deleteentry(box, _sym_patching_position);
        atom at[2];
        atom_setfloat(at, x);
        atom_setfloat(at + 1, y);
        dictionary_appendatoms(box, _sym_patching_position, 2, at);
    }
    if (jdrag_getselectdropped(drag))
        flags |= kSelect;
    object *controller = jpatcher_get_controller(patcher);
    if (!controller)
        return nullptr;
    // The controller is shared by the patcher's edits, so the view is set just for this creation
    // and cleared straight after, whether or not a box was made.
    jpatchercontroller_setpatcherview(controller, view);
    object *made = jpatchercontroller_createobject(controller, box, flags);
    jpatchercontroller_setpatcherview(controller, nullptr);
    // Tells the dragged item's object about its new box, provided that it answers the message.
    if (made)
        if (object *item = jdrag_getobject(drag, index))
            if (zgetfn(item, gensym("dragobjectcreated")))
                object_method(item, gensym("dragobjectcreated"), made);
    return made;
}

// Makes its own dictionary and frees it whatever the outcome. The index is 0, so the box is not
// staggered.
object *create_with_text(t_jdrag *drag, object *view, const char *kivclass, const std::string &text)
{
    t_dictionary *d = dictionary_new();
    dictionary_appendsym(d, _sym_kivclass, gensym(kivclass));
    dictionary_appendstring(d, _sym_text, text.c_str());
    object *box = jdrag_createobject(drag, view, d, 0);
    object_free(d);
    return box;
}

// The initializer runs at load time and fills the hook through which box_connect makes its message
// boxes.
[[maybe_unused]] const bool g_hooks_registered = [] {
    g_jpatcher_hooks.drag_createobject = create_in;
    return true;
}();

}  // namespace

KIV_EXPORT object *jdrag_createobject(t_jdrag *drag, object *view, t_dictionary *boxdictionary,
                                      long index)
{
    // Without a view there is no patcher, and create_in then returns null.
    return create_in(drag, view ? patcherview_get_patcher(view) : nullptr, view, boxdictionary,
                     index);
}

KIV_EXPORT object *jdrag_createmessage(t_jdrag *drag, object *view, symbol *selector, long count,
                                       atom *atoms)
{
    // The text is the selector followed by the atoms, so foo with 1 and 2 reads "foo 1 2". If the
    // atoms can't be converted, the selector stands alone.
    std::string text = selector ? selector->name : "";
    if (count > 0 && atoms) {
        long size = 0;
        char *words = nullptr;
        if (atom_gettext(count, atoms, &size, &words, ATOM_TEXT_TWODECIMALS) == 0 && words)
            text += std::string(" ") + words;
        // Freed apart from the success test, so a buffer handed back along with an error is
        // released too.
        if (words)
            sysmem_freeptr(words);
    }
    return create_with_text(drag, view, "message", text);
}

KIV_EXPORT object *jdrag_createnewobj(t_jdrag *drag, object *view, const char *text1,
                                      const char *text2)
{
    // Null texts count as empty, but the joining space stays: "gain" with no second text gives
    // "gain ".
    return create_with_text(drag, view, "newobj",
                            std::string(text1 ? text1 : "") + " " + (text2 ? text2 : ""));
}
