// The "patcherview" object: one view of one patcher. It owns the patcher
// component, takes the document's notifications and hands them on, answers
// its attributes (owner first where the attribute table says so) and the
// messages boxes send for their component, layers and drawing context.
// Main thread only.

#include "jpatcherlib/view/patcherview.h"
#include "jpatcherlib/graphics/drawbounds.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/CloseButton.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/PatcherviewFrame.h"
#include "jpatcherlib/view/patcherview_hooks.h"
#include "jpatcherlib/view/canvas/boxlayer.h"
#include "jpatcherlib/view/canvas/jglbox.h"
#include "jpatcherlib/view/patcherview_services.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/jbox.h"
#include "kiv/jpatchline.h"
#include "kiv/kivdebug.h"
#include "kiv/legacy.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatcher_views.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/obex.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

#include <cstddef>
#include <cstring>
#include <set>

namespace {

// Defines the class of the object that stands between a patcher and the component that draws it.
// patcherview_initclass builds the class once from the tables below; patcherview_new makes a view
// and feeds the patcher's boxes and lines to its component, after which changes arrive through
// patchernotify, boxnotify, linenotify and notify. A view can outlive its component: notify
// deletes it and clears the patcher when the document ends, so accessors test the component before
// using it. g_class stays null until the class is registered, and patcherview_cast answers null
// until then.
kivclass *g_class = nullptr;
// Raised at the end of patcherview_new and lowered in patcherview_free, so a view still being
// built is not counted.
long g_instances = 0;

// Has to be called after every change of g_instances, since the window is sent a formatted text
// and not the variable itself.
void publish_count()
{
    // The debugging window shows how many views are alive.
    static symbol *const name = _sym_patcherview_instances;
    kivdebug_setformat(name, "%ld", g_instances);
}

// ---- Attribute accessors ----

long get_locked(t_patcherview *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->locked, argc, argv);
}

// A view keeps the lock it was made with; only its lock command changes
// it. The value is still required, so a setter with nothing is refused.
long set_locked(t_patcherview *, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    // Answers success although the value was dropped, so writing this attribute is not reported as
    // an error. patcherview_setlocked is what changes the lock.
    return 0;
}

// The value is reduced to 0 or 1 before it is compared, so writing 5 to a view that already holds
// 1 is no change and skips the work on the component.
long set_presentation(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    const char on = atom_getlong(argv) ? 1 : 0;
    if (on == x->presentation)
        return 0;
    // Stored before the component is told, so that whatever reads the field during the calls below
    // finds the new mode.
    x->presentation = on;
    if (x->component) {
        for (int i = 0; i < x->component->getNumBoxComponents(); i++)
            x->component->getBoxComponent(i)->notify_presentation();
        x->component->updateVisibilityOfContent(true, true);
        x->component->updateSelectionForView();
    }
    return 0;
}

// Without a component the answer is 1.0, not 0, so a caller may still divide by it.
long get_zoomfactor(t_patcherview *x, void *, long *argc, atom **argv)
{
    return attr_answerfloat(x->component ? x->component->getZoomFactor() : 1.0, argc, argv);
}

// Without a component the value is dropped and success is still answered; the view itself stores
// no zoom.
long set_zoomfactor(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    if (x->component)
        x->component->ZoomTo(atom_getfloat(argv));
    return 0;
}

// Shared by the rectangle getters: the four values go out as x, y, width, height, in that order.
long answer_rect(const juce::Rectangle<double> &r, long *argc, atom **argv)
{
    char alloc = 0;
    // A nonzero result means there is no room for the four atoms, so the function leaves before it
    // writes through argv.
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    atom_setfloat(*argv, r.getX());
    atom_setfloat(*argv + 1, r.getY());
    atom_setfloat(*argv + 2, r.getWidth());
    atom_setfloat(*argv + 3, r.getHeight());
    *argc = 4;
    return 0;
}

// Asks the window first. Without one the component answers, with its screen position while it is
// showing and its position in its parent otherwise; with no component either, the answer is four
// zeros.
long get_rect(t_patcherview *x, void *, long *argc, atom **argv)
{
    if (double w[4]; patcherview_window_getrect(x, w))
        return answer_rect({w[0], w[1], w[2], w[3]}, argc, argv);
    juce::Rectangle<int> r;
    if (x->component)
        r = x->component->isShowing() ? x->component->getScreenBounds() : x->component->getBounds();
    return answer_rect(r.toDouble(), argc, argv);
}

// Takes x, y, width and height together and refuses fewer than four values. A window gets the
// rectangle if there is one to take it, otherwise the bare component does.
long set_rect(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    double w[4] = {atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                   atom_getfloat(argv + 3)};
    // Works on the array in place, and has to come before both uses below so that window and
    // component are given the same rectangle.
    drawbounds_window_on_screen(w);
    if (patcherview_window_setrect(x, w))
        return 0;
    // Component bounds are whole numbers, so the four doubles are rounded one by one; the right
    // edge follows from the rounded x and the rounded width.
    if (x->component)
        x->component->setBounds(roundHalfUp(w[0]), roundHalfUp(w[1]), roundHalfUp(w[2]),
                                roundHalfUp(w[3]));
    return 0;
}

long get_viewspan(t_patcherview *x, void *, long *argc, atom **argv)
{
    return answer_rect(x->component ? x->component->getViewSpan() : juce::Rectangle<double>(), argc,
                       argv);
}

long get_visiblecanvasrect(t_patcherview *x, void *, long *argc, atom **argv)
{
    return answer_rect(x->component ? x->component->getVisibleCanvasRect()
                                    : juce::Rectangle<double>(),
                       argc, argv);
}

// A view without a component counts as its own top view, so the answer is not null in that case.
long get_topview(t_patcherview *x, void *, long *argc, atom **argv)
{
    object *top = &x->ob;
    if (x->component)
        top = x->component->getTopLevelPatcherComponent().getView();
    return attr_answerobj(top, argc, argv);
}

// Finds this view in its patcher's list and answers the one after it: of three views, the one at
// index 1 answers index 2. The last one asks for the index equal to the count. A view that is not
// linked yet finds no match and answers null.
long get_nextview(t_patcherview *x, void *, long *argc, atom **argv)
{
    object *next = nullptr;
    for (long i = 0, n = jpatcher_getnumviews(x->patcher); i < n; i++)
        if (jpatcher_getnthview(x->patcher, i) == &x->ob) {
            next = jpatcher_getnthview(x->patcher, i + 1);
            break;
        }
    return attr_answerobj(next, argc, argv);
}

// Answers 1 only for a window the view made itself and whose class is jwind. A window handed to
// patcherview_new leaves ownswindow unset, so it gives 0.
long get_viewownswindow(t_patcherview *x, void *, long *argc, atom **argv)
{
    const bool jwind = x->window && object_classname(x->window) == _sym_jwind;
    return attr_answerlong(x->ownswindow && jwind ? 1 : 0, argc, argv);
}

long answer_objects(const std::vector<object *> &list, long *argc, atom **argv)
{
    // An empty list is a success with a count of 0 and argv left as it was, so callers must go by
    // the count and not by the pointer.
    if (list.empty()) {
        *argc = 0;
        return 0;
    }
    char alloc = 0;
    if (atom_alloc_array((long)list.size(), argc, argv, &alloc))
        return -1;
    for (size_t i = 0; i < list.size(); i++)
        atom_setobj(*argv + i, list[i]);
    *argc = (long)list.size();
    return 0;
}

// Atoms of another type and null objects are skipped without an error, and a null argv gives an
// empty list. Setting a selection with no arguments therefore clears it.
std::vector<object *> objects_of(long argc, atom *argv)
{
    std::vector<object *> list;
    for (long i = 0; argv && i < argc; i++)
        if (atom_gettype(argv + i) == ATOM_OBJ && atom_getobj(argv + i))
            list.push_back((object *)atom_getobj(argv + i));
    return list;
}

// The owner answers first when it has the attribute.
bool owner_answers(t_patcherview *x, symbol *name, long *argc, atom **argv)
{
    // The attribute is looked up first so that an owner lacking it is not asked for a value. A
    // failed read also counts as no answer, and the caller then uses its own source.
    return x->owner && object_attr_get(x->owner, name) &&
           object_attr_getvalueof(x->owner, name, argc, argv) == 0;
}

long get_selectedboxes(t_patcherview *x, void *, long *argc, atom **argv)
{
    if (owner_answers(x, _sym_selectedboxes, argc, argv))
        return 0;
    return answer_objects(x->component ? x->component->getSelectedBoxes() : std::vector<object *>(),
                          argc, argv);
}

long set_selectedboxes(t_patcherview *x, void *, long argc, atom *argv)
{
    if (x->component)
        x->component->setSelectedBoxes(objects_of(argc, argv));
    return 0;
}

// Unlike the selected boxes, the lines are read from the component without asking the owner.
long get_selectedlines(t_patcherview *x, void *, long *argc, atom **argv)
{
    return answer_objects(x->component ? x->component->getSelectedLines() : std::vector<object *>(),
                          argc, argv);
}

long set_selectedlines(t_patcherview *x, void *, long argc, atom *argv)
{
    if (x->component)
        x->component->setSelectedLines(objects_of(argc, argv));
    return 0;
}

// "name", "filepath", "savefilepath", "filename", "dirty": the owner's,
// else the patcher's.
long get_fromowner(t_patcherview *x, t_attr *attr, long *argc, atom **argv)
{
    // One getter serves several attributes, so it asks the attribute object for its own name and
    // reads the attribute of that name on the owner or the patcher.
    symbol *name = (symbol *)object_method((object *)attr, _sym_getname);
    if (owner_answers(x, name, argc, argv))
        return 0;
    return object_attr_getvalueof(x->patcher, name, argc, argv);
}

// Chooses between owner and patcher as the getter does, so that a write reaches the flag a later
// read will report.
long set_dirty(t_patcherview *x, void *, long argc, atom *argv)
{
    if (x->owner && object_attr_get(x->owner, _sym_dirty))
        return object_attr_setvalueof(x->owner, _sym_dirty, argc, argv);
    return object_attr_setvalueof(x->patcher, _sym_dirty, argc, argv);
}

long get_title(t_patcherview *x, void *, long *argc, atom **argv)
{
    if (owner_answers(x, _sym_title, argc, argv))
        return 0;
    return attr_answersym(patcherview_title(x), argc, argv);
}

// The view's background is its patcher's canvas colour, in both programs:
// the patcher's own "bgcolor" is the style colour behind its boxes, which
// boxes inherit and documents keep as "default_bgcolor".
symbol *bgcolor_source() { return S("locked_bgcolor"); }

long get_bgcolor(t_patcherview *x, void *, long *argc, atom **argv)
{
    return object_attr_getvalueof(x->patcher, bgcolor_source(), argc, argv);
}

// The colour is written to the patcher and not kept in the view, so every view of the same patcher
// shares it.
long set_bgcolor(t_patcherview *x, void *, long argc, atom *argv)
{
    return object_attr_setvalueof(x->patcher, bgcolor_source(), argc, argv);
}

long set_grid(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    const char on = atom_getlong(argv) ? 1 : 0;
    // Repainting the whole content is done only for a real change; writing the same value again
    // costs nothing.
    if (on != x->grid) {
        x->grid = on;
        if (x->component)
            x->component->getContentComponent().repaint();
    }
    return 0;
}

// Serves four attribute names that lead to two fields. Only an integer atom is accepted: a float
// is refused, where the other switches here would convert it.
long set_scroll(t_patcherview *x, t_attr *attr, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_LONG)
        return -1;
    symbol *name = (symbol *)object_method((object *)attr, _sym_getname);
    const char on = atom_getlong(argv) ? 1 : 0;
    // The two horizontal names are tested and anything else is taken as vertical, so a further
    // name bound to this setter in the table needs its own test here.
    if (name == _sym_enablehscroll || name == _sym_hashorizscroll)
        x->enablehscroll = on;
    else
        x->enablevscroll = on;
    // The vertical flag goes first. Both arguments have the same type, so swapping them would
    // still compile and exchange the two bars.
    if (x->component)
        x->component->getViewport().setScrollBarsPermitted(x->enablevscroll, x->enablehscroll);
    return 0;
}

long get_hscroll(t_patcherview *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->enablehscroll, argc, argv);
}

long get_vscroll(t_patcherview *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->enablevscroll, argc, argv);
}

// With a window, showing and hiding is a message to that window and the component is left alone;
// only a view without a window shows or hides its component directly.
long set_visible(t_patcherview *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    x->visible = atom_getlong(argv) ? 1 : 0;
    if (x->window)
        object_method(x->window, x->visible ? _sym_vis : _sym_invis);
    else if (x->component)
        x->component->setVisible(x->visible);
    return 0;
}

// The run-only program's window bars: the status bar is the patcher's, so
// that a document keeps it; the bookmarks bar is the view's own.
long get_statusbarvisible(t_patcherview *x, void *, long *argc, atom **argv)
{
    return object_attr_getvalueof(x->patcher, S("statusbarvisible"), argc, argv);
}

long set_statusbarvisible(t_patcherview *x, void *, long argc, atom *argv)
{
    return object_attr_setvalueof(x->patcher, S("statusbarvisible"), argc, argv);
}

long set_explorertarget(t_patcherview *x, void *, long argc, atom *argv)
{
    // The old target is kept aside because it is redrawn after the field has changed; drawn
    // earlier, it would still find itself the target.
    object *previous = x->explorertarget;
    x->explorertarget = argc > 0 && argv ? (object *)atom_getobj(argv) : nullptr;
    // The view does not own its target, which may have been freed in the meantime, so the pointer
    // is checked for validity before it is asked whether it is a box.
    if (previous && atom_objectvalid(previous) && jbox_isbox(previous))
        jbox_redraw((t_jbox *)previous);
    return 0;
}

// With nothing being edited there is no value at all, not a null object.
long get_editbox(t_patcherview *x, void *, long *argc, atom **argv)
{
    BoxComponent *bc = x->component ? x->component->getCurrentEditBox() : nullptr;
    if (!bc || !bc->getObject()) {
        *argc = 0;
        return 0;
    }
    return attr_answerobj(bc->getObject(), argc, argv);
}

long get_patcherdraweropen(t_patcherview *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->frame && x->frame->isDrawerOpen() ? 1 : 0, argc, argv);
}

// Answers what a font change should act on: the owner's choice, else the selected boxes, else the
// patcher itself. Two selected boxes give two objects; an empty selection gives one, the patcher.
long get_fonttarget(t_patcherview *x, void *a, long *argc, atom **argv)
{
    if (owner_answers(x, _sym_fonttarget, argc, argv))
        return 0;
    if (x->component && !x->component->getSelectedBoxes().empty())
        return get_selectedboxes(x, a, argc, argv);
    return attr_answerobj(x->patcher, argc, argv);
}

// "title" is stored by its setter; reading asks the owner first.
long set_title(t_patcherview *x, void *, long argc, atom *argv)
{
    // A call without arguments clears the title to null, which is how a title set earlier is taken
    // back.
    x->title = argc > 0 && argv ? atom_getsym(argv) : nullptr;
    return 0;
}

// Attributes whose value is the field itself.
struct FieldAttr {
    // A row's type name must agree with the C type of its field, because the attribute reads and
    // writes the view's memory directly at the offset.
    const char *name, *type;
    size_t offset;
    // Counts elements, not bytes: 1 makes a plain attribute, a larger number an array that starts
    // at the offset.
    long size;
    bool readonly;
};

#define F(field) offsetof(t_patcherview, field)
// A row not marked read-only is stored without further code unless kFieldSetters has a row of the
// same name. Where a change must also reach the component, a row here is not enough.
const FieldAttr kFieldAttrs[] = {
    {"visible", "char", F(visible), 1, false},
    {"unlockedinteraction", "char", F(unlockedinteraction), 1, false},
    {"presentation", "char", F(presentation), 1, false},
    {"minimumviewspan", "float64", F(minimumviewspan), 4, false},
    {"patcher", "object", F(patcher), 1, true},
    {"owner", "object", F(owner), 1, false},
    {"listwindow", "char", F(listwindow), 1, false},
    {"active", "char", F(active), 1, false},
    {"showcpuusage", "char", F(showcpuusage), 1, false},
    {"grid", "char", F(grid), 1, false},
    {"gridsnap", "char", F(gridsnap), 1, false},
    {"snaptoobjects", "char", F(snaptoobjects), 1, false},
    {"toolbarid", "symbol", F(toolbarid), 1, false},
    {"toolbarvisible", "char", F(toolbarvisible), 1, false},
    {"keydelegate", "object", F(keydelegate), 1, false},
    {"explorertarget", "object", F(explorertarget), 1, false},
    {"captionowner", "object", F(captionowner), 1, false},
    {"fitinwindow", "char", F(fitinwindow), 1, false},
    {"drawerwidth", "long", F(drawerwidth), 1, false},
    {"overridelockedcommandenable", "char", F(overridelockedcommandenable), 1, false},
    {"findmaster", "object", F(findmaster), 1, false},
    {"drawercontroller", "object", F(drawercontroller), 1, false},
};
#undef F

// Attributes without a field offset: the getter, and a setter or kReadOnly, do the whole work.
struct ComputedAttr {
    const char *name, *type;
    // 1 makes a single value and 4 an array of four. 0 marks a list of varying length, which
    // patcherview_initclass registers with room for 4096 elements.
    long size;
    method get, set;
};

// Has to stand before the table below, whose rows copy its value while the file's globals are
// initialised in order.
const method kReadOnly = as_method(attr_setreadonly);

const ComputedAttr kComputedAttrs[] = {
    {"locked", "char", 1, as_method(get_locked), as_method(set_locked)},
    {"zoomfactor", "float64", 1, as_method(get_zoomfactor), as_method(set_zoomfactor)},
    {"nextview", "object", 1, as_method(get_nextview), kReadOnly},
    {"rect", "float64", 4, as_method(get_rect), as_method(set_rect)},
    {"viewspan", "float64", 4, as_method(get_viewspan), kReadOnly},
    {"visiblecanvasrect", "float64", 4, as_method(get_visiblecanvasrect), kReadOnly},
    {"topview", "object", 1, as_method(get_topview), kReadOnly},
    {"viewownswindow", "object", 1, as_method(get_viewownswindow), kReadOnly},
    {"enablehscroll", "char", 1, as_method(get_hscroll), as_method(set_scroll)},
    {"hashorizscroll", "char", 1, as_method(get_hscroll), as_method(set_scroll)},
    {"enablevscroll", "char", 1, as_method(get_vscroll), as_method(set_scroll)},
    {"hasvertscroll", "char", 1, as_method(get_vscroll), as_method(set_scroll)},
    {"selectedboxes", "object", 0, as_method(get_selectedboxes), as_method(set_selectedboxes)},
    {"fonttarget", "object", 0, as_method(get_fonttarget), kReadOnly},
    {"selectedlines", "object", 0, as_method(get_selectedlines), as_method(set_selectedlines)},
    {"editbox", "object", 1, as_method(get_editbox), kReadOnly},
    {"dirty", "char", 1, as_method(get_fromowner), as_method(set_dirty)},
    {"title", "symbol", 1, as_method(get_title), as_method(set_title)},
    {"name", "symbol", 1, as_method(get_fromowner), kReadOnly},
    {"filepath", "symbol", 1, as_method(get_fromowner), kReadOnly},
    {"savefilepath", "symbol", 1, as_method(get_fromowner), kReadOnly},
    {"filename", "symbol", 1, as_method(get_fromowner), kReadOnly},
    {"bgcolor", "float64", 4, as_method(get_bgcolor), as_method(set_bgcolor)},
    // Touched when the drawer shows another view, so its clients can follow.
    {"patcherdraweropen", "char", 1, as_method(get_patcherdraweropen), kReadOnly},
};

// Field attributes whose setters do more than store.
struct FieldSetter {
    // Compared as text with the names in kFieldAttrs. A name that matches no row there is silently
    // ignored.
    const char *name;
    method set;
};
const FieldSetter kFieldSetters[] = {
    {"presentation", as_method(set_presentation)},
    {"grid", as_method(set_grid)},
    {"visible", as_method(set_visible)},
    {"explorertarget", as_method(set_explorertarget)},
};

// ---- Messages ----

void patchernotify(t_patcherview *x, symbol *, long argc, atom *argv)
{
    // The message is identified by a symbol in the first atom; anything else is dropped before the
    // view is touched.
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *what = atom_getsym(argv);
    const std::string w = what->name;
    // The component hears every message first. For "free" this order is required, since the branch
    // below destroys the view and the component with it.
    if (x->component)
        x->component->patchernotify(what);
    if (w == "title") {
        object_attr_touch(&x->ob, _sym_title);
    } else if (w == "free") {
        // The view ends here, its component having heard the news; freeing
        // it tells its clients. Nothing of the view may be touched after.
        object_free(&x->ob);
        // After object_free, x points at freed memory, so the function must leave without testing
        // the other branches.
        return;
    } else if (w == "tabschanged" && x->frame) {
        x->frame->updateTabs();
    } else if (w == "obtrusiveerror" && x->frame) {
        x->frame->updateObtrusiveErrors();
    } else if (w == "vis" || w == "invis") {
        // Both messages become one call of the setter, with an atom holding 1 for "vis" and 0 for
        // "invis".
        atom a;
        atom_setlong(&a, w == "vis");
        set_visible(x, nullptr, 1, &a);
    } else if (w == "statusbarvisible" && x->frame) {
        x->frame->setWindowBarVisible(what, object_attr_getlong(x->patcher, what) == 1);
    } else if (w == "toolbarvisible" || w == "enablehscroll" || w == "enablevscroll" ||
               w == "toolbarid") {
        long n = 0;
        atom *v = nullptr;
        // Copies the patcher's value to the view's attribute of the same name by way of its
        // setter, so a scroll switch also reaches the viewport through set_scroll.
        if (object_attr_getvalueof(x->patcher, what, &n, &v) == 0 && n > 0)
            object_attr_setvalueof(&x->ob, what, n, v);
        // The array was allocated by the read above, as v went in null, and belongs to this
        // function.
        sysmem_freeptr(v);
    }
}

// Expects the message name in the first atom and the box in the second; without a box or a
// component nothing is passed on.
void boxnotify(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM)
        return;
    object *box = (object *)atom_getobj(argv + 1);
    if (!box || !x->component)
        return;
    symbol *what = atom_getsym(argv);
    const std::string w = what->name;
    if (w == "varname_set" || w == "varname_unset")
        return;
    // The component is brought up to date before any client of the box or the view is told, so a
    // client that looks for a new box's component in its handler comes after this step.
    x->component->boxnotify(what, box);
    // For a rectangle the box is the sender and the view the data. For the other messages it is
    // the other way round: the view's clients are told and the box comes as data.
    if (w == "patching_rect" || w == "presentation_rect")
        object_notify(box, S("moved_or_resized"), x);
    else if (w == "newobject")
        object_notify(x, S("boxnotify_newobject"), box);
    else if (w == "free")
        object_notify(x, S("boxnotify_freeobject"), box);
    else if (w == "zorder")
        object_notify(x, S("boxnotify_zorder"), box);
}

void linenotify(t_patcherview *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != ATOM_SYM || !x->component)
        return;
    // Built once, on the first call. A message missing from this set is dropped without notice, so
    // a new kind of line message has to be added here to reach the component.
    static const std::set<std::string> known = {
        "linechanged",   "color",   "hidden",
        "newobject",     "free",    "addwiretap",
        "removewiretap", "pulsate", "watchpoint_gotmessage"};
    symbol *what = atom_getsym(argv);
    if (known.count(what->name))
        x->component->linenotify(what, (object *)atom_getobj(argv + 1));
}

// The views inside their free method: their patcher's end must not free
// them a second time.
std::set<t_patcherview *> &freeing_views()
{
    // A static inside the function is created on first use, and patcherview_free and notify work
    // on the same set.
    static std::set<t_patcherview *> views;
    return views;
}

// Receives what the attached objects announce. The tests are independent, so one message can pass
// more than one; the end of the patcher comes last because it may free the view.
void *notify(t_patcherview *x, symbol *, symbol *msg, void *sender, void *data)
{
    // The target is only borrowed. Clearing it here keeps set_explorertarget and readers of the
    // attribute from meeting a dead object.
    if (msg == _sym_free && sender == x->explorertarget)
        x->explorertarget = nullptr;
    if ((msg == S("begintransaction") || msg == _sym_endtransaction) && x->frame)
        x->frame->restartStatusBarUpdate();
    // The patcher tells of its own end with no data (a box that goes comes
    // with the box).
    if (msg == _sym_free && sender == x->patcher && !data && !freeing_views().count(x)) {
        // The document goes: its boxes must not be reached any more.
        const bool closing = x->closing;
        // The earlier value was saved just above because this line overwrites it. A view that was
        // not closing stays alive as a shell without component or patcher; one that already was is
        // freed at the end of the block.
        x->closing = 1;
        // The component goes while the patcher pointer is still set, so its destructor runs before
        // the view lets go of the document.
        delete x->component;
        x->component = nullptr;
        jpatcher_unlinkview(x->patcher, &x->ob);
        object_detach_byptr(x, x->patcher);
        // The null tells patcherview_free that unlinking and detaching are already done; otherwise
        // it would repeat both on a patcher that has ended.
        x->patcher = nullptr;
        // A view that closed by freeing its patcher goes with it; nobody
        // else will free it, and it has nothing left to show.
        if (closing)
            object_free(&x->ob);
    }
    return nullptr;
}

t_jgraphics *get_jgraphics(t_patcherview *x) { return x->paintcontext; }

void *patchercomponent(t_patcherview *x, PatcherComponent **out)
{
    if (out)
        *out = x->component;
    return x->component;
}

// Looks for the outermost component that stands for the view: one the owner supplies, else the
// frame, else the patcher component itself.
void *getcomponent(t_patcherview *x, juce::Component **out)
{
    if (x->owner && zgetfn(x->owner, _sym_getcomponent)) {
        // Starts as null so that an owner which has the method but writes nothing falls through to
        // the view's own component.
        juce::Component *c = nullptr;
        object_method(x->owner, _sym_getcomponent, &c);
        if (c) {
            if (out)
                *out = c;
            return c;
        }
    }
    // The casts bring two different classes to their common base, without which the conditional
    // expression would have no single type.
    juce::Component *c = x->frame ? (juce::Component *)x->frame : (juce::Component *)x->component;
    if (out)
        *out = c;
    return c;
}

void *patchercontentcomponent(t_patcherview *x, juce::Component **out)
{
    juce::Component *c = x->component ? &x->component->getContentComponent() : nullptr;
    if (out)
        *out = c;
    return c;
}

// The lookup shared by the box messages below. Null covers both a view without a component and a
// box that this component does not know.
BoxComponent *box_component(t_patcherview *x, object *box)
{
    return x->component ? x->component->boxComponentFromBox(box) : nullptr;
}

void *boxcomponent(t_patcherview *x, object *box, juce::Component **out)
{
    BoxComponent *bc = box_component(x, box);
    if (out)
        *out = bc;
    return bc;
}

void *getboxlayer(t_patcherview *x, object *box, symbol *name)
{
    BoxComponent *bc = box_component(x, box);
    return bc ? bc->getLayer(name, true) : nullptr;
}

// Here -1 means that the view has no component for the box; otherwise the result is whatever the
// component answers for the layer.
long invalidateboxlayer(t_patcherview *x, object *box, symbol *name)
{
    BoxComponent *bc = box_component(x, box);
    return bc ? bc->invalidateLayer(name) : -1;
}

long invalidateallboxlayers(t_patcherview *x, object *box)
{
    BoxComponent *bc = box_component(x, box);
    if (!bc)
        return -1;
    bc->invalidateAllLayers();
    return 0;
}

long removeboxlayer(t_patcherview *x, object *box, symbol *name)
{
    BoxComponent *bc = box_component(x, box);
    return bc ? bc->removeLayer(name) : -1;
}

// The factor is set to 1.0 first and replaced only when the component sits in a native window, so
// a view that is not on screen gives 1.0.
void getdevicescalefactor(t_patcherview *x, double *out)
{
    if (!out)
        return;
    *out = 1.0;
    if (x->component)
        if (juce::ComponentPeer *peer = x->component->getPeer())
            *out = peer->getPlatformScaleFactor();
}

// The canvas addresses are required and read; each screen address may be null when a caller wants
// one coordinate only. Without a component nothing is written, so outputs should be initialised.
void canvastoscreen(t_patcherview *x, double *cx, double *cy, long *sx, long *sy)
{
    if (!x->component || !cx || !cy)
        return;
    // The component writes ints while the message's addresses are longs, so the values pass
    // through locals instead of a cast pointer.
    int ix = 0, iy = 0;
    x->component->canvasToScreen(*cx, *cy, ix, iy);
    if (sx)
        *sx = ix;
    if (sy)
        *sy = iy;
}

void screentocanvas(t_patcherview *x, long sx, long sy, double *cx, double *cy)
{
    if (!x->component || !cx || !cy)
        return;
    x->component->screenToCanvas((int)sx, (int)sy, *cx, *cy);
}

long setcontainedcomponent(t_patcherview *x, object *box, juce::Component *c)
{
    BoxComponent *bc = box_component(x, box);
    if (!bc)
        return -1;
    bc->setContainedComponent(c);
    return 0;
}

// The box's component in this view, written to the caller's address (null
// when the view does not show the box or the box gave it none) and answered.
void *getcontainedcomponent(t_patcherview *x, object *box, juce::Component **out)
{
    BoxComponent *bc = box_component(x, box);
    juce::Component *c = bc ? bc->getContainedComponent() : nullptr;
    if (out)
        *out = c;
    return c;
}

long forgetcontainedcomponent(t_patcherview *x, object *box)
{
    BoxComponent *bc = box_component(x, box);
    if (!bc)
        return -1;
    bc->forgetContainedComponent();
    return 0;
}

// Writes the window holding the view, null when none; the window is also
// returned for callers that read the answer that way.
void *getholder(t_patcherview *x, object **out)
{
    if (out)
        *out = x->window;
    return x->window;
}

// Sends the message, with this view as argument, to those boxes that have a method for it; the
// others are passed over.
void recreate(t_patcherview *x, symbol *which)
{
    // The next box is taken from the current one after its method has run, so that method must not
    // free its own box.
    for (object *b = jpatcher_get_firstobject(x->patcher); b; b = jbox_get_nextobject(b))
        if (zgetfn(b, which))
            object_method(b, which, x);
}

void recreate_vis(t_patcherview *x) { recreate(x, _sym_recreate_vis); }
void recreate_invis(t_patcherview *x) { recreate(x, _sym_recreate_invis); }

// "getimage" (canvas rect or null) and "getzoomedimage" (rect, zoom): a
// new picture the caller destroys.
t_jsurface *getimage(t_patcherview *x, t_rect *rect)
{
    return patcherview_render(&x->ob, rect, false, 1.0);
}

// A null zoom means 1.0, which makes the result the same as that of getimage.
t_jsurface *getzoomedimage(t_patcherview *x, t_rect *rect, double *zoom)
{
    return patcherview_render(&x->ob, rect, false, zoom ? *zoom : 1.0);
}

// The hook is tested as well as the program's mode, because it is a function pointer that may be
// unset.
void dragactive(t_patcherview *x, long on)
{
    if (x->component)
        x->component->getContentComponent().setDragActive(on != 0);
    // The run-only program has no browser panel to make room.
    if (on && !kiv_isrunonly() && g_view_tool_hooks.browserpanel_shrink)
        g_view_tool_hooks.browserpanel_shrink(&x->ob);
}

// Toggles: a view with locked at 1 passes false and becomes unlocked, one with 0 passes true.
void lock(t_patcherview *x) { patcherview_setlocked(&x->ob, !x->locked); }

// Stands behind several names in the table below, so that those messages are accepted and have no
// effect.
void nothing(t_patcherview *) {}

// The last column has to fit the function's signature. ATOM_GIMME functions take a symbol, a count
// and an atom array; ATOM_CANT functions take plain C arguments that nobody checks, so a sender
// must pass exactly the types declared above.
const class_methodentry kMethods[] = {
    {"patchernotify", as_method(patchernotify), ATOM_GIMME},
    {"boxnotify", as_method(boxnotify), ATOM_GIMME},
    {"linenotify", as_method(linenotify), ATOM_GIMME},
    {"notify", as_method(notify), ATOM_CANT},
    {"get_jgraphics", as_method(get_jgraphics), ATOM_CANT},
    {"patchercomponent", as_method(patchercomponent), ATOM_CANT},
    {"getcomponent", as_method(getcomponent), ATOM_CANT},
    {"patchercontentcomponent", as_method(patchercontentcomponent), ATOM_CANT},
    {"boxcomponent", as_method(boxcomponent), ATOM_CANT},
    {"getboxlayer", as_method(getboxlayer), ATOM_CANT},
    {"invalidateboxlayer", as_method(invalidateboxlayer), ATOM_CANT},
    {"invalidateallboxlayers", as_method(invalidateallboxlayers), ATOM_CANT},
    {"removeboxlayer", as_method(removeboxlayer), ATOM_CANT},
    {"getdevicescalefactor", as_method(getdevicescalefactor), ATOM_CANT},
    {"canvastoscreen", as_method(canvastoscreen), ATOM_CANT},
    {"screentocanvas", as_method(screentocanvas), ATOM_CANT},
    {"setcontainedcomponent", as_method(setcontainedcomponent), ATOM_CANT},
    {"getcontainedcomponent", as_method(getcontainedcomponent), ATOM_CANT},
    {"forgetcontainedcomponent", as_method(forgetcontainedcomponent), ATOM_CANT},
    {"getholder", as_method(getholder), ATOM_CANT},
    {"recreate_vis", as_method(recreate_vis), ATOM_CANT},
    {"recreate_invis", as_method(recreate_invis), ATOM_CANT},
    {"lock", as_method(lock), 0},
    {"getimage", as_method(getimage), ATOM_CANT},
    {"getzoomedimage", as_method(getzoomedimage), ATOM_CANT},
    {"dragactive", as_method(dragactive), ATOM_CANT},
    {"saveboxprototype", as_method(nothing), ATOM_CANT},
    {"listprototypes", as_method(nothing), ATOM_CANT},
    {"listboxprototype", as_method(nothing), ATOM_CANT},
    {"applyboxprototype", as_method(nothing), ATOM_CANT},
    {"listboxcontextitems", as_method(nothing), ATOM_CANT},
    {"boxcontextitems", as_method(nothing), ATOM_CANT},
    {"toolbarclick", as_method(nothing), ATOM_CANT},
    {"saveto", as_method(nothing), ATOM_CANT},
    {"atbclick", as_method(nothing), ATOM_CANT},
};

// ---- Life ----

char patcher_char(object *patcher, const char *name)
{
    return object_attr_getlong(patcher, S(name)) ? 1 : 0;
}

// The first argument must be the patcher. The second may be an owner object or a window class
// symbol, and after jwind a third may be an existing window. Unused atoms go to the window that is
// made.
void *patcherview_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_OBJ || !atom_getobj(argv))
        return nullptr;
    object *patcher = (object *)atom_getobj(argv);
    object *owner = nullptr;
    symbol *windowclass = _sym_jwind;
    object *givenwindow = nullptr;
    // Index of the first atom handed on to a new window: 1 for a patcher alone, 2 after an owner
    // or a class name, 3 after jwind and a given window.
    long rest = 1;
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_OBJ) {
        owner = (object *)atom_getobj(argv + 1);
        rest = 2;
    } else if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM) {
        windowclass = atom_getsym(argv + 1);
        rest = 2;
        // An object after any other class name is not taken as the window; rest stays 2, so it is
        // passed to the new window as an ordinary argument.
        if (windowclass == _sym_jwind && argc > 2 && atom_gettype(argv + 2) == ATOM_OBJ) {
            givenwindow = (object *)atom_getobj(argv + 2);
            rest = 3;
        }
    }
    auto *x = (t_patcherview *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // Each view registers under a name of its own, so two views of the same patcher do not compete
    // for one entry.
    object_register(_sym_nobox, symbol_unique(), x);
    // This attachment brings the patcher's end to notify. It is undone in notify or in
    // patcherview_free, whichever comes first.
    object_attach_byptr(x, patcher);
    // The run-only view hears what is told about it (the edit controller's
    // steps), so that its status bar can follow them.
    if (kiv_isrunonly())
        object_attach_byptr(x, x);
    object_obex_store(x, _sym_pound_P, patcher);
    x->patcher = patcher;
    x->owner = owner;
    // From here on the patcher's settings are copied as starting values. A later change in the
    // patcher reaches these fields only if patchernotify passes it on.
    x->locked = jpatcher_get_locked(patcher) ? 1 : 0;
    x->presentation = patcher_char(patcher, "presentation");
    x->enablehscroll = 1;
    x->enablevscroll = 1;
    // Both scroll bars start allowed, and the patcher is asked only if it has the attribute;
    // otherwise the default of 1 stands.
    if (object_attr_get(patcher, _sym_enablehscroll))
        x->enablehscroll = patcher_char(patcher, "enablehscroll");
    if (object_attr_get(patcher, _sym_enablevscroll))
        x->enablevscroll = patcher_char(patcher, "enablevscroll");
    x->listwindow = 1;
    x->grid = patcher_char(patcher, "gridonopen");
    x->gridsnap = patcher_char(patcher, "gridsnaponopen");
    x->snaptoobjects = patcher_char(patcher, "objectsnaponopen");
    x->toolbarvisible = patcher_char(patcher, "toolbarvisible");
    x->toolbarid = object_attr_getsym(patcher, _sym_toolbarid);
    // Made after the fields above are filled, since the component is handed the view and can read
    // them. The view owns it and deletes it.
    x->component = new PatcherComponent(patcher, &x->ob);
    x->component->getViewport().setScrollBarsPermitted(x->enablevscroll, x->enablehscroll);
    t_rect r = {0, 0, 640, 480};
    // Three sources in turn: the default rectangle, the patcher's current one, then 640 by 480. A
    // default rectangle of width 0 counts as missing, so an empty one never becomes the size of
    // the component.
    if (jpatcher_get_defrect(patcher, &r) != 0 || r.width <= 0 || r.height <= 0)
        jpatcher_get_rect(patcher, &r);
    if (r.width <= 0 || r.height <= 0)
        r = {0, 0, 640, 480};
    const bool help = object_attr_getlong(patcher, S("ishelpfile")) != 0;
    // A help file opens at 100, 100 whatever position it was saved with, but keeps its own width
    // and height.
    double shown[4] = {help ? 100 : r.x, help ? 100 : r.y, r.width, r.height};
    drawbounds_window_on_screen(shown);
    x->component->setBounds(roundHalfUp(shown[0]), roundHalfUp(shown[1]), roundHalfUp(shown[2]),
                            roundHalfUp(shown[3]));
    patcherview_window_newframe(x, windowclass, givenwindow);
    if (givenwindow) {
        // A window given from outside is only remembered. ownswindow is not set, so
        // patcherview_free leaves the window to whoever made it.
        x->window = givenwindow;
    } else if (windowclass && *windowclass->name) {
        // Reached only for a class name that is not empty; with an empty one the view is left
        // without a window. The new window gets the view as its first argument and the unused
        // atoms after it.
        std::vector<atom> args(1);
        atom_setobj(args.data(), x);
        for (long i = rest; i < argc; i++)
            args.push_back(argv[i]);
        x->window =
            (object *)object_new_typed(_sym_nobox, windowclass, (long)args.size(), args.data());
        // If the window could not be made, the view is still completed and returned, with no
        // window and nothing to free later.
        if (x->window)
            x->ownswindow = 1;
    }
    // Before this call the patcher does not list the view, so get_nextview would not find it.
    jpatcher_linkview(patcher, &x->ob);
    // Brackets the whole run of box announcements, so the component can tell this filling from
    // boxes added one at a time; it must be switched off again below.
    x->component->setPopulating(true);
    long count = 0;
    atom *boxes = nullptr;
    // Existing boxes go straight to the component by the route a new box takes. The view's own
    // boxnotify is bypassed, so no client hears boxnotify_newobject for them.
    if (jpatcher_getboxes(patcher, &count, &boxes) == 0)
        for (long i = 0; i < count; i++)
            x->component->boxnotify(_sym_newobject, (object *)atom_getobj(boxes + i));
    sysmem_freeptr(boxes);
    x->component->setPopulating(false);
    // Lines come after all the boxes, so that both ends of a line have been announced by the time
    // the component hears of it.
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        x->component->linenotify(_sym_newobject, l);
    // Bounds and visibility are settled once, after boxes and lines are in, and not for each of
    // them.
    x->component->doUpdateBounds();
    x->component->initBoundsAndVisibility();
    if (x->frame)
        x->frame->updateTabs();
    ++g_instances;
    publish_count();
    return x;
}

void patcherview_free(t_patcherview *x)
{
    // Entered first, because the steps below can bring the patcher's "free" back to notify while
    // the view is half dismantled; the entry makes notify ignore it.
    freeing_views().insert(x);
    x->closing = 1;
    // These three calls let the other parts of the view drop what they hold, while the component
    // and the frame still exist.
    patcherview_services_forget(&x->ob);
    patcherview_window_free(x);
    patcherview_find_free(&x->ob);
    delete x->component;
    // Cleared at once, so that a message arriving during the remaining steps finds no component
    // instead of a deleted one. If notify deleted it earlier, the delete above had null and did
    // nothing.
    x->component = nullptr;
    delete x->frame;
    x->frame = nullptr;
    // Null when notify has already handled the patcher's end, and then there is nothing left to
    // unlink.
    if (x->patcher) {
        jpatcher_unlinkview(x->patcher, &x->ob);
        object_detach_byptr(x, x->patcher);
    }
    // Only a window made by patcherview_new is freed, and only after the component and the frame
    // are gone.
    if (x->window && x->ownswindow)
        object_free(x->window);
    --g_instances;
    publish_count();
    // The entry must not stay behind: a later view could be allocated at the same address, and
    // notify would then ignore the end of its patcher.
    freeing_views().erase(x);
}

}  // namespace

t_patcherview *patcherview_cast(object *view)
{
    // Compares the exact class, so null, objects of other classes and calls made before the class
    // is registered all give null. Callers can pass an unknown object and test the result.
    return view && g_class && object_class(view) == g_class ? (t_patcherview *)view : nullptr;
}

// Null has two meanings here: the object is not a view, or it is a view whose component has been
// deleted.
PatcherComponent *patcherview_getcomponent(object *view)
{
    t_patcherview *x = patcherview_cast(view);
    return x ? x->component : nullptr;
}

// The one place that changes the lock of an existing view. Asking for the state it already has
// returns early, so clients are told of real changes only.
void patcherview_setlocked(object *view, bool locked)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || (x->locked != 0) == locked)
        return;
    // Set before editing ends and the selection is cleared, so that code run by those calls
    // already finds the view locked.
    x->locked = locked ? 1 : 0;
    // A locked view selects nothing, and no box stays open for typing.
    if (x->component && locked) {
        x->component->endEditBox();
        x->component->setSelectedBoxes({});
        x->component->setSelectedLines({});
    }
    if (x->component)
        x->component->updateVisibilityOfContent(false, true);
    // Needed because the field was written directly: without the touch, clients of the attribute
    // would not learn of the change. It happens even when there is no component.
    object_attr_touch(view, _sym_locked);
}

void patcherview_initclass()
{
    // Makes repeated calls harmless, which patcherview_newheadless relies on, since it calls this
    // every time.
    if (g_class)
        return;
    // Comes before the other class set-ups, which belong to code that works with JUCE components.
    patcherview_initjuce();
    // Services and the magnifier (patcherview_services.cpp), the popups' and
    // the frame's classes.
    if (g_patcherview_popup_hooks.initclasses)
        g_patcherview_popup_hooks.initclasses();
    boxlayer_initclass();
    jglbox_initclass();
    closebutton_initclass();
    if (g_patcherview_frame_hooks.initclasses)
        g_patcherview_frame_hooks.initclasses();
    kivclass *c = class_new("patcherview", as_method(patcherview_new), as_method(patcherview_free),
                            sizeof(t_patcherview), nullptr, ATOM_GIMME, 0);
    // Tells the class where in the struct the object's extra storage lives; the object_obex_store
    // call in patcherview_new depends on it.
    class_obexoffset_set(c, offsetof(t_patcherview, obex));
    for (const ComputedAttr &a : kComputedAttrs) {
        // A size of 1 gives a plain attribute and any other an array: "rect" has 4 elements, while
        // "selectedboxes" with 0 gets an upper limit of 4096.
        t_attr *attr =
            a.size == 1 ? attribute_new(a.name, S(a.type), 0, a.get, a.set)
                        : (t_attr *)attr_offset_array_new(a.name, S(a.type), a.size ? a.size : 4096,
                                                          0, a.get, a.set, 0, 0);
        if (attr)
            class_addattr(c, (object *)attr);
    }
    for (const FieldAttr &a : kFieldAttrs) {
        // Null leaves the default behaviour of storing into the field. A matching row in
        // kFieldSetters then replaces whatever was chosen here.
        method set = a.readonly ? kReadOnly : nullptr;
        for (const FieldSetter &s : kFieldSetters)
            if (std::strcmp(s.name, a.name) == 0)
                set = s.set;
        // The getter is null because the value is read straight from the field at the offset.
        t_attr *attr = a.size == 1
                           ? attr_offset_new(a.name, S(a.type), 0, nullptr, set, (long)a.offset)
                           : attr_offset_array_new(a.name, S(a.type), a.size, 0, nullptr, set, 0,
                                                   (long)a.offset);
        if (attr)
            class_addattr(c, (object *)attr);
    }
    class_addmethods(c, kMethods);
    patcherview_services_addmethods(c);
    patcherview_window_addmethods(c);
    patcherview_find_addmethods(c);
    patcherview_commands_addmethods(c);
    patcherview_menus_addmethods(c);
    patcherview_tinge_addmethods(c);
    patcherview_boxevents_addmethods(c);
    patcherview_scroll_addmethods(c);
    if (kiv_isrunonly() && g_patcherview_runonly_hooks.addcommands)
        g_patcherview_runonly_hooks.addcommands(c);
    class_register(_sym_nobox, c);
    // Published only after registration, so patcherview_cast accepts nothing earlier. It must also
    // precede the call below, which returns at once while g_class is null.
    g_class = c;
    if (kiv_isrunonly())
        patcherview_runonly_addattrs();
    if (kiv_isrunonly() && g_patcherview_runonly_hooks.definepreferences)
        g_patcherview_runonly_hooks.definepreferences();
}

void patcherview_runonly_addattrs()
{
    // The presence of "bookmarksbarvisible" shows that both attributes were added before, so a
    // second call changes nothing.
    if (!g_class || class_attr_get(g_class, S("bookmarksbarvisible")))
        return;
    // Goes through accessors to the patcher's attribute and so needs no offset, unlike the
    // bookmarks bar below, which is a field of the view.
    if (t_attr *a = attribute_new("statusbarvisible", _sym_long, 0, as_method(get_statusbarvisible),
                                  as_method(set_statusbarvisible)))
        class_addattr(g_class, (object *)a);
    if (t_attr *a = attr_offset_new("bookmarksbarvisible", _sym_char, 0, nullptr, nullptr,
                                    (long)offsetof(t_patcherview, bookmarksbarvisible)))
        class_addattr(g_class, (object *)a);
}

// Prepares the class itself, so it can be called before any other view exists.
object *patcherview_newheadless(object *patcher)
{
    patcherview_initclass();
    atom a[2];
    atom_setobj(a, patcher);
    // A symbol in second place is read by patcherview_new as the window class, so this view has
    // neither an owner nor a given window.
    atom_setsym(a + 1, _sym_nothing);
    return (object *)object_new_typed(_sym_nobox, _sym_patcherview, 2, a);
}

KIV_BEGIN_C

KIV_EXPORT long patcherview_set_jgraphics(object *view, t_jgraphics *g)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x)
        return -1;
    // The context is borrowed and never freed here. A caller that destroys it must store another
    // value or null first, because get_jgraphics hands out whatever is stored.
    x->paintcontext = g;
    return 0;
}

// Takes screen coordinates, finds the component under them and climbs to the patcher component
// around it.
KIV_EXPORT object *patcherview_findpatcherview(long x, long y)
{
    // Without a message manager JUCE is not running, and asking the desktop would start creating
    // its objects; there can be no view on screen then.
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return nullptr;
    juce::Component *c =
        juce::Desktop::getInstance().findComponentAt(juce::Point<int>((int)x, (int)y));
    // Climbs from the innermost component outwards and stops at the first patcher component, so
    // for a patcher shown inside another the inner view is answered.
    for (; c; c = c->getParentComponent())
        if (auto *p = dynamic_cast<PatcherComponent *>(c))
            return p->getView();
    return nullptr;
}

KIV_END_C
