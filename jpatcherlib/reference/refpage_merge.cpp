// Reference page batches: each class is instantiated in a hidden patcher,
// its page generated, the hand-written edits merged in (matching elements
// by their paths of names, ids and tags) and the page written into a
// folder. The merge keeps generated structure and takes the writer's
// digests, descriptions and whole argument, metadata, example and see-also
// sections. Main thread.

#include "jpatcherlib/reference/refpage_syms.h"

#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictobjects.h"
#include "kiv/hashtab.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using refpage::attr_text;
using refpage::first_child;
using refpage::syms;

namespace {

bool is_element(t_xmltree_node *n) { return n && n->type == syms().element; }

t_xmltree_node *root_of(t_xmltree_document *doc)
{
    return first_child(&doc->node, syms().oqzobject);
}

// The key of an element in a path: its id, else its name (the page name
// for the root), else its tag.
std::string path_key(t_xmltree_node *e)
{
    std::string k = attr_text(e, syms().id);
    if (!k.empty())
        return k;
    k = attr_text(e, syms().name);
    if (!k.empty()) {
        if (e->name == syms().oqzobject)
            return object_refpage_objname2objname(gensym(k.c_str()))->name;
        return k;
    }
    return e->name ? e->name->name : "";
}

// Every element of the tree with its path, in document order. Paths are
// strings of any length: a deep or long-named page has no key clash.
void paths(t_xmltree_node *x, const std::string &base,
           std::vector<std::pair<std::string, t_xmltree_node *>> &out)
{
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) {
        if (!is_element(c))
            continue;
        std::string p = base + "/" + path_key(c);
        out.emplace_back(p, c);
        paths(c, p, out);
    }
}

long section_of(symbol *tag, long previous)
{
    static const char *const tags[] = {"metadatalist", "inletlist",  "outletlist",
                                       "objarglist",   "methodlist", "attributelist",
                                       "examplelist",  "seealsolist"};
    for (long i = 0; i < 8; i++)
        if (!strcmp(tag->name, tags[i]))
            return i + 1;
    return previous;
}

// The edited copy takes the generated element's place.
void replace_with_copy(t_xmltree_document *doc, t_xmltree_node *old, t_xmltree_node *edited)
{
    t_xmltree_node *copy = object_refpage_xmltree_clone(doc, edited);
    if (!copy || !old->parent)
        return;
    // The parent frees the element it gives up.
    xmltree_node_replacechild(old->parent, copy, old);
}

bool placeholder_text(t_xmltree_node *e)
{
    char *t = object_refpage_xmltree_text_fromelement(e, nullptr, 0);
    bool empty = !t;
    sysmem_freeptr(t);
    return empty;
}

// An edited section replaces the generated one, or goes after the first of
// the anchors the generated page has.
void place_section(t_xmltree_document *doc, t_xmltree_node *root, t_xmltree_node *edited,
                   bool insert)
{
    const refpage::Syms &s = syms();
    if (!edited)
        return;
    if (t_xmltree_node *old = first_child(root, edited->name)) {
        replace_with_copy(doc, old, edited);
        return;
    }
    if (!insert)
        return;
    t_xmltree_node *copy = object_refpage_xmltree_clone(doc, edited);
    for (symbol *anchor : {s.outletlist, s.inletlist, s.metadatalist, s.description}) {
        if (t_xmltree_node *a = first_child(root, anchor)) {
            if (a->nextsibling)
                xmltree_node_insertbefore(root, copy, a->nextsibling);
            else
                xmltree_node_appendchild(root, copy);
            return;
        }
    }
    xmltree_node_appendchild(root, copy);
}

}  // namespace

KIV_EXPORT long object_refpage_merge(t_xmltree_document *generated, t_xmltree_document *edits)
{
    const refpage::Syms &s = syms();
    if (!generated || !edits)
        return -1;
    t_xmltree_node *groot = root_of(generated), *eroot = root_of(edits);
    if (!groot || !eroot)
        return -1;
    symbol *gname = xmltree_element_getattribute_sym(groot, s.name);
    symbol *ename = xmltree_element_getattribute_sym(eroot, s.name);
    bool root_renamed = false;
    if (ename && gname && ename != gname && object_refpage_objname2objname(ename) == gname) {
        xmltree_element_setattribute_sym(groot, s.name, ename);
        root_renamed = true;
    }
    for (symbol *a : {s.module, s.kind, s.title}) {
        std::string v = attr_text(eroot, a);
        if (!v.empty())
            xmltree_element_setattribute_sym(groot, a, gensym(v.c_str()));
    }
    std::string category = attr_text(eroot, s.category);
    if (!category.empty())
        xmltree_element_setattribute_sym(groot, s.category, gensym(category.c_str()));
    if (xmltree_element_getattribute_long(eroot, s.privateattr))
        xmltree_element_setattribute_long(groot, s.privateattr, 1);

    std::vector<std::pair<std::string, t_xmltree_node *>> gpaths, epaths;
    paths(&generated->node, "", gpaths);
    paths(&edits->node, "", epaths);
    std::map<std::string, t_xmltree_node *> edited;
    for (auto &p : epaths)
        edited.emplace(p.first, p.second);

    // Replacements are collected first: replacing while walking would free
    // elements the walk still holds.
    std::vector<std::pair<t_xmltree_node *, t_xmltree_node *>> replace;
    long section = 0;
    bool list_matched = false;
    for (auto &p : gpaths) {
        t_xmltree_node *g = p.second;
        auto it = edited.find(p.first);
        if (it == edited.end() || (root_renamed && g == groot))
            continue;
        t_xmltree_node *e = it->second;
        section = section_of(g->name, section);
        if (section != 2 && section != 3) {
            std::string en = attr_text(e, s.name);
            if (!en.empty()) {
                if (g->name != s.method && xmltree_element_getattributenode(e, s.id))
                    xmltree_element_setattribute_sym(g, s.name, gensym(en.c_str()));
                if (g->name == s.method && en == "list")
                    list_matched = true;
            }
        }
        if (t_xmltree_node *disc = first_child(e, s.discussion))
            if (t_xmltree_node *copy = object_refpage_xmltree_clone(generated, disc))
                xmltree_node_appendchild(g, copy);
        if (g->name == s.digest) {
            if (section != 6 || placeholder_text(g))
                replace.emplace_back(g, e);
        } else if (g->name == s.description) {
            replace.emplace_back(g, e);
        }
    }
    for (auto &r : replace)
        replace_with_copy(generated, r.first, r.second);

    std::string page = object_refpage_objname2objname(gname ? gname : s.empty)->name;
    auto list_method = edited.find("/" + page + "/methodlist/list");
    t_xmltree_node *gmethods = first_child(groot, s.methodlist);
    if (!list_matched && list_method != edited.end() && gmethods)
        if (t_xmltree_node *copy = object_refpage_xmltree_clone(generated, list_method->second))
            xmltree_node_appendchild(gmethods, copy);

    // Whole sections.
    for (auto &p : epaths) {
        t_xmltree_node *e = p.second;
        if (e->name != s.arglist || !is_element(e->parent))
            continue;
        symbol *owner = xmltree_element_getattribute_sym(e->parent, s.name);
        for (t_xmltree_node *m = gmethods ? gmethods->firstchild : nullptr; m; m = m->nextsibling)
            if (is_element(m) && owner && xmltree_element_getattribute_sym(m, s.name) == owner)
                if (t_xmltree_node *old = first_child(m, s.arglist)) {
                    replace_with_copy(generated, old, e);
                    break;
                }
    }
    for (auto &p : epaths)
        if (p.second->name == s.misc && is_element(p.second->parent) &&
            !attr_text(p.second->parent, s.name).empty())
            if (t_xmltree_node *copy = object_refpage_xmltree_clone(generated, p.second))
                xmltree_node_appendchild(groot, copy);
    if (first_child(groot, s.metadatalist))
        place_section(generated, groot, first_child(eroot, s.metadatalist), false);
    if (t_xmltree_node *meta = first_child(groot, s.metadatalist))
        object_refpage_insert_finderdata(generated, meta, gname);
    place_section(generated, groot, first_child(eroot, s.objarglist), true);
    place_section(generated, groot, first_child(eroot, s.examplelist), false);
    place_section(generated, groot, first_child(eroot, s.seealsolist), false);
    place_section(generated, groot, first_child(eroot, s.palette), true);
    return 0;
}

KIV_EXPORT long object_refpage_boxclassnames(symbol ***names)
{
    if (!names)
        return 0;
    *names = nullptr;
    t_hashtab *space = class_namespace_fromsym(syms().box);
    long count = 0;
    if (!space || hashtab_getkeys(space, &count, names) != 0)
        return 0;
    symbolarray_sort(count, *names);
    return count;
}

namespace {

bool is_standin_class(kivclass *c)
{
    return c && (c->name == _sym_jbogus || c->name == _sym_juibogus);
}

bool is_standin(object *x) { return is_standin_class(object_class(x)); }

// A box of the class in the patcher, or null: user-interface classes by
// their own name, others as an object box, with a dummy argument when the
// class wants one.
object *make_box(object *patcher, kivclass *c, symbol *classname)
{
    if (class_is_ui(c))
        return newobject_sprintf(patcher, "@kivclass %s", classname->name);
    static const char *const tries[] = {"%s", "%s a", "%s 1"};
    object *box = nullptr;
    for (const char *t : tries) {
        std::string text = "@kivclass newobj @text \"";
        char buf[1024];
        snprintf(buf, sizeof buf, t, classname->name);
        text += buf;
        text += "\"";
        if (box)
            object_free(box);
        box = newobject_sprintf(patcher, "%s", text.c_str());
        object *o = box ? jbox_get_object(box) : nullptr;
        if (o && !is_standin(o))
            return box;
    }
    if (box)
        post("BOGUS: %s", classname->name);
    return box;
}

// A finished page lists only real pages under See Also: the generator's
// fill-in entry ("bogus") goes, and with it a list left empty.
void drop_placeholder_seealso(t_xmltree_document *doc)
{
    const refpage::Syms &s = syms();
    t_xmltree_node *root = root_of(doc);
    t_xmltree_node *list = root ? first_child(root, s.seealsolist) : nullptr;
    if (!list)
        return;
    for (t_xmltree_node *e = list->firstchild; e;) {
        t_xmltree_node *next = e->nextsibling;
        if (is_element(e) && e->name == s.seealso && attr_text(e, s.name) == "bogus") {
            xmltree_node_removechild(list, e);  // frees it
        }
        e = next;
    }
    bool empty = true;
    for (t_xmltree_node *e = list->firstchild; e && empty; e = e->nextsibling)
        empty = !is_element(e);
    if (empty) {
        xmltree_node_removechild(root, list);
    }
}

// Program-wide objects documented by name: the class is in "nobox" and the
// instance is the one bound to the name.
bool is_bound_object(symbol *name)
{
    return name == _sym_kiv || name == _sym_dsp || name == gensym("rvl_kernel");
}

// Names of the built-in list no class of this system implements: their
// pages hold only what their edits say, on a class with no messages.
kivclass *bare_class()
{
    static kivclass *c = class_new("refpage.bare", nullptr, nullptr, sizeof(object), nullptr, 0);
    return c;
}

}  // namespace

KIV_EXPORT long object_refpage_writepage(object *patcher, symbol *classname,
                                         t_xmltree_document *edits, const char *folder)
{
    const refpage::Syms &s = syms();
    if (!patcher || !classname)
        return -1;
    kivclass *c = nullptr;
    object *box = nullptr, *x = nullptr;
    if (classname == s.jbox) {
        c = class_findbyname(s.box, s.newobj);
    } else if (classname == s.jpatcher || classname == s.patcher) {
        // The patcher is documented from the hidden patcher itself.
        c = object_class(patcher);
        x = patcher;
    } else if (is_bound_object(classname)) {
        c = class_findbyname(_sym_nobox, classname);
        object *bound =
            classname == gensym("rvl_kernel") ? gensym("ravlen")->thing : classname->thing;
        if (c && bound && object_class(bound) == c)
            x = bound;
        else if (!c)
            c = bare_class();
    } else if (class_findbyname(s.box, classname) == class_findbyname(s.box, s.newobj)) {
        // The object box itself: its page is the class's, as no text makes
        // an instance of it alone.
        c = class_findbyname(s.box, classname);
    } else if (classname == gensym("jstrigger") && !class_findbyname(s.box, classname)) {
        c = bare_class();
    } else {
        c = class_findbyname(s.box, classname);
        if (!c) {
            error("no object %s, returning", classname->name);
            return -1;
        }
        box = make_box(patcher, c, classname);
        x = box ? jbox_get_object(box) : nullptr;
        if (!x) {
            error("refgen: could not instantiate %s", classname->name);
            if (box)
                object_free(box);
            return -1;
        }
        // A class no dummy text instantiates is documented from its class
        // alone rather than as the stand-in that took its place.
        if (is_standin(x) && !is_standin_class(c)) {
            object_free(box);
            box = x = nullptr;
        } else {
            c = object_class(x);
        }
    }
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) {
        error("!doc for %s", classname->name);
        if (box)
            object_free(box);
        return -1;
    }
    long rc = object_refpage_generate(c, x, box, classname, doc, edits ? 1 : 0);
    if (rc == 0 && edits)
        rc = object_refpage_merge(doc, edits);
    if (rc == 0 && edits)
        drop_placeholder_seealso(doc);
    char file[2048];
    symbol *page = object_refpage_objname2objname(classname);
    if (rc == 0)
        rc = object_refpage_filename(page, edits ? ".kivref.xml" : "_ref.xml", file, sizeof file);
    if (rc == 0) {
        std::string full = std::string(folder ? folder : ".") + "/" + file;
        atom a;
        atom_setsym(&a, gensym(full.c_str()));
        rc = xmltree_document_write_refpage(doc, nullptr, 1, &a);
    }
    object_free(doc);
    if (box)
        object_free(box);
    return rc;
}

KIV_EXPORT long object_refpage_fromlist(long count, symbol **classnames, t_xmltree_document *edits,
                                        const char *folder)
{
    const refpage::Syms &s = syms();
    if (count <= 0 || !classnames)
        return 0;
    std::map<symbol *, t_xmltree_node *> edited;
    t_linklist *roots =
        edits ? xmltree_document_getelementsbytagname(&edits->node, s.oqzobject) : nullptr;
    for (long i = 0, n = roots ? linklist_getsize(roots) : 0; i < n; i++) {
        auto *r = (t_xmltree_node *)linklist_getindex(roots, i);
        std::string name = attr_text(r, s.name);
        if (!name.empty())
            edited.emplace(gensym(name.c_str()), r);
    }
    if (roots)
        linklist_chuck(roots);
    object *patcher = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 0, nullptr);
    if (!patcher)
        return 0;
    long written = 0;
    for (long i = 0; i < count; i++) {
        t_xmltree_document *one = nullptr;
        auto it = edited.find(classnames[i]);
        if (it != edited.end()) {
            one = xmltree_document_new();
            xmltree_node_appendchild(&one->node, object_refpage_xmltree_clone(one, it->second));
        }
        // Without edits a page still ships, merged with an empty edits
        // document so that it is written as a finished page.
        if (!one && edits) {
            one = xmltree_document_new();
            t_xmltree_node *r = (t_xmltree_node *)xmltree_document_createelement(one, s.oqzobject);
            xmltree_element_setattribute_sym(r, s.name, classnames[i]);
            xmltree_node_appendchild(&one->node, r);
        }
        if (object_refpage_writepage(patcher, classnames[i], one, folder) == 0)
            written++;
        if (one)
            object_free(one);
    }
    object_free(patcher);
    return written;
}
