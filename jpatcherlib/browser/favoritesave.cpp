// "favoritesave": one snippet save from a patcher view's selection. The
// constructor refuses to make a second save within a second of the last
// strip's dismissal, so that a key held down or a double click on the
// command shows one strip. Names proposed count up through the program's
// run ("snippet-message001", "snippet-message002"); the count is shared by
// every save. The selection is written as a snippet file: the boxes, the
// cords between them and the snippet information (name, objects, size).
// Main thread only.

#include "jpatcherlib/browser/favoritesave.h"

#include "jpatcherlib/browser/FavoriteSaveComponent.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"

#include "core/internal/filedb.h"
#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Carries a snippet save from the strip's messages down to snippet_save. favoritesave_initclass
// registers the class and gives the frames their strip maker; each object made then holds the
// source view, command and proposal box, and offers itself to the frame as the save target. The
// return key message saves the selection and records the new id, which editclicked uses to open
// the result, and cleanup resets the command's state and frees the object. The name counter, the
// dismissal time and these hooks are shared by all saves.
favoritesave_commandhooks g_favoritesave_commandhooks = {};

namespace {

// The source view must outlive this object, since the selection is read when the return key
// arrives, not when the object is made. snippetid stays -1 until a save yields an id.
struct t_favoritesave {
    object ob;
    object *source;  // the patcher view whose selection is saved; not owned
    int64_t command;
    int64_t count;
    atom *box;  // a copy of the creator's atom
    int64_t snippetid;
};

kivclass *g_class = nullptr;
int64_t g_namecounter = 1;
uint32_t g_lastdismissal = 0;
// Tells "never dismissed" apart from a dismissal at time 0, so the first save of a run is not held
// back by the clock.
bool g_dismissed = false;

// The selected boxes of the view, in the patcher's box order.
std::vector<object *> selection_of(object *view)
{
    long n = 0;
    atom *selected = nullptr;
    std::vector<object *> chosen, ordered;
    if (view && object_attr_getvalueof(view, _sym_selectedboxes, &n, &selected) == 0)
        for (long i = 0; i < n; i++)
            if (atom_gettype(selected + i) == ATOM_OBJ)
                chosen.push_back((object *)atom_getobj(selected + i));
    // The attribute call allocates this array and leaves it to the caller to free; the object
    // pointers copied into chosen are not owned.
    if (selected)
        sysmem_freeptr(selected);
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    // Walking the patcher's own list gives a stable order whatever order the boxes were selected
    // in, and drops a selected object that is not in this patcher.
    for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b;
         b = jbox_get_nextobject(b))
        if (std::find(chosen.begin(), chosen.end(), b) != chosen.end())
            ordered.push_back(b);
    return ordered;
}

bool contains(const std::vector<object *> &boxes, object *b)
{
    return std::find(boxes.begin(), boxes.end(), b) != boxes.end();
}

// "boxes" as documents hold them, and "lines" for the cords whose two ends
// are among them.
void append_selection(object *patcher, const std::vector<object *> &boxes, t_dictionary *P)
{
    std::vector<atom> b;
    for (object *box : boxes) {
        // Each box becomes a dictionary of its own wrapped in an outer one under "box". The outer
        // ones are handed to P through the atoms and are not freed here.
        t_dictionary *inner = dictionary_new(), *outer = dictionary_new();
        object_method(box, _sym_appendtodictionary, inner);
        dictionary_appenddictionary(outer, _sym_box, &inner->ob);
        b.emplace_back();
        atom_setobj(&b.back(), outer);
    }
    dictionary_appendatoms(P, _sym_boxes, (long)b.size(), b.data());
    std::vector<atom> cords;
    // A cord counts only when both ends are selected: with A to B to C and just A and B chosen, A
    // to B is kept and B to C is left out, so no saved line refers to an absent box.
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (contains(boxes, jpatchline_get_box1(l)) && contains(boxes, jpatchline_get_box2(l))) {
            cords.emplace_back();
            atom_setobj(&cords.back(), l);
        }
    atom *lines = nullptr;
    if (!cords.empty() &&
        jpatcher_linestodictionaries(patcher, (long)cords.size(), cords.data(), &lines) == 0) {
        dictionary_appendatoms(P, _sym_lines, (long)cords.size(), lines);
        sysmem_freeptr(lines);
    } else {
        // An empty "lines" entry is still written when there are no cords or the conversion fails,
        // so the key is present either way.
        dictionary_appendatoms(P, _sym_lines, 0, nullptr);
    }
}

// The class names of the boxes' objects, each once, in box order.
std::string objects_of(const std::vector<object *> &boxes)
{
    std::vector<symbol *> names;
    for (object *box : boxes) {
        object *o = jbox_get_object(box);
        symbol *name = o ? object_classname(o) : nullptr;
        // Duplicates are compared by symbol pointer, which works because equal names share one
        // symbol. Two message boxes and a toggle give "message, toggle".
        if (name && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    std::string joined;
    for (symbol *name : names)
        joined += (joined.empty() ? "" : ", ") + std::string(name->name);
    return joined;
}

void *favoritesave_new(object *source, PatcherFrameComponent *frame, long command, long count,
                       atom *box)
{
    // With a dismissal at 5000 ms, a request at 5999 returns null and one at 6000 goes through.
    // Callers must therefore expect null as a normal answer.
    if (g_dismissed && systime_ms() - g_lastdismissal < 1000)
        return nullptr;
    auto *x = (t_favoritesave *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->source = source;
    x->command = command;
    x->count = count;
    // The object keeps its own copy of the atom, so the creator's may go away after the call. The
    // box that the atom points to is not copied.
    x->box = (atom *)sysmem_newptrclear(sizeof(atom));
    if (x->box && box)
        *x->box = *box;
    x->snippetid = -1;
    // Done last, when every field is filled, because the frame may start to use the object from
    // here on.
    if (frame)
        frame->setFavoriteSaveTarget(&x->ob);
    return x;
}

void favoritesave_free(t_favoritesave *x)
{
    if (x->box)
        sysmem_freeptr(x->box);
}

// The proposal lies in one buffer that the next call overwrites.
void favoritesave_gettext(t_favoritesave *x, const char **text)
{
    static char proposal[512];
    object *box =
        x->box && atom_gettype(x->box) == ATOM_OBJ ? (object *)atom_getobj(x->box) : nullptr;
    // The name comes from the object inside the box, or from the box itself if it holds none.
    // Without a box the class name is empty and the proposal is just "snippet-001".
    object *inner = box ? jbox_get_object(box) : nullptr;
    object *named = inner ? inner : box;
    const char *classname = named ? object_classname(named)->name : "";
    // The precision pads to at least three digits but does not cut longer numbers: 7 gives 007 and
    // 1000 gives 1000.
    std::snprintf(proposal, sizeof proposal, "snippet-%s%.3lld", classname,
                  (long long)g_namecounter);
    if (text)
        *text = proposal;
}

void favoritesave_getcmd(t_favoritesave *x, long *command)
{
    if (command)
        *command = (long)x->command;
}

void favoritesave_getcount(t_favoritesave *x, long *count)
{
    if (count)
        *count = (long)x->count;
}

// Saves under the typed text, a null one counting as empty. On failure snippetid keeps its former
// value; the counter moves on either way, so the next proposal has a new number.
void favoritesave_returnkey(t_favoritesave *x, const char *text)
{
    long id = -1;
    if (favoritesave_saveselection(x->source, text ? text : "", &id) == 0)
        x->snippetid = id;
    else
        object_error(&x->ob, "favoritesave: the snippet \"%s\" could not be saved",
                     text ? text : "");
    g_namecounter++;
}

void favoritesave_focuslost(t_favoritesave *, const char *) {}

// Shows the saved snippet the way the browser opens one: by its id.
void favoritesave_editclicked(t_favoritesave *x)
{
    object *kiv = _sym_kiv->thing;
    // -1 covers both "not saved yet" and a save that gave no id; there is nothing to open in
    // either case.
    if (x->snippetid == -1 || !kiv)
        return;
    t_dictionary *request = dictionary_new(), *snippet = dictionary_new();
    dictionary_appendlong(snippet, _sym_id, x->snippetid);
    dictionary_appenddictionary(request, gensym("snippet"), &snippet->ob);
    atom a;
    atom_setobj(&a, request);
    object_method_typed(kiv, gensym("snippet_open"), 1, &a, nullptr);
    // Only the outer dictionary is freed, since the inner one was handed to it. The request has
    // the shape snippet: { id: n }.
    object_free(request);
}

void favoritesave_cleanup(t_favoritesave *x)
{
    // The command is read before the object is freed. A missing hook or an unknown command skips
    // the menu state but not the freeing; x must not be used after this message.
    if (symbol *name = favoritesave_commandname((long)x->command);
        name && g_favoritesave_commandhooks.setstate)
        g_favoritesave_commandhooks.setstate(name, 0);
    object_free(&x->ob);
}

void favoritesave_notify(t_favoritesave *) { post("favoritesave_notify"); }

std::unique_ptr<PatcherFrameComponent::SaveStrip> make_strip(PatcherFrameComponent &frame)
{
    return std::make_unique<FavoriteSaveComponent>(frame);
}

}  // namespace

long favoritesave_saveselection(object *view, const char *name, long *id)
{
    // Set before the early return below, so the caller never reads a stale id after a failure.
    if (id)
        *id = -1;
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    std::vector<object *> boxes = selection_of(view);
    if (!patcher || boxes.empty())
        return -1;
    t_dictionary *d = dictionary_new(), *P = dictionary_new(), *info = dictionary_new();
    append_selection(patcher, boxes, P);
    dictionary_appendstring(info, _sym_name, name);
    dictionary_appendstring(info, gensym("objects"), objects_of(boxes).c_str());
    std::vector<atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    t_rect span{};
    // The description is optional: if the span can't be measured the snippet is saved without one.
    // One box of 200 by 80 reads "200 x 80, containing 1 object".
    if (jpatcher_boxspan(patcher, view, (long)atoms.size(), atoms.data(), &span) == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "%d x %d, containing %ld %s", (int)span.width,
                      (int)span.height, (long)boxes.size(),
                      boxes.size() == 1 ? "object" : "objects");
        dictionary_appendstring(info, _sym_description, text);
    }
    dictionary_appenddictionary(P, gensym("snippetinfo"), &info->ob);
    dictionary_appenddictionary(d, _sym_patcher, &P->ob);
    long made = 0;
    const long err = snippet_save(d, info, &made);
    // Must come after snippet_save, which still reads info: P belongs to d and info to P by now,
    // so this one call releases all three.
    object_free(d);
    // A save can succeed without a usable id; the result is then 0 while *id stays -1.
    if (err == 0 && id && made > 0)
        *id = made;
    return err == 0 ? 0 : -1;
}

void favoritesave_setcommandhooks(const favoritesave_commandhooks *hooks)
{
    // The struct is copied, so the caller's may be temporary. Null clears both hooks.
    g_favoritesave_commandhooks = hooks ? *hooks : favoritesave_commandhooks{};
}

symbol *favoritesave_commandname(long command)
{
    return g_favoritesave_commandhooks.name ? g_favoritesave_commandhooks.name(command) : nullptr;
}

void favoritesave_dismissed(void)
{
    g_lastdismissal = systime_ms();
    g_dismissed = true;
}

void favoritesave_initclass(void)
{
    if (g_class)
        return;
    kivclass *c =
        class_new("favoritesave", as_method(favoritesave_new), as_method(favoritesave_free),
                  sizeof(t_favoritesave), nullptr, ATOM_CANT, 0);
    const class_methodentry messages[] = {
        {"gettext", as_method(favoritesave_gettext), ATOM_CANT},
        {"getcmd", as_method(favoritesave_getcmd), ATOM_CANT},
        {"getcount", as_method(favoritesave_getcount), ATOM_CANT},
        {"favoritesavereturnkey", as_method(favoritesave_returnkey), ATOM_CANT},
        {"favoritesavefocuslost", as_method(favoritesave_focuslost), ATOM_CANT},
        {"editclicked", as_method(favoritesave_editclicked), ATOM_CANT},
        {"cleanup", as_method(favoritesave_cleanup), ATOM_CANT},
        {"notify", as_method(favoritesave_notify), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_class = c;
    PatcherFrameComponent::setSaveStripMaker(make_strip);
}
