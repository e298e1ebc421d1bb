// The patcher's messages that walk its tree of sub-patchers: iterating over
// boxes and objects, visiting every patcher, the edit and abstraction flags
// set over a whole tree, search by text, the list of files a patcher uses,
// reloading and re-resolving abstractions, and opening the enclosing
// patchers. Sub-patchers are reached through each object's "subpatcher"
// method, in box-list order. Main thread only.

#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/document/jpatcher_messages.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictbinary.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/jclue.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/patcher_boxes.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/translation.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using visit_fn = long (*)(void *data, object *item);
using patcher_fn = long (*)(object *patcher, void *data);

// Iteration flags of "iterate".
enum : long {
    ITERATE_DESCEND = 1,
    ITERATE_SKIPEMPTY = 2,
    ITERATE_BOXES = 4,
    ITERATE_BOXNAMESPACE = 8,
    ITERATE_PATCHERS = 16
};

// Whether the object has a method of that name (not the "no method" mark).
bool understands(object *x, symbol *selector)
{
    return x && my_object_getmethod(x, selector) != nullptr;
}

object *held_object(object *box)
{
    object *o = jbox_isbox(box) ? jbox_get_object(box) : box;
    return o ? o : box;
}

// The sub-patchers an object holds, in the order its "subpatcher" yields them.
std::vector<jpatcher_record *> subpatchers_of(object *o)
{
    std::vector<jpatcher_record *> found;
    long index = 0;
    while (object *sub = object_subpatcher(o, &index, nullptr))
        if (jpatcher_record *q = jpatcher_cast(sub))
            found.push_back(q);
    return found;
}

std::vector<jpatcher_record *> children(jpatcher_record *p)
{
    std::vector<jpatcher_record *> all;
    for (object *box : jpatcher_items(p->boxes)) {
        std::vector<jpatcher_record *> subs = subpatchers_of(held_object(box));
        all.insert(all.end(), subs.begin(), subs.end());
    }
    return all;
}

// The patcher and every patcher below it, parents before their children.
void tree_of(jpatcher_record *p, std::vector<jpatcher_record *> &out)
{
    out.push_back(p);
    for (jpatcher_record *q : children(p))
        tree_of(q, out);
}

std::vector<jpatcher_record *> tree_of(jpatcher_record *p)
{
    std::vector<jpatcher_record *> out;
    tree_of(p, out);
    return out;
}

// One level of "iterate": true when the function ended the whole walk.
bool iterate_level(jpatcher_record *p, visit_fn fn, void *data, long flags, object **hit)
{
    for (object *box : jpatcher_items(p->boxes)) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr;
        bool skip = !(flags & ITERATE_BOXES) && (flags & ITERATE_SKIPEMPTY) && !o;
        if (!skip) {
            object *item = (flags & ITERATE_BOXES) || !o ? box : o;
            if (fn(data, item)) {
                *hit = box;
                return true;
            }
        }
        if (!(flags & ITERATE_DESCEND))
            continue;
        object *holder = o ? o : box;
        for (jpatcher_record *q : subpatchers_of(holder)) {
            symbol *ns = q->classnamespace;
            if ((flags & ITERATE_BOXNAMESPACE) && ns && *ns->name && ns != _sym_box)
                continue;
            // A sub-patcher that answers for itself only skips its boxes.
            if ((flags & ITERATE_PATCHERS) && fn(data, &q->ob))
                continue;
            object *inner = nullptr;
            if (iterate_level(q, fn, data, flags, &inner)) {
                *hit = box;
                return true;
            }
        }
    }
    return false;
}

object *msg_iterate(jpatcher_record *p, method fn, void *data, long flags, object **result)
{
    if (!fn)
        return nullptr;
    visit_fn visit = as_fn<visit_fn>(fn);
    if ((flags & ITERATE_PATCHERS) && visit(data, &p->ob))
        return &p->ob;
    object *hit = nullptr;
    iterate_level(p, visit, data, flags, &hit);
    if (result)
        *result = hit;
    return nullptr;
}

// Walks the patcher and its sub-patchers depth first; 1 when it was stopped.
long traverse_walk(jpatcher_record *p, patcher_fn fn, void *data, long *answer)
{
    long r = fn(&p->ob, data);
    if (r) {
        *answer = r;
        return 1;
    }
    for (jpatcher_record *q : children(p)) {
        long below = 0;
        if (traverse_walk(q, fn, data, &below)) {
            *answer = 1;
            return 1;
        }
    }
    return 0;
}

long msg_traverse(jpatcher_record *p, method fn, void *data, long *result)
{
    long answer = 0;
    if (fn)
        traverse_walk(p, as_fn<patcher_fn>(fn), data, &answer);
    if (result)
        *result = answer;
    return 0;
}

// "setclass" and "clearclass": the patcher and everything below it are, or
// stop being, abstractions.
void set_abstraction(jpatcher_record *p, char on)
{
    for (jpatcher_record *q : tree_of(p))
        if (jpatcher_extra *e = jpatcher_extra_get(q))
            e->abstraction = on;
}
void msg_setclass(jpatcher_record *p) { set_abstraction(p, 1); }
void msg_clearclass(jpatcher_record *p) { set_abstraction(p, 0); }

// Editing comes back only when asked politely; "noedit" is otherwise never
// cleared over a tree.
void msg_allowedit(jpatcher_record *p, symbol *word)
{
    if (word != gensym("please"))
        return;
    for (jpatcher_record *q : tree_of(p))
        if (jpatcher_extra *e = jpatcher_extra_get(q))
            e->noedit = 0;
}

// "allowmod": the abstraction the patcher belongs to (the first patcher
// up the chain with a file) and everything in it may be edited in place.
// One read from the old text format is warned about: saving writes it anew.
void msg_allowmod(jpatcher_record *p)
{
    jpatcher_record *q = p;
    while (q && !q->path)
        q = jpatcher_cast(jpatcher_get_parentpatcher(&q->ob));
    for (jpatcher_record *r : tree_of(q ? q : p))
        if (jpatcher_extra *e = jpatcher_extra_get(r))
            e->editedabstraction = 1;
    if (!q || !q->oldformat)
        return;
    char *headline = nullptr, *text = nullptr;
    jclue_getmessage("jpatcher", "allowmodwarning", &headline, &text);
    if (text && *text)
        object_error_obtrusive(&q->ob, "%s", text);
}

void send_vis(object *patcher)
{
    if (patcher)
        object_method(patcher, _sym_vis);
}
void msg_openparent(jpatcher_record *p) { send_vis(jpatcher_get_parentpatcher(&p->ob)); }
void msg_opentoppatcher(jpatcher_record *p) { send_vis(jpatcher_get_toppatcher(&p->ob)); }

// "setrock": every object hears "enable" with the value, deeper ones too
// when asked.
void msg_setrock(jpatcher_record *p, long value, long deep)
{
    std::vector<jpatcher_record *> patchers{p};
    if (deep)
        patchers = tree_of(p);
    for (jpatcher_record *q : patchers)
        for (object *box : jpatcher_items(q->boxes))
            if (object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr)
                if (understands(o, _sym_enable))
                    object_method(o, _sym_enable, (void *)value);
}

void msg_notifypreview(jpatcher_record *p, long value)
{
    for (jpatcher_record *q : tree_of(p))
        for (object *box : jpatcher_items(q->boxes))
            if (object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr)
                if (understands(o, gensym("notifypreview")))
                    object_method(o, gensym("notifypreview"), (void *)value);
}

void msg_dumpboxes(jpatcher_record *p)
{
    for (object *box : jpatcher_items(p->boxes))
        if (understands(box, _sym_dump))
            object_method(box, _sym_dump);
}

// ---- Search ----

constexpr long kFindClass = 1, kFindText = 2, kFindName = 4;
constexpr long kFindCaseSensitive = 0x10000, kFindWhole = 0x20000;

std::string folded(const char *text, long flags)
{
    std::string s = text ? text : "";
    if (!(flags & kFindCaseSensitive))
        for (char &c : s)
            c = (char)std::tolower((unsigned char)c);
    return s;
}

bool matches(const char *candidate, const std::string &wanted, long flags)
{
    if (!candidate || !*candidate)
        return false;
    std::string c = folded(candidate, flags);
    return flags & kFindWhole ? c == wanted : c.find(wanted) != std::string::npos;
}

bool box_matches(object *box, const std::string &wanted, long flags)
{
    object *o = jbox_get_object(box);
    if (!o)
        return false;
    if ((flags & kFindClass) && matches(object_classname(o)->name, wanted, flags))
        return true;
    if ((flags & kFindText) && matches(jbox_get_text(box), wanted, flags))
        return true;
    symbol *name = jbox_get_varname(box);
    return (flags & kFindName) && name && matches(name->name, wanted, flags);
}

struct SubCount {
    jpatcher_record *patcher;
    long count;
};

void count_below(jpatcher_record *q, const std::string &wanted, long flags,
                 std::vector<SubCount> &subs)
{
    for (object *box : jpatcher_items(q->boxes)) {
        if (!box_matches(box, wanted, flags))
            continue;
        auto it = std::find_if(subs.begin(), subs.end(),
                               [&](const SubCount &s) { return s.patcher == q; });
        if (it == subs.end())
            subs.push_back({q, 1});
        else
            it->count++;
    }
    for (jpatcher_record *r : children(q))
        count_below(r, wanted, flags, subs);
}

// Direct matches come back as box ids; a match inside a sub-patcher only
// counts for that sub-patcher (its patcher id and the count).
long msg_find(jpatcher_record *p, const char *text, long flags, long *count, atom **ids,
              long *subcount, atom **sublist)
{
    if (!text || !count || !ids || !subcount || !sublist)
        return -1;
    *count = *subcount = 0;
    *ids = *sublist = nullptr;
    std::string wanted = folded(std::string(text).substr(0, 2047).c_str(), flags);
    if (wanted.empty())
        return 0;
    std::vector<atom> direct;
    std::vector<SubCount> subs;
    for (object *box : jpatcher_items(p->boxes)) {
        if (box_matches(box, wanted, flags)) {
            atom a;
            atom_setsym(&a, jbox_get_id(box));
            direct.push_back(a);
        }
        for (jpatcher_record *q : subpatchers_of(held_object(box)))
            count_below(q, wanted, flags, subs);
    }
    if (!direct.empty()) {
        *ids = (atom *)sysmem_newptr((long)(direct.size() * sizeof(atom)));
        std::copy(direct.begin(), direct.end(), *ids);
        *count = (long)direct.size();
    }
    if (!subs.empty()) {
        *sublist = (atom *)sysmem_newptr((long)(2 * subs.size() * sizeof(atom)));
        for (size_t i = 0; i < subs.size(); i++) {
            atom_setsym(*sublist + 2 * i, subs[i].patcher->patcherid);
            atom_setlong(*sublist + 2 * i + 1, subs[i].count);
        }
        *subcount = (long)subs.size();
    }
    return 0;
}

// ---- Files ----

struct ListedFile {
    bool patcher;
    std::string name, where, label;
};

std::string folder_of(short path)
{
    char full[KIV_PATH_MAX] = "";
    if (path_topathname(path, "", full) != 0)
        return "";
    return full;
}

const char *external_label(kivclass *c)
{
    if (class_getmethod_object(c, gensym("dsp64")))
        return "Velk64 Object  ";
    if (class_getmethod_object(c, _sym_dsp))
        return "Velk32 Object  ";
    return "Kiv Object     ";
}

void list_patcher(jpatcher_record *q, std::vector<ListedFile> &files)
{
    if (!q->path || !q->filename || !*q->filename->name)
        return;
    for (const ListedFile &f : files)
        if (f.patcher && f.name == q->filename->name)
            return;
    char full[KIV_PATH_MAX] = "";
    path_topathname(q->path, q->filename->name, full);
    files.push_back({true, q->filename->name, full, ""});
}

// "listfiles": a text window listing the abstractions and the externals the
// patcher and everything inside it use, patchers first, each sorted by name.
void msg_listfiles(jpatcher_record *p)
{
    std::vector<ListedFile> files;
    for (jpatcher_record *q : tree_of(p)) {
        if (q != p)
            list_patcher(q, files);
        for (object *box : jpatcher_items(q->boxes)) {
            object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr;
            if (!o || jpatcher_cast(o))
                continue;
            kivclass *c = object_class(o);
            short path = class_getpath(c);
            std::string name = object_classname(o)->name;
            if (!path || std::any_of(files.begin(), files.end(), [&](const ListedFile &f) {
                    return !f.patcher && f.name == name;
                }))
                continue;
            files.push_back({false, name, folder_of(path), external_label(c)});
        }
    }
    std::stable_sort(files.begin(), files.end(), [](const ListedFile &a, const ListedFile &b) {
        if (a.patcher != b.patcher)
            return a.patcher;
        return strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    size_t width = 0;
    for (const ListedFile &f : files)
        width = std::max(width, f.patcher ? f.name.size() : f.name.size() + 4);
    const char *patchername = p->name && *p->name->name ? p->name->name : "";
    // Made hidden (the editor's flag bit 1) and shown once it holds the list.
    object *jed = g_jpatcher_hooks.jed_new ? g_jpatcher_hooks.jed_new(&p->ob, 1) : nullptr;
    if (!jed)
        return;
    char line[4096];
    snprintf(line, sizeof line, str_tr("File List (%s)"), patchername);
    object_attr_setsym(jed, _sym_title, gensym(line));
    snprintf(line, sizeof line, str_tr("Externals and subpatcher files for %s:\n"), patchername);
    object_method(jed, gensym("inserttext"), line, _sym_utf_8);
    for (const ListedFile &f : files) {
        std::string text = f.patcher ? std::string("Abstraction    ") + f.name
                                     : std::string(str_tr(f.label.c_str())) + f.name + ".kvo";
        text.resize(std::max(text.size(), width + 19), ' ');
        text += f.where + "\n";
        object_method(jed, gensym("inserttext"), text.c_str(), _sym_utf_8);
    }
    object_method(jed, _sym_vis);
}

// "classupdate": the abstractions of this patcher's boxes that were loaded
// from the named file, and not edited since, load it again.
void msg_classupdate(jpatcher_record *p, symbol *filename)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!filename || (e && e->coll))
        return;
    for (object *box : jpatcher_items(p->boxes)) {
        object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr;
        if (!o)
            continue;
        for (jpatcher_record *q : subpatchers_of(o)) {
            jpatcher_extra *qe = jpatcher_extra_get(q);
            if (q->filename != filename || (qe && qe->editedabstraction))
                continue;
            if (understands(o, _sym_pupdate))
                object_method(o, _sym_pupdate, o, box, &q->ob);
            if (jbox_get_object(box) != o)
                break;
        }
    }
}

// "updatepathids": every box finds its file again, through its own
// "updatepath" or its object's, else by setting its file attribute anew.
void msg_updatepathids(jpatcher_record *p)
{
    symbol *updatepath = gensym("updatepath");
    for (jpatcher_record *q : tree_of(p)) {
        for (object *box : jpatcher_items(q->boxes)) {
            object *o = jbox_isbox(box) ? jbox_get_object(box) : nullptr;
            bool ran = false;
            if (understands(box, updatepath)) {
                object_method(box, updatepath);
                ran = true;
            } else if (o && o != box && understands(o, updatepath)) {
                object_method(o, updatepath);
                ran = true;
            }
            if (understands(box, gensym("box_updatepath"))) {
                object_method(box, gensym("box_updatepath"));
                continue;
            }
            if (ran || !o)
                continue;
            auto *attr = (symbol *)class_extra_lookup(object_class(o), _sym_file);
            long n = 0;
            atom *v = nullptr;
            if (attr && object_attr_getvalueof(o, attr, &n, &v) == 0 && n > 0)
                object_attr_setvalueof(o, attr, n, v);
            if (v)
                sysmem_freeptr(v);
        }
    }
}

// "abstraction" and "editedabstraction": flags of the extra record, found
// by the attribute's name.
char *flag_of(jpatcher_record *p, void *attr)
{
    jpatcher_extra *e = jpatcher_extra_get(p);
    if (!e || !attr)
        return nullptr;
    return ((t_attr *)attr)->name == gensym("editedabstraction") ? &e->editedabstraction
                                                                 : &e->abstraction;
}

long get_flag(jpatcher_record *p, void *attr, long *argc, atom **argv)
{
    char alloc = 0;
    char *flag = flag_of(p, attr);
    if (!flag || atom_alloc(argc, argv, &alloc))
        return -1;
    atom_setlong(*argv, *flag);
    *argc = 1;
    return 0;
}

long set_flag(jpatcher_record *p, void *attr, long argc, atom *argv)
{
    char *flag = flag_of(p, attr);
    if (!flag || argc < 1 || !argv)
        return -1;
    *flag = atom_getlong(argv) ? 1 : 0;
    return 0;
}

}  // namespace

void jpatcher_addtraversalmessages(kivclass *c)
{
    const jpatcher_message messages[] = {
        {"iterate", as_method(msg_iterate), ATOM_CANT},
        {"traverse", as_method(msg_traverse), ATOM_CANT},
        {"setclass", as_method(msg_setclass), ATOM_CANT},
        {"clearclass", as_method(msg_clearclass), ATOM_CANT},
        {"allowedit", as_method(msg_allowedit), ATOM_SYM},
        {"allowmod", as_method(msg_allowmod), ATOM_CANT},
        {"openparent", as_method(msg_openparent), ATOM_CANT},
        {"opentoppatcher", as_method(msg_opentoppatcher), ATOM_CANT},
        {"setrock", as_method(msg_setrock), ATOM_CANT},
        {"notifypreview", as_method(msg_notifypreview), ATOM_CANT},
        {"find", as_method(msg_find), ATOM_CANT},
        {"classupdate", as_method(msg_classupdate), ATOM_CANT},
        {"updatepathids", as_method(msg_updatepathids), ATOM_CANT},
        {"dumpboxes", as_method(msg_dumpboxes), 0},
        {"listfiles", as_method(msg_listfiles), 0},
    };
    jpatcher_addmessagetable(c, messages);
    for (const char *name : {"abstraction", "editedabstraction"})
        if (object *a = (object *)attribute_new(name, _sym_long, 0, as_method(get_flag),
                                                as_method(set_flag)))
            class_addattr(c, a);
}
