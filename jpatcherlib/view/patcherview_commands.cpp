// The patcher view's commands and what the editing code inserts through
// it. Menus, toolbars and key equivalents name commands; the view offers
// each to its owner first and otherwise runs the clipboard and duplicate
// commands its class registers, whose handlers are the PatcherComponent's
// menu operations on the selection (or on the text of the box being
// edited). New boxes are always made through the patcher's edit controller,
// one undoable step each. Main thread only.

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherKeys.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/internal/layerhooks.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "jpatcherlib/view/patcherview_hooks.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/clipboard.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/dictobjects.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_messages.h"
#include "kiv/mess.h"
#include "kiv/patcherview.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <vector>

namespace {

// The owner's "activeview" names the view only while one relayed call runs.
struct ActiveView {
    // Takes effect when the owner has an "activeview" attribute. Otherwise the member stays null,
    // so the destructor leaves an owner without that attribute alone.
    ActiveView(object *o, object *view) : owner(o)
    {
        if (o && object_attr_get(o, S("activeview")))
            object_attr_setobj(o, S("activeview"), view);
        else
            owner = nullptr;
    }
    // Runs at the end of the enclosing block, early returns included. In view_command and
    // view_updatecommand the name is therefore cleared before the view falls back to its own
    // handling.
    ~ActiveView()
    {
        if (owner)
            object_attr_setobj(owner, S("activeview"), nullptr);
    }
    object *owner;
};

// Makes a throwaway clipboard object just to ask what it holds. The answer is a set of CLIPBOARD_
// bits; 0 also stands for a clipboard object that could not be made, which enable_paste treats as
// nothing to paste.
long clipboard_types()
{
    object *cb = (object *)object_new(_sym_nobox, _sym_clipboard);
    if (!cb)
        return 0;
    const long types = (long)object_method(cb, S("datatypes"));
    object_free(cb);
    return types;
}

// In a locked view there is no selection to work on, so a command is on when the focused box
// itself has a method of that name. No focused box means false.
bool focused_box_has(PatcherComponent &pc, const char *name)
{
    BoxComponent *bc = pc.getFocusedChildBoxComponent();
    return bc && zgetfn(bc->getObject(), S(name));
}

// ---- Enablers ----

long copy_rule(PatcherComponent &pc, symbol *command)
{
    // A box being edited decides first, whatever the lock state or selection: the text editor
    // answers for its own text.
    if (BoxComponent *edit = pc.getCurrentEditBox())
        return edit->canCutOrCopyTextEditing();
    // Selected boxes count here and selected cords do not, unlike in enable_clear, where cords
    // alone are enough.
    if (!pc.getLocked())
        return pc.getSelectedBoxes().empty() ? 0 : 1;
    // The view is locked from here on, so copy and cut depend on the focused box. Other names,
    // such as the "dup" that enable_dup passes, end at 0.
    if (command == _sym_copy)
        return focused_box_has(pc, "bcopy");
    if (command == _sym_cut)
        return focused_box_has(pc, "bcut");
    return 0;
}

long enable_copy(t_patcherview *x, symbol *command)
{
    return x->component ? copy_rule(*x->component, command) : 0;
}

long enable_cut(t_patcherview *x, symbol *)
{
    // Hands on the cut symbol rather than its own argument, so that copy_rule tests a locked
    // view's focused box for "bcut" and not "bcopy".
    return patcherkeys_debuggerholds() ? 0 : enable_copy(x, _sym_cut);
}

long enable_dup(t_patcherview *x, symbol *)
{
    if (!x->component)
        return 0;
    // While text is being edited this is on without asking the editor, where copy and cut would.
    // Otherwise the shared rule applies: on with a selected box in an unlocked view, off in a
    // locked one.
    return x->component->getCurrentEditBox() ? 1 : copy_rule(*x->component, S("dup"));
}

long enable_clear(t_patcherview *x, symbol *)
{
    PatcherComponent *pc = x->component;
    if (!pc || patcherkeys_debuggerholds())
        return 0;
    if (pc->getCurrentEditBox())
        return 1;
    if (pc->getLocked())
        return focused_box_has(*pc, "bclear");
    // One selected cord with no box selected turns clear on, while copy and cut stay off for the
    // same selection.
    return pc->getSelectedBoxes().empty() && pc->getSelectedLines().empty() ? 0 : 1;
}

long enable_paste(t_patcherview *x, symbol *)
{
    PatcherComponent *pc = x->component;
    if (!pc)
        return 0;
    const long types = clipboard_types();
    // Text goes into an edited box unless the clipboard also carries a patcher. With both the TEXT
    // and JSONPATCHER bits set this gives 0, while the same clipboard gives 1 on an unlocked
    // canvas.
    if (pc->getCurrentEditBox())
        return (types & CLIPBOARD_TEXT) && !(types & CLIPBOARD_JSONPATCHER) ? 1 : 0;
    // The clipboard's types are not consulted for a locked view; the focused box's "bpaste" method
    // is enough.
    if (pc->getLocked())
        return focused_box_has(*pc, "bpaste");
    // The canvas takes patcher data in either format. Plain text alone leaves paste off.
    return (types & (CLIPBOARD_OLDPATCHER | CLIPBOARD_JSONPATCHER)) ? 1 : 0;
}

// ---- Handlers ----

long do_cut(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->component)
        x->component->menu_cut();
    return 0;
}

long do_copy(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->component)
        x->component->menu_copy(false);
    return 0;
}

long do_copycompressed(t_patcherview *x, symbol *, long, atom *, atom *)
{
    // The flag is the one difference from do_copy; both commands also share enable_copy.
    if (x->component)
        x->component->menu_copy(true);
    return 0;
}

long do_paste(t_patcherview *x, symbol *, long argc, atom *argv, atom *)
{
    // The count is tested before the atom is read, so a bare "paste" is an ordinary one. The flag
    // is true when the first argument is the contextualpaste symbol.
    if (x->component)
        x->component->menu_paste(argc > 0 && atom_gettype(argv) == ATOM_SYM &&
                                 atom_getsym(argv) == _sym_contextualpaste);
    return 0;
}

long do_clear(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->component)
        x->component->menu_clear();
    return 0;
}

long do_dup(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->component)
        x->component->menu_dup();
    return 0;
}

// The find command shows the find bar of the frame that shows the view.
long do_find(t_patcherview *x, symbol *, long, atom *, atom *)
{
    patcherview_find(&x->ob);
    return 0;
}

long enable_find(t_patcherview *, symbol *) { return 1; }

// The object search popup opens at the pointer; the class chosen there is
// made where the pointer was, as a key command's box is.
long do_objectsearch(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (!x->component)
        return 0;
    const juce::Point<double> p = x->component->getKeyCommandPoint();
    const double at[2] = {p.x, p.y};
    // The point is passed as the address of two doubles, x then y, in this function's own storage.
    // It ends with the call, so the receiver must copy what it wants to keep.
    if (object *search = (object *)object_new(_sym_nobox, S("objectsearch"), &x->ob))
        object_method(search, S("openforview"), at);
    return 0;
}

long enable_objectsearch(t_patcherview *x, symbol *)
{
    return x->component && !x->component->getLocked() ? 1 : 0;
}

// The parameter window is the hub's, which the view reaches only through the
// parameter layer's hook and the hub's messages: the hub of the tree's hub
// holder, while one exists (a tree gets one with its first parameter).
object *tree_hub(t_patcherview *x)
{
    object *holder = x->patcher ? jpatcher_get_hubholder(x->patcher) : nullptr;
    return holder && g_layer_hooks.parameter_hub_for_patcher
               ? g_layer_hooks.parameter_hub_for_patcher(holder, 0)
               : nullptr;
}

long do_parameterwindow(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (object *hub = tree_hub(x))
        object_method(hub, S("show_window"));
    return 0;
}

// Uses the same lookup as do_parameterwindow, so the command is on exactly when there is a hub to
// send "show_window" to.
long enable_parameterwindow(t_patcherview *x, symbol *) { return tree_hub(x) ? 1 : 0; }

long do_dependencies(t_patcherview *x, symbol *, long, atom *, atom *)
{
    if (x->patcher && g_patcherview_popup_hooks.dependencies_show)
        g_patcherview_popup_hooks.dependencies_show(x->patcher);
    return 0;
}

long enable_dependencies(t_patcherview *x, symbol *) { return x->patcher ? 1 : 0; }

// ---- Dispatch ----

void *view_command(t_patcherview *x, symbol *s, long argc, atom *argv, atom *rv)
{
    atom local;
    // The caller may pass no result atom, as the "anything" method does. The owner and the handler
    // still need somewhere to write, so a local one stands in.
    atom *result = rv ? rv : &local;
    // Cleared before the owner is asked, so an owner that returns without writing a result counts
    // as not having handled the command.
    atom_setlong(result, 0);
    if (x->owner && zgetfn(x->owner, s)) {
        ActiveView active(x->owner, &x->ob);
        // The owner ends the matter by returning 0 and also leaving a nonzero result. An owner
        // that returns 0 with a result of 0 has declined, and the view then runs the command
        // itself.
        const long err = object_method_typed(x->owner, s, argc, argv, result);
        if (err == 0 && atom_getlong(result) != 0)
            return nullptr;
    }
    object_handlecommand(x, s, argc, argv, result);
    return nullptr;
}

long view_updatecommand(t_patcherview *x, symbol *s)
{
    // While the edit controller is in a transaction, commands are reported as off, before the
    // owner is asked, so nothing is offered in the middle of an edit step.
    if (object *c = jpatcher_get_controller(x->patcher))
        if (jpatchercontroller_intransaction(c))
            return 0;
    if (x->owner && zgetfn(x->owner, _sym_updatecommand)) {
        ActiveView active(x->owner, &x->ob);
        long handled = 0;
        // The return value alone can't tell "off" from "not mine". An answer of 0 with handled set
        // means off; with handled still 0 the search goes on below.
        const long answer = (long)object_method(x->owner, _sym_updatecommand, s, &handled);
        if (handled)
            return answer;
    }
    // A command the view does not run itself (undo, lock, ...) is the
    // window's: the object its window sends commands to answers for it, as
    // it does in the menus, so a toolbar button and its menu item agree.
    method enabler = nullptr;
    if (object_getenabler(x, s, &enabler) != 0 || !enabler) {
        object *target = x->window ? (object *)object_method(x->window, _sym_getassoc) : nullptr;
        // Patcher views are left out because their "updatecommand" is this very function: a window
        // whose target is this view would send the question back here without end.
        if (target && !patcherview_cast(target) && zgetfn(target, _sym_updatecommand)) {
            long handled = 0;
            // The flag is passed because the message takes one, but it is not read here: the
            // target's answer is final.
            return (long)object_method(target, _sym_updatecommand, s, &handled);
        }
    }
    return object_commandenabled(x, s);
}

// ---- Inserting and the edit box ----

void *insertboxtext(t_patcherview *x, object *box, const char *text)
{
    if (x->component)
        x->component->beginEditBox(box, text);
    return nullptr;
}

void *begineditbox(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (!x->component || argc < 1 || !argv)
        return nullptr;
    // The atom is resolved against this view's patcher. When it names no box there, nothing is
    // opened.
    if (object *box = jpatcher_boxfromatom(x->patcher, argv))
        x->component->beginEditBox(box, nullptr);
    return nullptr;
}

void *endeditbox(t_patcherview *x, symbol *, long, atom *, atom *rv)
{
    // Ending an edit yields the component that was being edited, or null if there was none. The
    // caller gets that box's object back, or a null object.
    BoxComponent *bc = x->component ? x->component->endEditBox() : nullptr;
    if (rv)
        atom_setobj(rv, bc ? bc->getObject() : nullptr);
    return nullptr;
}

void *seteditboxcaretposition(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (x->component && argc >= 1 && argv)
        x->component->setEditBoxCaretPosition((int)atom_getlong(argv));
    return nullptr;
}

void *seteditboxhighlightedregion(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (x->component && argc >= 2 && argv)
        x->component->setEditBoxHighlightedRegion((int)atom_getlong(argv),
                                                  (int)atom_getlong(argv + 1));
    return nullptr;
}

// The key command that places a box under the pointer: an object box
// opened for typing, or a box of the class named.
void insertobj(t_patcherview *x, long argc, atom *argv, double px, double py)
{
    // A missing or non-symbol argument means a plain object box.
    symbol *cls = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_newobj;
    // An object box takes the text route, which opens it for typing with completion showing. Other
    // classes are inserted directly, with no text passed.
    if (cls == _sym_newobj) {
        patcherview_inserttextobj_autocomplete(&x->ob, 0, nullptr, px, py, true);
        return;
    }
    // For a class named button at (10, 20.5) the text reads "@patching_position 10.00 20.50
    // @kivclass button @orderfront 1". Positions are rounded to two decimals.
    t_dictionary *d = dictionary_sprintf("@patching_position %.2f %.2f @kivclass %s @orderfront 1",
                                         px, py, cls->name);
    if (!d)
        return;
    patcherview_doinsert(&x->ob, d);
    // patcherview_doinsert works on a clone, so the dictionary made here is still this function's
    // to free.
    object_free(d);
}

// "command" and "anything" run a command named by their selector.
void *anything(t_patcherview *x, symbol *s, long argc, atom *argv)
{
    view_command(x, s, argc, argv, nullptr);
    return nullptr;
}

// The type must agree with the handler's parameters: GIMME handlers take a symbol, a count and
// atoms, GIMMEBACK adds a result atom, and the CANT ones have C parameters of their own. A changed
// signature needs its row checked too.
const class_methodentry kCommandMethods[] = {
    {"command", as_method(anything), ATOM_GIMME},
    {"anything", as_method(anything), ATOM_GIMME},
    {"updatecommand", as_method(view_updatecommand), ATOM_CANT},
    {"insertboxtext", as_method(insertboxtext), ATOM_CANT},
    {"begineditbox", as_method(begineditbox), ATOM_GIMME},
    {"endeditbox", as_method(endeditbox), ATOM_GIMMEBACK},
    {"seteditboxcaretposition", as_method(seteditboxcaretposition), ATOM_GIMME},
    {"seteditboxhighlightedregion", as_method(seteditboxhighlightedregion), ATOM_GIMME},
    {"insertobj", as_method(insertobj), ATOM_CANT},
};

// One command: its name, the function that carries it out and the one that tells whether it is on.
struct Command {
    const char *name;
    method handler, enabler;
};
// Handlers here share one signature ending in a result atom, and enablers take the view and the
// command's symbol. A new command needs both, and its row is enough to register it.
const Command kCommands[] = {
    {"cut", as_method(do_cut), as_method(enable_cut)},
    {"copy", as_method(do_copy), as_method(enable_copy)},
    {"copycompressed", as_method(do_copycompressed), as_method(enable_copy)},
    {"paste", as_method(do_paste), as_method(enable_paste)},
    {"clr", as_method(do_clear), as_method(enable_clear)},
    {"dup", as_method(do_dup), as_method(enable_dup)},
    {"find", as_method(do_find), as_method(enable_find)},
    {"parameterwindow", as_method(do_parameterwindow), as_method(enable_parameterwindow)},
    {"dependencies", as_method(do_dependencies), as_method(enable_dependencies)},
    {"objectsearch", as_method(do_objectsearch), as_method(enable_objectsearch)},
};

}  // namespace

void patcherview_commands_addmethods(kivclass *c)
{
    class_addmethods(c, kCommandMethods);
    // view_command is registered beside each handler, so a command arriving by name meets the
    // owner-first step before object_handlecommand runs the view's own handler.
    for (const Command &cmd : kCommands)
        class_addcommand(c, cmd.handler, cmd.enabler, as_method(view_command), cmd.name);
}

void patcherview_doinsert(object *view, t_dictionary *box)
{
    t_patcherview *x = patcherview_cast(view);
    object *c = x ? jpatcher_get_controller(x->patcher) : nullptr;
    // Without a view, a controller or a box nothing is inserted, and the caller gets no sign of
    // it. The dictionary remains the caller's in this case as well.
    if (!c || !box)
        return;
    t_dictionary *wrapped = dictionary_new();
    // The controller is given a dictionary holding the box under the "box" key. A clone goes in,
    // so freeing the wrapper at the end leaves the caller's dictionary untouched.
    dictionary_appenddictionary(wrapped, _sym_box, &dictionary_clone(box)->ob);
    long flags = 81;
    // Shift is read at the moment of insertion, and counts only with the preference on and outside
    // presentation. The flags then go from 81 to 1105 (81 + 1024).
    if (preferences_getlong("patchingmechanics") && !x->presentation &&
        juce::ModifierKeys::getCurrentModifiers().isShiftDown())
        flags |= 0x400;
    atom a;
    atom_setobj(&a, wrapped);
    // Must come before the boxes are made, since it concerns the next box.
    jpatchercontroller_setautoeditnextbox(c);
    // The controller knows the view just for the length of this one insertion; it is set back to
    // null right after, so later edits don't carry it along.
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_newobjects(c, flags, 1, &a);
    jpatchercontroller_setpatcherview(c, nullptr);
    object_free(wrapped);
}

object *patcherview_inserttextobj_autocomplete(object *view, long argc, atom *argv, double px,
                                               double py, bool completion)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->component)
        return nullptr;
    // Anything but a symbol in the first atom gives the empty symbol, so the box opens without
    // text.
    symbol *text =
        argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    // Closes an edit in progress before the log below is started, so whatever closing it does
    // stays out of the list of new boxes. This has happened even when the function then returns
    // null.
    x->component->endEditBox();
    t_dictionary *d =
        dictionary_sprintf("@patching_position %.2f %.2f @kivclass newobj @orderfront 1", px, py);
    object *c = jpatcher_get_controller(x->patcher);
    // Either one may be missing. The dictionary can exist without a controller, and is then
    // released here.
    if (!d || !c) {
        if (d)
            object_free(d);
        return nullptr;
    }
    // The boxes this insertion makes are logged, so that the new one can be
    // opened with the text.
    jpatchercontroller_setkeepnewobjects(c, 1);
    // The log has to be open before the insertion and stay open until the list has been read.
    // There is no return between here and the closing calls, and an added one would have to undo
    // both settings.
    jpatcher_beginlognewobjects(x->patcher);
    patcherview_doinsert(view, d);
    object_free(d);
    object *made = nullptr;
    long count = 0;
    atom *boxes = nullptr;
    // The insertion itself returns nothing, so the log is the way to learn which box was made. The
    // first entry is taken; a failed call or an empty list leaves the result null.
    if (jpatcher_getnewobjects(x->patcher, &count, &boxes) == 0 && count > 0) {
        made = (object *)atom_getobj(boxes);
        if (made && x->component) {
            x->component->beginEditBox(made, text->name);
            // Completion comes after the editor is opened on the box, and is skipped when the view
            // has no component for it.
            if (BoxComponent *bc = x->component->boxComponentFromBox(made); bc && completion)
                bc->showAutocompletion();
        }
    }
    // The list's memory belongs to the caller of jpatcher_getnewobjects; the boxes it names are
    // not freed with it.
    sysmem_freeptr(boxes);
    jpatchercontroller_setkeepnewobjects(c, 0);
    jpatcher_endlognewobjects(x->patcher);
    return made;
}

object *patcherview_newobjectboxat(object *view, double px, double py)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->component)
        return nullptr;
    // Exactly (0, 0) stands for "no position given". With a visible area at (100, 50) of 800 by
    // 600, the box goes to (500, 350).
    if (px == 0 && py == 0) {
        const juce::Rectangle<double> v = x->component->getVisibleCanvasRect();
        px = v.getX() + v.getWidth() / 2;
        py = v.getY() + v.getHeight() / 2;
    }
    return patcherview_inserttextobj_autocomplete(view, 0, nullptr, px, py, false);
}

KIV_EXPORT long patcherview_explorer(object *view, double px, double py)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !x->patcher)
        return 0;
    // False when the hook is not installed as well as when it answers no.
    const bool createbox = g_view_tool_hooks.explorer_makesobjectboxes &&
                           g_view_tool_hooks.explorer_makesobjectboxes();
    // A box is made if the hook asks for one, or if the patcher does not use the box namespace.
    // The drawer is left for the remaining case.
    if (createbox || !jpatcher_is_box_namespace(x->patcher)) {
        // The same centre rule as in patcherview_newobjectboxat, repeated because completion is
        // wanted here and that function turns it off.
        if (px == 0 && py == 0 && x->component) {
            const juce::Rectangle<double> v = x->component->getVisibleCanvasRect();
            px = v.getX() + v.getWidth() / 2;
            py = v.getY() + v.getHeight() / 2;
        }
        object *made = patcherview_inserttextobj_autocomplete(view, 0, nullptr, px, py, true);
        // The new box becomes the explorer's target only when the hook asked for boxes. The
        // previous target must be let go first, since the attribute call below replaces the field
        // it is read from.
        if (createbox && made) {
            // The target is watched so that its end clears it; the previous
            // one is let go (and redrawn by the attribute's setter).
            if (object *previous = x->explorertarget; previous && atom_objectvalid(previous))
                object_detach_byptr(view, previous);
            atom a;
            atom_setobj(&a, made);
            object_attr_setvalueof(view, S("explorertarget"), 1, &a);
            object_attach_byptr_register(view, made, _sym_box);
        }
        return 0;
    }
    // The drawer is looked for on the view the patcher names as its own, which may differ from the
    // one asked. If it names none, this view's drawer is used.
    t_patcherview *shown = patcherview_cast((object *)object_method(x->patcher, _sym_getassoc));
    if (!shown)
        shown = x;
    if (!shown->drawercontroller || !g_patcherview_frame_hooks.drawer_objectexplorer)
        return 0;
    // The point goes on as it came, (0, 0) included, and the hook's result is returned. The paths
    // that make a box return 0 whether or not one was made.
    return g_patcherview_frame_hooks.drawer_objectexplorer(shown->drawercontroller, px, py);
}
