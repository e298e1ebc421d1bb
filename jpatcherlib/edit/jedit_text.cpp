// Edits of what a box is rather than where it stands: typing into a box
// (the box's state taken when the editor opens, one "Typing" step when it
// closes, whether or not the box makes its object anew), box transforms,
// and putting boxes back on their class defaults. Each is one undoable step
// through the controller's operations. Main thread only.

#include "jpatcherlib/edit/jedit_internal.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrquery.h"
#include "kiv/attrtable.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/eventcontext.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/preferences.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <cstring>
#include <vector>

namespace {

using Atoms = std::vector<atom>;

// The text an "entertext" carries: a string object or a symbol. *ok is
// false for any other atom.
const char *text_of(const atom *a, bool *ok)
{
    *ok = true;
    if (atom_gettype(a) == ATOM_SYM)
        return atom_getsym(a)->name;
    if (atom_gettype(a) == ATOM_OBJ && atom_getobj(a) &&
        object_classname((object *)atom_getobj(a)) == _sym_string) {
        const char *t = string_getptr((t_string *)atom_getobj(a));
        return t ? t : "";
    }
    *ok = false;
    return nullptr;
}

// A box fits its width to its text in the rectangle the view shows, or,
// without a view, in both rectangles it has.
void fit_width(jpatchercontroller_record *c, object *box)
{
    if (!zgetfn(box, _sym_bfixwidth))
        return;
    auto fit = [box](const char *which) {
        atom a = jedit_sym(gensym(which));
        object_method_typed(box, _sym_bfixwidth, 1, &a, nullptr);
    };
    if (c->view)
        fit(object_attr_getlong(c->view, _sym_presentation) ? "presentation_rect"
                                                            : "patching_rect");
    else {
        fit("patching_rect");
        if (jbox_get_presentation(box))
            fit("presentation_rect");
    }
}

// The rectangles a text edit may change, recorded into a group's list.
void save_rects(jpatchercontroller_record *c, t_undoable_command *into, bool do_list, object *box)
{
    jedit_saveboxrect(c, into, do_list, _sym_patching_rect, box);
    jedit_saveboxrect(c, into, do_list, _sym_presentation_rect, box);
}

}  // namespace

void jedit_forgettext(jpatchercontroller_record *c)
{
    undoable_command_free(c->savebox);
    undoable_command_free(c->savetext);
    c->savebox = c->savetext = nullptr;
    c->savedtextbox = nullptr;
}

KIV_EXPORT long jpatchercontroller_beginentertext(object *controller, object *box)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !jbox_isbox(box) || jbox_get_patcher(box) != c->patcher || !jbox_get_id(box))
        return -1;
    jedit_forgettext(c);
    c->savebox = undoable_command_new("savebox");
    jedit_saveboxes(c, c->savebox, false, 16, {box});
    // Undo lists run front first: the text goes back before the
    // rectangles, so that the box ends exactly where it stood.
    c->savetext = undoable_command_new("savetext");
    save_rects(c, c->savetext, false, box);
    jedit_savetext(c, c->savetext, false, box);
    c->savedtextbox = jbox_get_id(box);
    return 0;
}

long jedit_entertext(object *x, symbol *, long argc, atom *argv, atom *)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(x);
    if (!c || argc < 2 || atom_gettype(argv + 1) != ATOM_LONG)
        return -1;
    object *box = jpatchercontroller_boxfromatom(x, argv);
    bool ok = true;
    const char *text = argc > 2 ? text_of(argv + 2, &ok) : nullptr;
    if (!box || !ok)
        return -1;
    const bool replaying = jedit_replaying(c);
    // An edit nobody announced: what to take back is the box as it is now.
    if (!replaying && (!c->savebox || c->savedtextbox != jbox_get_id(box)))
        jpatchercontroller_beginentertext(x, box);

    t_dictionary *moniker = jpatchercontroller_monikerforobject(x, box);
    std::vector<object *> made;
    {
        jedit_boxlog log(c->patcher);
        if (text && zgetfn(box, _sym_settext))
            object_method(box, _sym_settext, gensym(text));
        // An object box makes its object anew here: the old box is freed
        // and a new one takes its id.
        if (zgetfn(box, _sym_enter))
            object_method(box, _sym_enter);
        made = log.boxes();
    }
    box = jpatchercontroller_objectformoniker(x, moniker);
    if (box && atom_getlong(argv + 1))
        fit_width(c, box);
    if (replaying || !moniker) {
        if (moniker)
            object_free(moniker);
        return 0;
    }

    const bool opened = !c->open;
    if (opened)
        jpatchercontroller_begintransaction(x, jedit_keytext("typing"));
    t_undoable_command *group = c->open;
    if (!made.empty() || !box) {
        // The step holds both boxes' full states, so neither removal needs
        // to keep one (a kept one would only make the cords twice on redo).
        Atoms gone{jedit_long(0), jedit_obj(moniker)};
        moniker = nullptr;
        jedit_record(c, true, _sym_removeobjects, gone);
        if (!made.empty())
            jedit_saveboxes(c, nullptr, true, 16, made);
        undoable_command_appendundos(group, c->savebox);
        Atoms undo = jedit_monikers(c, made);
        undo.insert(undo.begin(), jedit_long(0));
        if (undo.size() > 1)
            jedit_record(c, false, _sym_removeobjects, undo);
    } else {
        jedit_savetext(c, nullptr, true, box);
        save_rects(c, nullptr, true, box);
        undoable_command_appendundos(group, c->savetext);
    }
    if (opened)
        jpatchercontroller_endtransaction(x);
    if (moniker)
        object_free(moniker);
    jedit_forgettext(c);
    return 0;
}

KIV_EXPORT long jpatchercontroller_entertext(object *controller, object *box, long fixwidth,
                                             const char *text)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !box)
        return -1;
    Atoms args{jedit_obj(box), jedit_long(fixwidth)};
    t_string *s = text ? string_new(text) : nullptr;
    if (s)
        args.push_back(jedit_obj(s));
    t_eventcontext *ec =
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_ENTERTEXT, 0, c->patcher);
    long r = jedit_entertext(controller, _sym_entertext, (long)args.size(), args.data(), nullptr);
    if (ec)
        eventcontext_end();
    if (s)
        object_free(s);
    return r;
}

KIV_EXPORT long jpatchercontroller_savetext(object *controller, long do_list, object *box)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !c->open || !jbox_isbox(box) || jbox_get_patcher(box) != c->patcher)
        return -1;
    jedit_savetext(c, nullptr, do_list != 0, box);
    return 0;
}

KIV_EXPORT long jpatchercontroller_transformbox(object *controller, object *box, symbol *transform)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c || !jbox_isbox(box) || jbox_get_patcher(box) != c->patcher || !transform)
        return -1;
    t_dictionary *made = nullptr;
    if (jbox_gettransforms(box, transform, &made) != 0 || !made)
        return -1;
    t_dictionary *wrapper = dictionary_new();
    dictionary_appenddictionary(wrapper, _sym_box, &made->ob);
    atom item = jedit_obj(wrapper);
    t_dictionary *d = dictionary_new();
    dictionary_appendatoms(d, _sym_boxes, 1, &item);
    const bool opened = jedit_open_named(c, str_tr("Transform"));
    long r = jpatchercontroller_replaceboxes(controller, 18, d, 1, &box);
    jedit_close_level(c, opened);
    object_free(d);
    return r;
}

KIV_EXPORT long jpatchercontroller_setdefaults(object *controller, long nboxes, object **boxes)
{
    jpatchercontroller_record *c = jpatchercontroller_cast(controller);
    if (!c)
        return -1;
    std::vector<object *> set = jedit_boxesof(c, nboxes, boxes);
    if (set.empty())
        return -1;
    const bool opened = jedit_open_level(c, "setdefaults");
    for (object *box : set) {
        object *o = jbox_get_object(box);
        if (!o)
            o = box;
        if (object_attr_get(o, _sym_style)) {
            atom none = jedit_sym(_sym_nothing);
            for (const char *a : {"style", "parentstyle"})
                if (object_attr_get(box, gensym(a)))
                    jpatchercontroller_setattr(controller, gensym(a), 0, 1, &none, 1, &box);
        }
        // No style serves an attribute yet, so none is made to follow its
        // style again here.
        long n = 0;
        symbol **names = nullptr;
        if (object_attr_getnames(o, &n, &names) != 0 || !names)
            continue;
        for (long i = 0; i < n; i++) {
            symbol *name = names[i];
            // setattr reaches the attributes the box itself answers.
            if (!object_attr_get(box, name) || object_attr_jboxattr(o, name) ||
                !object_attr_hasdefault(o, name) || !object_attr_hasappearancedefault(o, name))
                continue;
            long count = 0;
            atom *v = nullptr;
            if (object_attr_attr_getvalueof(o, name, _sym_default, &count, &v) == 0 && count > 0 &&
                v)
                jpatchercontroller_setattr(controller, name, -1, count, v, 1, &box);
            else
                bug("%s: %s attr uses defaultname, no longer supported", object_classname(o)->name,
                    name->name);
            if (v)
                sysmem_freeptr(v);
        }
        sysmem_freeptr(names);
    }
    jedit_close_level(c, opened);
    return 0;
}

void jedit_imprintdefaults(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !preferences_getchar("imprint_setdefaults"))
        return;
    std::vector<object *> boxes = jpatcher_items(p->boxes);
    if (!boxes.empty())
        jpatchercontroller_setdefaults(jpatcher_get_controller(patcher), (long)boxes.size(),
                                       boxes.data());
}
