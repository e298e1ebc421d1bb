// The inspector window's menu commands: each acts on the row selected in
// the inspector box through the box's tools, and its enable function says
// whether the menu item can be chosen (and may mark it or rename it).

#include "jpatcherlib/inspector/jinspector_internal.h"

#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jinspector.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/objectlist_edit.h"
#include "kiv/translation.h"

namespace {

// Supplies a handler and an enable function for each inspector menu command and registers them in
// pairs on the controller's class. Nothing is cached: each call asks the controller again for its
// box, and the box for its selected row, because both can change or vanish between calls. Handlers
// mostly pass the row to a tool function of the box, while enable functions test the row and may
// set the item's mark. Several handlers check only that a row exists and leave the finer
// conditions to the enable function.
t_inspector *box_of(object *controller)
{
    return (t_inspector *)object_method(controller, S("getinspector"));
}

// The selected row, or null (also without a box).
t_attreditor *row_of(object *controller)
{
    t_inspector *box = box_of(controller);
    t_attreditor *row = nullptr;
    // A nonzero answer from the box means no selection, so whatever is in row is then ignored.
    if (!box || (long)(intptr_t)object_method(box, _sym_getselected, &row) != 0)
        return nullptr;
    return row;
}

// The menu item's check mark, through the shell when there is one.
void set_mark(symbol *cmd, bool on)
{
    if (g_layer_hooks.command_setstate)
        g_layer_hooks.command_setstate(cmd, on ? 1 : 0);
}

// A row can stand for several objects, but only the first is asked. A null row gives false, so
// callers may pass row_of's result unchecked.
bool user_can_set(t_attreditor *r) { return r && object_attr_usercanset(first_of(r), r->name); }

// The flag goes straight to the data view: cut asks with 0, paste with 1. A box without a data
// view counts as having no selected text.
bool text_selected(t_inspector *box, long flag)
{
    return box && box->dv && jdataview_iscelltextselected(box->dv, (char)flag);
}

void set_result(atom *result, long v)
{
    // Callers may pass no result atom.
    if (result)
        atom_setlong(result, v);
}

long cmd_addattr(object *c, symbol *, long, atom *, atom *result)
{
    if (t_inspector *box = box_of(c)) {
        jinspector_tool_addinstance((object *)box);
        set_result(result, 1);
    }
    return 0;
}
long en_addattr(object *c, symbol *) { return box_of(c) != nullptr; }

bool is_user_attr(t_attreditor *r) { return r && object_attr_instanceattr(first_of(r), r->name); }

long cmd_removeattr(object *c, symbol *, long, atom *, atom *result)
{
    t_attreditor *r = row_of(c);
    // The enable function's test is repeated, so a command sent without asking first leaves other
    // attributes alone. It also rules out a null row.
    if (is_user_attr(r)) {
        jinspector_tool_removeinstance((object *)box_of(c), _sym_tool, (object *)r);
        set_result(result, 1);
    }
    return 0;
}
long en_removeattr(object *c, symbol *) { return is_user_attr(row_of(c)); }

long cmd_freeze(object *c, symbol *, long, atom *, atom *)
{
    // This toggles for the whole list: if even one of the row's objects has the attribute frozen,
    // the tool gets 0, and only when none has does it get 1.
    if (t_attreditor *r = row_of(c))
        jinspector_tool_freeze((object *)box_of(c), _sym_tool, (object *)r,
                               !objectlist_attr_anyfrozen(r->list, r->name));
    return 0;
}
long en_freeze(object *c, symbol *cmd)
{
    t_attreditor *r = row_of(c);
    // Set even without a row, so that a mark left from an earlier selection is cleared.
    set_mark(cmd, r && objectlist_attr_anyfrozen(r->list, r->name));
    return r && user_can_set(r) && objectlist_attr_canfreeze(r->list, r->name);
}

long cmd_unfreeze(object *c, symbol *, long, atom *, atom *)
{
    // Always passes 0, unlike the freeze command, which toggles.
    if (t_attreditor *r = row_of(c))
        jinspector_tool_freeze((object *)box_of(c), _sym_tool, (object *)r, 0);
    return 0;
}
long en_unfreeze(object *c, symbol *)
{
    t_attreditor *r = row_of(c);
    return r && objectlist_attr_anyfrozen(r->list, r->name);
}

long cmd_showattrs(object *c, symbol *, long, atom *, atom *)
{
    t_inspector *box = box_of(c);
    t_jcolumn *col = box ? jdataview_getnamedcolumn(box->dv, _sym_attrname) : nullptr;
    if (col) {
        // The new state is also stored through jinspector_setshowattrs, because the controller
        // makes a new box when the selection changes and reads the setting back for it.
        long shown = !jcolumn_getvisible(col);
        jcolumn_setvisible(col, shown);
        jinspector_setshowattrs(shown);
    }
    return 0;
}
long en_showattrs(object *c, symbol *cmd)
{
    t_inspector *box = box_of(c);
    t_jcolumn *col = box ? jdataview_getnamedcolumn(box->dv, _sym_attrname) : nullptr;
    set_mark(cmd, col && jcolumn_getvisible(col));
    return box != nullptr;
}

long cmd_showheader(object *c, symbol *, long, atom *, atom *)
{
    if (t_inspector *box = box_of(c)) {
        // This is the state to change to: a height of 0 gives true and the header becomes 24 high,
        // any other height gives false and it becomes 0.
        bool shown = jdataview_getcolumnheaderheight(box->dv) == 0;
        jdataview_setcolumnheaderheight(box->dv, shown ? 24. : 0.);
        jinspector_setshowheader(shown);
    }
    return 0;
}
long en_showheader(object *c, symbol *cmd)
{
    t_inspector *box = box_of(c);
    set_mark(cmd, box && jdataview_getcolumnheaderheight(box->dv) != 0);
    return box != nullptr;
}

// Fills the handler slot for entries that are registered for their enable function alone, such as
// "titleenabler".
long cmd_nothing(object *, symbol *, long, atom *, atom *) { return 0; }
long en_box(object *c, symbol *) { return box_of(c) != nullptr; }

long cmd_cut(object *c, symbol *, long, atom *, atom *)
{
    if (text_selected(box_of(c), 0))
        object_method(box_of(c), _sym_cut);
    return 0;
}
long en_cut(object *c, symbol *) { return row_of(c) && text_selected(box_of(c), 0); }

long cmd_copy(object *c, symbol *, long, atom *, atom *)
{
    if (row_of(c))
        jinspector_copy((object *)box_of(c));
    return 0;
}

long en_copy(object *c, symbol *) { return row_of(c) != nullptr; }

constexpr long kClipText = 1;
constexpr long kClipDictionary = 16;

long cmd_paste(object *c, symbol *, long, atom *, atom *)
{
    t_inspector *box = box_of(c);
    t_attreditor *r = row_of(c);
    if (!box || !r)
        return 0;
    // While this is set, a change of active window makes the controller end the value change and
    // keep its target, so the box is not replaced that way in mid-paste. The early return stands
    // above it, and every path below reaches the reset.
    box->inchange = 1;
    object *clip = (object *)object_new(_sym_nobox, _sym_clipboard);
    // A dictionary wins over text. If it has no attributes entry nothing is pasted, and the text
    // branch is not tried.
    if (clip && object_method(clip, _sym_hasdatatype, (void *)(intptr_t)kClipDictionary)) {
        t_dictionary *d = nullptr;
        object_method(clip, _sym_todictionary, &d);
        t_dictionary *attrs = nullptr;
        // attrs lies inside d and is only borrowed, so d must stay alive until the values have
        // been applied to the row's whole list.
        if (d && dictionary_getdictionary(d, _sym_attributes, (object **)&attrs) == 0 && attrs)
            objectlist_apply(r->list, r->name, attrs);
        if (d)
            object_free(d);
    } else if (clip && object_method(clip, _sym_hasdatatype, (void *)(intptr_t)kClipText) &&
               text_selected(box, 1)) {
        object_method(box, _sym_paste);
    }
    if (clip)
        object_free(clip);
    box->inchange = 0;
    return 0;
}
long en_paste(object *c, symbol *)
{
    t_inspector *box = box_of(c);
    if (!row_of(c))
        return 0;
    // A clipboard object is made for this one question and freed before the answer, so only the
    // two flags outlive it.
    object *clip = (object *)object_new(_sym_nobox, _sym_clipboard);
    bool dict = clip && object_method(clip, _sym_hasdatatype, (void *)(intptr_t)kClipDictionary);
    bool text = clip && object_method(clip, _sym_hasdatatype, (void *)(intptr_t)kClipText);
    if (clip)
        object_free(clip);
    return dict || (text && text_selected(box, 1));
}

long cmd_reveal(object *c, symbol *, long, atom *, atom *result)
{
    if (!box_of(c))
        return 0;
    // Shows all the inspected objects, not just those of the selected row, so no selection is
    // needed.
    objectlist_show(box_of(c)->inspectees);
    set_result(result, 1);
    return 0;
}

long cmd_sidebarpatcherinspector(object *c, symbol *, long, atom *, atom *)
{
    // The controller rechecks its selection at once, which can free or replace the box; do not use
    // a box fetched before this call after it.
    inspectorcontroller_toggleshowpatcher(c);
    return 0;
}
long en_sidebarpatcherinspector(object *c, symbol *cmd)
{
    set_mark(cmd, inspectorcontroller_showspatcher(c) != 0);
    return 1;
}

long cmd_closesidebar(object *c, symbol *, long, atom *, atom *)
{
    if (inspectorcontroller_issidebar(c))
        if (object *target = inspectorcontroller_target(c))
            object_method(target, S("closesidebar"));
    return 0;
}
long en_closesidebar(object *c, symbol *) { return inspectorcontroller_issidebar(c); }

long en_always(object *, symbol *) { return 1; }
long en_title(object *c, symbol *cmd)
{
    object *view = inspectorcontroller_view(c);
    // The mark carries the information here: it tells whether the inspector's view has the focus,
    // and the item itself stays enabled.
    set_mark(cmd, view && object_method(view, S("hasfocus")));
    return 1;
}

long cmd_revert(object *c, symbol *, long, atom *, atom *)
{
    if (t_attreditor *r = row_of(c))
        jinspector_tool_revert((object *)box_of(c), _sym_tool, (object *)r);
    return 0;
}
long en_revert(object *c, symbol *)
{
    t_attreditor *r = row_of(c);
    // Disabled when the row holds no values to revert to, has not changed, or cannot be set by the
    // user.
    return r && r->revert_count && attreditor_changed(r) && user_can_set(r);
}

long cmd_setdefault(object *c, symbol *, long, atom *, atom *)
{
    if (t_attreditor *r = row_of(c))
        jinspector_tool_default((object *)box_of(c), _sym_tool, (object *)r);
    return 0;
}
long en_setdefault(object *c, symbol *)
{
    t_attreditor *r = row_of(c);
    return r && r->proto_default && user_can_set(r);
}

long cmd_setnameddefault(object *c, symbol *, long, atom *, atom *)
{
    if (t_attreditor *r = row_of(c))
        jinspector_tool_settonamedvalue((object *)box_of(c), _sym_tool, (object *)r);
    return 0;
}
long en_setnameddefault(object *c, symbol *)
{
    t_attreditor *r = row_of(c);
    // user_can_set must come first: it rejects a null row before r->list is read. en_setfrozen
    // depends on the same order.
    return user_can_set(r) && objectlist_attr_hasnameddefault_deviating(r->list, r->name);
}

long cmd_setfrozen(object *c, symbol *, long, atom *, atom *)
{
    if (t_attreditor *r = row_of(c))
        jinspector_tool_settofrozenvalue((object *)box_of(c), _sym_tool, (object *)r);
    return 0;
}
long en_setfrozen(object *c, symbol *)
{
    t_attreditor *r = row_of(c);
    return user_can_set(r) && objectlist_attr_anyfrozen_deviating(r->list, r->name);
}

// The menus ask before they show: handled, and whether it can be chosen.
long updatecommand(object *c, symbol *cmd, long *handled)
{
    // Set for any command, so the asker takes the answer below as final.
    if (handled)
        *handled = 1;
    return object_commandenabled(c, cmd);
}

// Both functions are stored as plain method pointers, so the compiler no longer checks their
// parameters; a new entry has to copy the signatures of the existing ones.
struct Command {
    const char *name;
    method handler, enabler;
};

}  // namespace

void inspectorcontroller_addcommands(kivclass *c)
{
    // The table may be local: the function pointers lead to code and the names are string
    // literals, so both outlive this call. "copy" and "copyattribute" share one pair.
    const Command commands[] = {
        {"addattr", as_method(cmd_addattr), as_method(en_addattr)},
        {"removeattr", as_method(cmd_removeattr), as_method(en_removeattr)},
        {"freeze", as_method(cmd_freeze), as_method(en_freeze)},
        {"unfreeze", as_method(cmd_unfreeze), as_method(en_unfreeze)},
        {"showattrs", as_method(cmd_showattrs), as_method(en_showattrs)},
        {"showheader", as_method(cmd_showheader), as_method(en_showheader)},
        {"showattrdetails", as_method(cmd_nothing), as_method(en_box)},
        {"cut", as_method(cmd_cut), as_method(en_cut)},
        {"copy", as_method(cmd_copy), as_method(en_copy)},
        {"paste", as_method(cmd_paste), as_method(en_paste)},
        {"copyattribute", as_method(cmd_copy), as_method(en_copy)},
        {"revert", as_method(cmd_revert), as_method(en_revert)},
        {"setdefault", as_method(cmd_setdefault), as_method(en_setdefault)},
        {"setnameddefault", as_method(cmd_setnameddefault), as_method(en_setnameddefault)},
        {"setfrozen", as_method(cmd_setfrozen), as_method(en_setfrozen)},
        {"attr_reveal", as_method(cmd_reveal), as_method(en_box)},
        {"sidebarpatcherinspector", as_method(cmd_sidebarpatcherinspector),
         as_method(en_sidebarpatcherinspector)},
        {"closesidebar", as_method(cmd_closesidebar), as_method(en_closesidebar)},
        {"sidebarsearchbarenabler", as_method(cmd_nothing), as_method(en_always)},
        {"titleenabler", as_method(cmd_nothing), as_method(en_title)},
    };
    for (const Command &cmd : commands)
        class_addcommand(c, cmd.handler, cmd.enabler, nullptr, cmd.name);
    class_addmethod(c, as_method(updatecommand), "updatecommand", ATOM_CANT, 0);
}
