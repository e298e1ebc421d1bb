// The "photogrid" box (see photogrid.h): its attributes, its controller,
// the loader that reads the controller's results one per turn, and the
// grids of its views.

#include "jpatcherlib/browser/photogrid.h"

#include "jpatcherlib/browser/PhotoGridComponent.h"
#include "jpatcherlib/browser/PhotoItemComponent.h"
#include "jpatcherlib/browser/browserboxes.h"
#include "jpatcherlib/browser/resultsprotocol.h"
#include "jpatcherlib/styles/paletteboxes.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/defer.h"
#include "kiv/jdrag.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/path.h"
#include "kiv/fileops.h"
#include "kiv/registry.h"
#include "kiv/commonsyms.h"

#include <cstdio>

namespace {

// Keeps one list of loaded items and passes each addition on to the grids of the open views. A
// refresh empties both, asks the controller for a count and sets the loader's queue element; the
// loader fetches one result per run, sets itself again until the count is reached, then notifies
// the box's clients. Files dropped or named by message join at the same last step, add_entry.
// Mouse, text, drag and menu requests go straight to the controller and do nothing when there is
// none. The controller and the watched view are attached to, so the notice that either is freed
// clears its pointer here.
kivclass *g_class = nullptr;

// Null while no view is open, so callers test the result before they use it.
PhotoGridComponent *newest(t_photogrid *x)
{
    return resultsprotocol::newestOf(x->newest, x->components);
}

template <class Function> void each_grid(t_photogrid *x, Function f)
{
    x->components->forEach([&](PhotoGridComponent &c) { f(c.getContent()); });
}

// The full path of a file known by folder and bare name; empty when the
// folder is unknown.
juce::String full_path(short path, const char *name)
{
    char full[KIV_PATH_MAX] = "";
    if (path_toabsolutesystempath(path, name, full) != 0)
        return {};
    return juce::String::fromUTF8(full);
}

// A grid made later is filled from the entries alone, so an item given to the grids but not stored
// here would be missing from it.
void add_entry(t_photogrid *x, const PhotoEntry &e)
{
    x->entries->push_back(e);
    each_grid(x, [&](PhotoGridContentComponent &g) { g.addItem(e); });
}

// One result a turn, so a long list fills the grid without holding the
// main thread.
void photogrid_load(t_photogrid *x)
{
    // Also stops a run that was already queued when the controller was freed, since
    // photogrid_notify clears both the pointer and the counts.
    if (!x->controller || x->next >= x->count)
        return;
    t_dictionary *result =
        (t_dictionary *)object_method(x->controller, S("getnthresult"), (void *)(intptr_t)x->next);
    // Moves on before the result is checked, so a missing or malformed result is skipped and
    // cannot hold the loader at the same index.
    x->next++;
    symbol *filename = nullptr, *folder = nullptr;
    t_dictionary *metadata = nullptr;
    if (result && dictionary_getsym(result, _sym_filename, &filename) == 0 &&
        dictionary_getdictionary(result, _sym_metadata, (object **)&metadata) == 0 && metadata &&
        dictionary_getsym(metadata, _sym_path, &folder) == 0 && filename && folder) {
        // Folder and file name, each shorter than KIV_PATH_MAX, just fit: twice KIV_PATH_MAX - 1
        // characters, the slash and the final zero make KIV_PATH_MAX * 2. Longer text is cut by
        // snprintf.
        char joined[KIV_PATH_MAX * 2];
        snprintf(joined, sizeof joined, "%s/%s", folder->name, filename->name);
        char name[KIV_PATH_MAX] = "";
        short path = 0;
        if (path_frompathname(joined, &path, name) == 0 && name[0])
            add_entry(x, {juce::String::fromUTF8(name), path, full_path(path, name)});
    }
    // With a count of 3, the runs for indices 0 and 1 queue another; the run for index 2 leaves
    // next at 3 and sends the notice instead.
    if (x->next < x->count)
        qelem_set(x->loader);
    else
        object_notify(x, S("results_refreshed"), nullptr);
}

// May be called while a load is under way: the lists are emptied and next returns to 0, so the
// loader starts again from the first result. Without a controller it leaves dropped files in
// place.
void photogrid_refresh(t_photogrid *x)
{
    if (!x->controller)
        return;
    x->entries->clear();
    each_grid(x, [](PhotoGridContentComponent &g) { g.clear(); });
    x->components->forEach([](PhotoGridComponent &c) { c.setViewPosition(0, 0); });
    // Starts at 0 so that a controller that does not answer gives an empty grid; a negative answer
    // is treated as 0 as well.
    long count = 0;
    object_method(x->controller, S("results_count"), &count);
    x->count = count > 0 ? count : 0;
    x->next = 0;
    qelem_set(x->loader);
    // The old items are gone, so the controller gets -1, an index below the first row, in place of
    // a selection that no longer holds.
    object_method(x->controller, S("results_itemselected"), (void *)(intptr_t)-1);
}

void photogrid_additem(t_photogrid *x, symbol *s)
{
    if (!s || !s->name[0])
        return;
    // Works on a copy because the lookup takes a writable buffer and a symbol's text is shared by
    // its other users.
    char name[KIV_PATH_MAX] = "";
    snprintf(name, sizeof name, "%s", s->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return;
    add_entry(x, {juce::String::fromUTF8(name), path, full_path(path, name)});
}

// Drops are taken only by a plain grid. The test is made at each call, so a grid whose controller
// has been freed accepts them from then on.
long photogrid_acceptsdrag(t_photogrid *x, object *, object *) { return x->controller == nullptr; }

void photogrid_dragdrop(t_photogrid *x, t_jdrag *drag)
{
    const char *text = drag ? jdrag_getitemstring(drag, 0, 0, 0) : nullptr;
    if (text)
        photogrid_additem(x, gensym(text));
}

// Replays the entries into the new grid. If 10 of 40 results are loaded when a view opens, it gets
// those 10 here and the other 30 through add_entry, because its component is already registered.
void photogrid_newpatcherview(t_photogrid *x, object *view)
{
    if (!view)
        return;
    auto *c = x->components->replace(view, new PhotoGridComponent(x));
    *x->newest = c;
    for (const PhotoEntry &e : *x->entries)
        c->getContent().addItem(e);
    c->setVisible(true);
    object_method(view, _sym_setcontainedcomponent, &x->box.b_ob, (juce::Component *)c);
}

// Follows one view at a time: when a second view shows the box, the first is detached before its
// pointer is overwritten, so no attachment is left without an owner.
void photogrid_vis(t_photogrid *x, object *view)
{
    if (!view || view == x->view)
        return;
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = view;
    object_attach_byptr_register(x, view, _sym_nobox);
}

// A view that is not the one followed is ignored; otherwise hiding an older view would drop the
// attachment to the current one.
void photogrid_invis(t_photogrid *x, object *view)
{
    if (!x->view || view != x->view)
        return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void photogrid_viewnothing(t_photogrid *, object *) {}

long photogrid_notify(t_photogrid *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == _sym_free) {
        if (sender && sender == x->controller) {
            x->controller = nullptr;
            // Ends a load in progress. Entries already loaded stay in the list and in the grids.
            x->count = x->next = 0;
        }
        if (sender && sender == x->view)
            x->view = nullptr;
    }
    // The base box sees every message, including those handled above.
    return jbox_notify(&x->box, s, msg, sender, data);
}

// Leaves *item untouched without a controller, so the caller has to set it to null beforehand.
void photogrid_getdrag(t_photogrid *x, long index, object **item)
{
    if (x->controller)
        object_method(x->controller, S("results_getdrag"), (void *)(intptr_t)index, item);
}

// Repaints the previews in the grids of all open views; nothing is loaded again.
void photogrid_refreshpreview(t_photogrid *x)
{
    each_grid(x, [](PhotoGridContentComponent &g) {
        for (int i = 0; i < g.getNumItems(); i++)
            g.getItem(i)->repaintPreview();
    });
}

void photogrid_getcontextmenu(t_photogrid *x, long index, long *count, symbol ***items)
{
    if (x->controller)
        object_method(x->controller, S("results_getcontextmenu"), (void *)(intptr_t)index, count,
                      items);
}

void photogrid_contextmenu(t_photogrid *x, long index, long choice)
{
    if (x->controller)
        object_method(x->controller, S("results_contextmenu"), (void *)(intptr_t)index,
                      (void *)(intptr_t)choice);
}

// The selection lives in the grid, not in the box, so with no open view the attribute reads as an
// empty list.
long photogrid_selected_get(t_photogrid *x, void *, long *count, atom **atoms)
{
    return resultsprotocol::rowsToAtoms(
        newest(x) ? newest(x)->getContent().getSelection() : juce::SparseSet<int>(), count, atoms);
}

long photogrid_selected_set(t_photogrid *x, void *, long count, atom *atoms)
{
    if (PhotoGridComponent *c = newest(x)) {
        const juce::SparseSet<int> rows = resultsprotocol::rowsFromAtoms(count, atoms);
        c->getContent().setSelection(rows);
    }
    return 0;
}

void *photogrid_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_photogrid *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, JBOX_DRAWFIRSTIN | JBOX_NODRAWBOX | JBOX_GROWBOTH, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->components = new ViewComponents<PhotoGridComponent>;
    x->newest = new juce::Component::SafePointer<PhotoGridComponent>;
    x->entries = new std::vector<PhotoEntry>;
    // Defaults come before attr_dictionary_process, so values in the dictionary replace them.
    x->kind = _sym_nothing;
    x->controllername = _sym_nothing;
    x->itemsize = 80;
    x->centeringmode = 1;
    x->multiselect = 1;
    attr_dictionary_process(x, d);
    // The controller is looked up this once, after the dictionary has supplied its name. It must
    // already be bound to that symbol; changing the attribute later only stores the new name.
    if (x->controllername && x->controllername->thing) {
        x->controller = x->controllername->thing;
        object_attach_byptr_register(x, x->controller, _sym_nobox);
    }
    x->loader = qelem_new(x, as_method(photogrid_load));
    jbox_ready(&x->box);
    return x;
}

void photogrid_free(t_photogrid *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->controller)
        object_detach_byptr(x, x->controller);
    x->view = x->controller = nullptr;
    // The loader goes before the lists it fills, so it cannot run on deleted ones.
    if (x->loader)
        qelem_free(x->loader);
    x->loader = nullptr;
    jbox_free(&x->box);
    delete x->components;
    delete x->newest;
    delete x->entries;
    x->components = nullptr;
    x->newest = nullptr;
    x->entries = nullptr;
}

}  // namespace

// Acts on the press and ignores the release. A click count of 1 sends "results_itemselected"; 2 or
// more sends "results_itemdblclick".
void photogrid_mouse(t_photogrid *x, long index, long clicks, long down)
{
    if (!x->controller || !down)
        return;
    object_method(x->controller, S(clicks >= 2 ? "results_itemdblclick" : "results_itemselected"),
                  (void *)(intptr_t)index);
}

void photogrid_mousetrack(t_photogrid *x, long index)
{
    if (x->controller)
        object_method(x->controller, S("results_displayinfo"), (void *)(intptr_t)index);
}

// The two null arguments are answers the grid does not ask for. Without a controller nothing is
// written, so the caller initialises text, info and mustfree.
void photogrid_gettext(t_photogrid *x, long index, char **text, char **info, char *mustfree)
{
    if (x->controller)
        object_method(x->controller, S("results_getitem"), (void *)(intptr_t)index, nullptr, text,
                      nullptr, info, mustfree);
}

void photogrid_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("photogrid", as_method(photogrid_new), as_method(photogrid_free),
                            sizeof(t_photogrid), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // The casts hide the signatures from the compiler, so a handler's parameters must be kept in
    // step with its entry here and with the code that sends the message.
    const class_methodentry messages[] = {
        {"notify", as_method(photogrid_notify), ATOM_CANT},
        {"patcherview_vis", as_method(photogrid_vis), ATOM_CANT},
        {"patcherview_invis", as_method(photogrid_invis), ATOM_CANT},
        {"newpatcherview", as_method(photogrid_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(photogrid_viewnothing), ATOM_CANT},
        {"additem", as_method(photogrid_additem), ATOM_SYM},
        {"acceptsdrag", as_method(photogrid_acceptsdrag), ATOM_CANT},
        {"dragdrop", as_method(photogrid_dragdrop), ATOM_CANT},
        {"refresh", as_method(photogrid_refresh), ATOM_NONE},
        {"mouse", as_method(photogrid_mouse), ATOM_CANT},
        {"mousetrack", as_method(photogrid_mousetrack), ATOM_CANT},
        {"getdrag", as_method(photogrid_getdrag), ATOM_CANT},
        {"gettext", as_method(photogrid_gettext), ATOM_CANT},
        {"refreshpreview", as_method(photogrid_refreshpreview), ATOM_CANT},
        {"getcontextmenu", as_method(photogrid_getcontextmenu), ATOM_CANT},
        {"contextmenu", as_method(photogrid_contextmenu), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    using paletteboxes::add_attr;
    paletteboxes::add_colour(c, "bgcolor", (long)offsetof(t_photogrid, bgcolor));
    paletteboxes::add_colour(c, "imagebgcolor", (long)offsetof(t_photogrid, imagebgcolor));
    add_attr(c, attr_offset_new("controllername", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_photogrid, controllername)));
    add_attr(c, attr_offset_new("imagesupplier", _sym_object, 0, nullptr, nullptr,
                                (long)offsetof(t_photogrid, imagesupplier)));
    add_attr(c, attr_offset_new("kind", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_photogrid, kind)));
    add_attr(c, attr_offset_new("itemsize", _sym_long, 0, nullptr, nullptr,
                                (long)offsetof(t_photogrid, itemsize)));
    // These fields are written as single chars at their offsets, so a flag added here must be
    // declared char in t_photogrid.
    const struct {
        const char *name;
        size_t offset;
    } flags[] = {{"centeringmode", offsetof(t_photogrid, centeringmode)},
                 {"scalingmode", offsetof(t_photogrid, scalingmode)},
                 {"playpreview", offsetof(t_photogrid, playpreview)},
                 {"readpending", offsetof(t_photogrid, readpending)},
                 {"multiselect", offsetof(t_photogrid, multiselect)}};
    for (const auto &f : flags)
        add_attr(c, attr_offset_new(f.name, _sym_char, 0, nullptr, nullptr, (long)f.offset));
    add_attr(c, attribute_new("selected", _sym_long, 0, as_method(photogrid_selected_get),
                              as_method(photogrid_selected_set)));
    class_register(_sym_box, c);
    // Set last: a failed class_new leaves it null and a later call can try again, while a repeated
    // call after success returns at the top.
    g_class = c;
}
