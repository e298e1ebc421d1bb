// A patcher's window messages: finding a view by what it shows, closing
// every view, the "window" family (answered from the stored rectangle while
// no window shows, forwarded to the window once one does), showing the
// patcher through its owner's or its box's editor, selecting a box for
// text editing, its items of the view's context menu, drops offered from
// outside a drag, and the project and mixer owner it may have. What
// arrives while the patcher has no window is kept, as the message and its
// atoms, and sent to the patcher again when it is shown. Main thread only.

#include "jpatcherlib/document/freewatch.h"
#include "kiv/commonsyms.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defaults.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/docloader.h"
#include "kiv/fileops.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jpatcher_views.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/templates.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Held {
    symbol *selector;
    std::vector<atom> atoms;
};

// The messages held per patcher, dropped when it goes.
std::map<object *, std::vector<Held>> g_held;

void patcher_gone(object *patcher) { g_held.erase(patcher); }

void hold(object *patcher, symbol *selector, long argc, atom *argv)
{
    auto found = g_held.find(patcher);
    if (found == g_held.end()) {
        freewatch_add(patcher, patcher_gone);
        found = g_held.emplace(patcher, std::vector<Held>()).first;
    }
    found->second.push_back({selector, std::vector<atom>(argv, argv + (argc > 0 ? argc : 0))});
}

object *first_view(object *patcher) { return jpatcher_getfirstview(patcher); }

void send_view(object *view, symbol *s, long argc, atom *argv)
{
    if (view && zgetfn(view, s))
        object_method_typed(view, s, argc, argv, nullptr);
}

void msg_wclose(jpatcher_record *p)
{
    // Views leave the list while they close.
    std::vector<object *> views;
    for (long i = 0; object *v = jpatcher_getnthview(&p->ob, i); i++)
        views.push_back(v);
    for (object *v : views)
        send_view(v, _sym_wclose, 0, nullptr);
    if (g_jpatcher_hooks.patcherwindow_close)
        g_jpatcher_hooks.patcherwindow_close(&p->ob);
}

void answer_size(jpatcher_record *p)
{
    void *out = S("g_thispatcher_out")->thing;
    if (!out)
        return;
    const long x = (long)p->rect.x, y = (long)p->rect.y, w = (long)p->rect.width,
               h = (long)p->rect.height;
    atom a[5];
    atom_setsym(a, _sym_size);
    atom_setlong(a + 1, x);
    atom_setlong(a + 2, y);
    atom_setlong(a + 3, x + w);
    atom_setlong(a + 4, y + h);
    outlet_anything(*(outlet **)out, _sym_window, 5, a);
}

void msg_window(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    symbol *word = atom_getsym(argv);
    // The old text form's own settings: kept by the patcher, not its window.
    if (word == _sym_linecount) {
        if (argc >= 2)
            jpatcher_setlinecount(&p->ob, (long)atom_getlong(argv + 1));
        return;
    }
    if (word == _sym_setfont) {
        jpatcher_setoldfont(&p->ob, argc - 1, argv + 1);
        return;
    }
    if (object *view = first_view(&p->ob)) {
        std::vector<atom> args(argc + 1);
        atom_setobj(&args[0], p);
        std::copy(argv, argv + argc, args.begin() + 1);
        send_view(view, _sym_window, (long)args.size(), args.data());
        return;
    }
    if (object *wind = g_jpatcher_hooks.patcherwindow_getwind
                           ? g_jpatcher_hooks.patcherwindow_getwind(&p->ob)
                           : nullptr) {
        object_method_typed(wind, _sym_window, argc, argv, nullptr);
        return;
    }
    if (word == _sym_getsize) {
        answer_size(p);
        return;
    }
    if (p->oldformat)
        for (long i = 1; i < argc; i++)
            if (atom_gettype(argv + i) == ATOM_SYM && atom_getsym(argv + i) == _sym_nogrow)
                p->statusbarvisible = p->toolbarvisible = 0;
    hold(&p->ob, s, argc, argv);
}

void msg_selectbox(jpatcher_record *p, symbol *s, long argc, atom *argv)
{
    if (argc < 1)
        return;
    object *box = nullptr;
    if (atom_gettype(argv) == ATOM_OBJ && jbox_isbox((object *)atom_getobj(argv)))
        box = (object *)atom_getobj(argv);
    else if (atom_gettype(argv) == ATOM_SYM)
        box = jpatcher_getboxfromid(&p->ob, atom_getsym(argv));
    if (!box)
        return;
    if (object *view = first_view(&p->ob)) {
        atom a[2];
        atom_setobj(a, box);
        send_view(view, _sym_begineditbox, 1, a);
        atom_setlong(a, 0);
        atom_setlong(a + 1, -1);
        send_view(view, _sym_seteditboxhighlightedregion, 2, a);
        return;
    }
    // Kept by the box's id, which still names it when the patcher shows.
    atom id;
    atom_setsym(&id, jbox_get_id(box));
    hold(&p->ob, s, 1, &id);
}

void msg_vis(jpatcher_record *p) { object_method(&p->ob, _sym_vis); }

// A patcher without a view gets one from "vis" (the window that shows it),
// so the owner goes to that view once it exists.
void msg_ownervis(jpatcher_record *p, object *owner)
{
    object *view = first_view(&p->ob);
    if (view)
        object_attr_setobj(view, _sym_owner, owner);
    msg_vis(p);
    if (!view && (view = first_view(&p->ob)))
        object_attr_setobj(view, _sym_owner, owner);
}

void msg_editobject(jpatcher_record *p)
{
    object *box = jpatcher_get_box(&p->ob);
    if (box && zgetfn(box, S("editobject"))) {
        object_method(box, S("editobject"));
        return;
    }
    msg_vis(p);
}

// The folder of the top-level patcher's file, with a separator at the end,
// as a message of that selector out of the patcher-control object's second
// reply outlet.
void msg_path(jpatcher_record *p)
{
    void *out = S("g_thispatcher_out2")->thing;
    jpatcher_record *top = jpatcher_cast(jpatcher_get_toppatcher(&p->ob));
    if (!out || !p->filename || !*p->filename->name || !top || !top->filename ||
        !*top->filename->name)
        return;
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(top->path, top->filename->name, full) != 0)
        return;
    std::string folder = full;
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    outlet_anything(*(outlet **)out, gensym(folder.c_str()), 0, nullptr);
}

// An abstraction's own file opens as a document of its own.
long msg_openoriginal(jpatcher_record *p)
{
    symbol *file =
        p->filename && *p->filename->name ? p->filename : jpatcher_getloadfilename(&p->ob);
    if (!file || !*file->name)
        return -1;
    if (object *doc = fileload(file->name, p->path))
        object_method(doc, _sym_vis);
    return 0;
}

// The box that shows the patcher in place: its box, when one of the
// patcher's views is that box's and is visible.
object *inplace_box(jpatcher_record *p)
{
    object *box = jpatcher_get_box(&p->ob);
    if (!box)
        return nullptr;
    for (long i = 0; object *v = jpatcher_getnthview(&p->ob, i); i++)
        if (object_attr_getobj(v, _sym_owner) == box && object_attr_getlong(v, _sym_visible))
            return box;
    return nullptr;
}

bool unedited_abstraction(jpatcher_record *p)
{
    jpatcher_extra *extra = jpatcher_extra_get(p);
    return jpatcher_get_box(&p->ob) && extra->abstraction && !extra->editedabstraction;
}

std::string bare_name(jpatcher_record *p)
{
    std::string name = p->name ? p->name->name : "";
    name.erase(std::remove(name.begin(), name.end(), '['), name.end());
    name.erase(std::remove(name.begin(), name.end(), ']'), name.end());
    return name;
}

// A new view of the patcher in a window of its own.
void new_view(jpatcher_record *p)
{
    // Without a display there is no window to show it in.
    if (!g_jpatcher_hooks.windows_canshow || !g_jpatcher_hooks.windows_canshow())
        return;
    if (g_jpatcher_hooks.windows_init)
        g_jpatcher_hooks.windows_init();
    atom a;
    atom_setobj(&a, p);
    if (object *view = (object *)object_new_typed(_sym_nobox, _sym_patcherview, 1, &a))
        object_method(view, _sym_vis);
}

// A new untitled patcher holding a copy of this patcher's boxes and cords,
// pasted as one step of its edit history.
void new_patcher_with_contents(jpatcher_record *p)
{
    object *copy = jpatcher_newdefault();
    t_dictionary *d = copy ? dictionary_new() : nullptr;
    if (!d)
        return;
    if (jpatcher_appendtodictionary(&p->ob, d) == 0) {
        object *controller =
            g_jpatcher_hooks.get_controller ? g_jpatcher_hooks.get_controller(copy) : nullptr;
        if (controller && g_jpatcher_hooks.controller_pastefromdictionary)
            g_jpatcher_hooks.controller_pastefromdictionary(controller, d, 0);
        else
            jpatcher_pastefromdictionary(copy, d);
    }
    object_free(d);
}

char **item_list(const std::vector<std::string> &items)
{
    char **list = (char **)sysmem_newptrclear((t_ptr_size)(sizeof(char *) * items.size()));
    if (!list)
        return nullptr;
    for (size_t i = 0; i < items.size(); i++) {
        list[i] = (char *)sysmem_newptr((t_ptr_size)items[i].size() + 1);
        if (!list[i]) {
            for (size_t j = 0; j < i; j++)
                sysmem_freeptr(list[j]);
            sysmem_freeptr(list);
            return nullptr;
        }
        std::memcpy(list[i], items[i].c_str(), items[i].size() + 1);
    }
    return list;
}

// Asked for items (count 0): an abstraction offers to open its file; a
// patcher shown in place in its box offers a new patcher with its
// contents and a new view of it. Asked to act (the chosen item's number,
// from 1): it does.
void msg_contextmenu(jpatcher_record *p, long *count, char ***texts)
{
    if (!count)
        return;
    const bool abstraction = unedited_abstraction(p);
    const bool inplace = !abstraction && inplace_box(p);
    if (*count != 0) {
        if (abstraction && *count == 1)
            msg_openoriginal(p);
        else if (inplace && *count == 1)
            new_patcher_with_contents(p);
        else if (inplace && *count == 2)
            new_view(p);
        return;
    }
    if ((!abstraction && !inplace) || !texts)
        return;
    std::vector<std::string> items;
    const std::string name = bare_name(p);
    if (abstraction) {
        items.push_back("Open Original \"" + name + "\"");
    } else {
        for (const char *form : {"New Patcher With Contents of %s", "New View of %s"}) {
            char item[1024];
            std::snprintf(item, sizeof item, str_tr(form), name.c_str());
            items.push_back(item);
        }
    }
    if (char **list = item_list(items)) {
        *texts = list;
        *count = (long)items.size();
    }
}

// A drop from outside a drag gesture (a menu, say): what the patcher would
// take lands at the middle of the view.
void msg_insertdrag(jpatcher_record *p, t_jdrag *drag, object *view)
{
    if (!drag || !view || patcherview_get_locked(view))
        return;
    // What an earlier target offered is no action of this patcher's.
    jdrag_clearactions(drag);
    jpatcher_acceptsdrag(&p->ob, drag, view);
    t_rect r = {0, 0, 0, 0};
    object_method(view, _sym_getvisiblecanvasrect, &r);
    object_method(&p->ob, _sym_dragdrop, drag, view, nullptr, (void *)(long)(r.x + r.width / 2),
                  (void *)(long)(r.y + r.height / 2));
}

// Whether a locked patcher would take the drag unlocked: asked with the
// patcher unlocked for the moment and its drop inquiry on, so that nothing
// is offered now. A patcher that may not be edited, an abstraction, one
// shown in its box, or one already unlocked answers 0.
long msg_couldacceptdrag(jpatcher_record *p, t_jdrag *drag)
{
    jpatcher_extra *extra = jpatcher_extra_get(p);
    if (!drag || !extra || extra->noedit || extra->abstraction || inplace_box(p) || !p->locked)
        return 0;
    p->locked = 0;
    jpatcher_setdropinquiry(&p->ob, 1);
    const long answer = jpatcher_acceptsdrag(&p->ob, drag, nullptr);
    jpatcher_setdropinquiry(&p->ob, 0);
    p->locked = 1;
    return answer ? 1 : 0;
}

// Projects a patcher owns, freed with it.
std::map<object *, object *> g_ownprojects;

void project_gone_with(object *patcher)
{
    auto found = g_ownprojects.find(patcher);
    if (found == g_ownprojects.end())
        return;
    object *project = found->second;
    g_ownprojects.erase(found);
    object_free(project);
}

// The project becomes the patcher's own and goes with it.
void msg_embedproject(jpatcher_record *p, object *project)
{
    if (!project)
        return;
    object_attr_setobj(&p->ob, S("project"), project);
    if (g_ownprojects.emplace(&p->ob, project).second)
        freewatch_add(&p->ob, project_gone_with);
    object *vol = nullptr;
    if (object_obex_lookup(&p->ob, S("###pluginvol###"), &vol) == 0 && vol)
        object_attr_setobj(project, S("pluginvol"), vol);
}

// The audio mixer engine, when the audio extension is loaded, gets an owner
// object for the top-level patcher, made once and later (the patcher may
// still be loading).
void make_mixer_owner(jpatcher_record *p)
{
    object *top = jpatcher_get_toppatcher(&p->ob);
    object *engine = S("##mixerengineinstance##")->thing;
    object *existing = nullptr;
    if (!top || !engine ||
        (object_obex_lookup(top, S("##mixerpatcherowner##"), &existing) == 0 && existing))
        return;
    atom a[2];
    atom_setobj(a, engine);
    atom_setobj(a + 1, top);
    object_new_typed(_sym_nobox, S("mixerpatcherowner"), 2, a);
}

std::map<object *, t_qelem *> g_mixerqueue;

void mixerqueue_gone(object *patcher)
{
    auto found = g_mixerqueue.find(patcher);
    if (found == g_mixerqueue.end())
        return;
    qelem_free(found->second);
    g_mixerqueue.erase(found);
}

void msg_makemixerpatcherowner(jpatcher_record *p)
{
    auto found = g_mixerqueue.find(&p->ob);
    if (found == g_mixerqueue.end()) {
        t_qelem *q = qelem_new(p, as_method(make_mixer_owner));
        if (!q)
            return;
        freewatch_add(&p->ob, mixerqueue_gone);
        found = g_mixerqueue.emplace(&p->ob, q).first;
    }
    qelem_set(found->second);
}

// ---- Notifications from the patcher's views and project ----

// Patchers whose view is dragging, and the tinges kept while boxes move.
std::vector<object *> g_dragging;
std::vector<std::pair<object *, void *>> g_tinges;

void dragging_gone(object *patcher)
{
    g_dragging.erase(std::remove(g_dragging.begin(), g_dragging.end(), patcher), g_dragging.end());
}

bool is_dragging(object *patcher)
{
    return std::find(g_dragging.begin(), g_dragging.end(), patcher) != g_dragging.end();
}

// The boxes selected in one view show tinted in the patcher's other
// unlocked views of the other layout.
void update_tinges(jpatcher_record *p, object *sender, bool keep)
{
    long count = 0;
    atom *selected = nullptr;
    object_attr_getvalueof(sender, _sym_selectedboxes, &count, &selected);
    const long layout = object_attr_getlong(sender, _sym_presentation);
    static symbol *const s_tinge = _sym_tinge;
    for (long i = 0; object *v = jpatcher_getnthview(&p->ob, i); i++) {
        if (v == sender || patcherview_get_locked(v) ||
            object_attr_getlong(v, _sym_presentation) == layout)
            continue;
        method m = zgetfn(v, s_tinge);
        if (!m)
            continue;
        // (count, boxes, data atoms, scroll, animate, keep)
        void *tinge = as_fn<void *(*)(object *, long, atom *, atom *, long, long, long)>(m)(
            v, count, selected, nullptr, 0, 0, keep ? 1 : 0);
        if (keep)
            g_tinges.emplace_back(v, tinge);
    }
    if (selected)
        sysmem_freeptr(selected);
}

bool is_view_of(jpatcher_record *p, void *sender);

// Only views still showing the patcher are told; a view closed meanwhile
// is forgotten with its tinge.
void fade_tinges(jpatcher_record *p)
{
    static symbol *const s_fadetinge = _sym_fadetinge;
    std::vector<std::pair<object *, void *>> kept;
    kept.swap(g_tinges);
    for (const auto &[view, tinge] : kept)
        if (method m = is_view_of(p, view) ? zgetfn(view, s_fadetinge) : nullptr)
            as_fn<void (*)(object *, void *)>(m)(view, tinge);
}

bool is_view_of(jpatcher_record *p, void *sender)
{
    for (long i = 0; object *v = jpatcher_getnthview(&p->ob, i); i++)
        if (v == sender)
            return true;
    return false;
}

// An attribute that follows the object defaults carries "defaultname".
bool follows_defaults(object *o, symbol *attrname)
{
    static symbol *const s_defaultname = _sym_defaultname;
    return o && attrname && object_attr_attr_get(o, attrname, s_defaultname);
}

// A default changed: the patcher and its own boxes (not those of its
// sub-patchers) still holding the old value take the new one, unless the
// patcher's own defaults decide that default here.
void default_changed(jpatcher_record *p, object *sender, t_defaults_change *change)
{
    if (!change || !change->name || !change->attrname)
        return;
    object *own = nullptr;
    if (object_obex_lookup(&p->ob, _sym_defaults, &own) == 0 && own && own != sender &&
        object_attr_get(own, change->name))
        return;
    if (object_classname(&p->ob) == change->classname && follows_defaults(&p->ob, change->attrname))
        defaults_setdefaultvalue(&p->ob, change);
    // The box itself is compared: interface objects are their own boxes.
    for (object *box = jpatcher_get_firstobject(&p->ob); box; box = jbox_get_nextobject(box))
        if (object_classname(box) == change->classname && follows_defaults(box, change->attrname))
            defaults_setdefaultvalue(box, change);
}

void msg_notify(jpatcher_record *p, symbol *, symbol *msg, void *sender, void *data)
{
    if (!sender || sender == p)
        return;
    if (msg == _sym_defaultvaluechanged) {
        default_changed(p, (object *)sender, (t_defaults_change *)data);
        return;
    }
    jpatcher_extra *extra = jpatcher_extra_get(p);
    if (msg == _sym_free && extra && sender == extra->project) {
        object_detach_byptr(p, extra->project);
        extra->project = nullptr;
        return;
    }
    if (!is_view_of(p, sender) || jpatcher_getnumviews(&p->ob) < 2)
        return;
    object *view = (object *)sender;
    if (msg == _sym_attr_modified && data &&
        (symbol *)object_method((object *)data, _sym_getname) == _sym_selectedboxes) {
        if (!is_dragging(&p->ob))
            update_tinges(p, view, false);
    } else if (msg == _sym_startdrag) {
        if (!is_dragging(&p->ob)) {
            g_dragging.push_back(&p->ob);
            freewatch_add(&p->ob, dragging_gone);
        }
    } else if (msg == _sym_enddrag) {
        if (is_dragging(&p->ob)) {
            dragging_gone(&p->ob);
            freewatch_remove(&p->ob, dragging_gone);
        }
        update_tinges(p, view, false);
    } else if (msg == _sym_startmoveboxes) {
        update_tinges(p, view, true);
    } else if (msg == _sym_endmoveboxes) {
        fade_tinges(p);
    }
}

}  // namespace

void jpatcher_windows_shown(object *patcher)
{
    auto found = g_held.find(patcher);
    if (found != g_held.end()) {
        std::vector<Held> held;
        held.swap(found->second);
        g_held.erase(found);
        freewatch_remove(patcher, patcher_gone);
        for (Held &h : held)
            object_method_typed(patcher, h.selector, (long)h.atoms.size(), h.atoms.data(), nullptr);
    }
    std::vector<object *> views;
    for (long i = 0; object *v = jpatcher_getnthview(patcher, i); i++)
        views.push_back(v);
    for (object *v : views)
        send_view(v, _sym_moveifoffdisplay, 0, nullptr);
    jpatcher_notifyviews(patcher, _sym_patchernotify, _sym_vis, patcher);
}

void jpatcher_windows_attachdefaults(object *patcher)
{
    if (object *defaults = jpatcher_cast(patcher) ? defaults_getinstance() : nullptr)
        object_attach_byptr_register(patcher, defaults, _sym_nobox);
}

KIV_EXPORT long jpatcher_getshowtimecount(object *patcher)
{
    auto found = g_held.find(patcher);
    return found == g_held.end() ? 0 : (long)found->second.size();
}

void jpatcher_addwindowmethods(kivclass *c)
{
    const struct {
        const char *name;
        method fn;
        long type;
    } messages[] = {
        {"wclose", as_method(msg_wclose), 0},
        {"window", as_method(msg_window), ATOM_GIMME},
        {"selectbox", as_method(msg_selectbox), ATOM_GIMME},
        {"dblclick", as_method(msg_vis), 0},
        {"mousedoubleclick", as_method(msg_vis), 0},
        {"ownervis", as_method(msg_ownervis), ATOM_OBJ},
        {"editobject", as_method(msg_editobject), 0},
        {"path", as_method(msg_path), 0},
        {"openoriginal", as_method(msg_openoriginal), 0},
        {"contextmenu", as_method(msg_contextmenu), ATOM_CANT},
        {"insertdrag", as_method(msg_insertdrag), ATOM_CANT},
        {"couldacceptdrag", as_method(msg_couldacceptdrag), ATOM_CANT},
        {"embedproject", as_method(msg_embedproject), ATOM_CANT},
        {"makemixerpatcherowner", as_method(msg_makemixerpatcherowner), 0},
        {"notify", as_method(msg_notify), ATOM_CANT},
    };
    for (const auto &m : messages)
        if (!class_mess(c, S(m.name)))
            class_addmethod(c, m.fn, m.name, m.type, 0);
}

// A new patcher takes the settings of the default template of patchers,
// when one is chosen, before it shows.
KIV_EXPORT object *jpatcher_newdefault(void)
{
    t_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    if (g_jpatcher_hooks.nextuntitled)
        dictionary_appendsym(d, _sym_title, g_jpatcher_hooks.nextuntitled());
    dictionary_appendlong(d, _sym_locked, 0);
    object *patcher = jpatcher_new_fromdictionary(d);
    object_free(d);
    if (!patcher)
        return nullptr;
    object_attr_setlong(patcher, _sym_locked, 0);
    symbol *chosen = templates_getdefault(_sym_box);
    if (chosen && *chosen->name)
        templates_applytopatcher(patcher, chosen->name);
    object_method(patcher, _sym_vis);
    return patcher;
}

// A view in a window frame answers its frame component; views shown in a
// box or kept off screen have none.
static bool has_frame(object *view)
{
    static symbol *const s_getframecomponent = gensym("getframecomponent");
    void *frame = nullptr;
    if (zgetfn(view, s_getframecomponent))
        object_method(view, s_getframecomponent, &frame);
    return frame != nullptr;
}

object *jpatcher_findview(object *patcher, long flags, object **home)
{
    for (object *p = patcher; p; p = (flags & 4) ? jpatcher_get_parentpatcher(p) : nullptr) {
        for (long i = 0; object *v = jpatcher_getnthview(p, i); i++) {
            if ((flags & 1) && !object_attr_getlong(v, _sym_visible))
                continue;
            if ((flags & 2) && !has_frame(v))
                continue;
            if (home)
                *home = p;
            return v;
        }
    }
    return nullptr;
}

KIV_EXPORT object *jpatcher_getview(object *patcher, long flags)
{
    return jpatcher_findview(patcher, flags, nullptr);
}

object *jpatcher_new_toolwindow(t_dictionary *d, object *owner)
{
    object *patcher = d ? jpatcher_new_fromdictionary(d) : nullptr;
    if (d)
        object_free(d);
    if (!patcher)
        return nullptr;
    object_attr_setlong(patcher, _sym_locked, 1);
    object_attr_setlong(patcher, _sym_enablehscroll, 0);
    object_attr_setlong(patcher, _sym_enablevscroll, 0);
    if (owner)
        object_attach_byptr_register(owner, patcher, _sym_nobox);
    return patcher;
}
