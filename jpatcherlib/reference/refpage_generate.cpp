// The reference page generator: the XML skeleton of one class's page, built
// from an instance and its box (inlet and outlet help texts, documentable
// messages, attributes and their own attributes), with "TEXT_HERE" where a
// writer's words belong; and the element helpers the merge shares. Each
// page is built into a document its caller owns. Main thread.

#include "jpatcherlib/reference/refpage_syms.h"

#include "kiv/commonsyms.h"
#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using refpage::escaped;
using refpage::syms;

namespace {

t_xmltree_node *element(t_xmltree_document *doc, t_xmltree_node *parent, symbol *tag)
{
    auto *e = (t_xmltree_node *)xmltree_document_createelement(doc, tag);
    if (e && parent)
        xmltree_node_appendchild(parent, e);
    return e;
}

void comment(t_xmltree_document *doc, t_xmltree_node *parent, const char *text)
{
    if (auto *c = (t_xmltree_node *)xmltree_document_createcomment(doc, text))
        xmltree_node_appendchild(parent, c);
}

void set_long(t_xmltree_node *e, symbol *name, int64_t v)
{
    xmltree_element_setattribute_long(e, name, v);
}

void set_sym(t_xmltree_node *e, symbol *name, symbol *v)
{
    xmltree_element_setattribute_sym(e, name, v);
}

const char *child_text(t_xmltree_node *e)
{
    for (t_xmltree_node *c = e->firstchild; c; c = c->nextsibling)
        if (c->type == syms().text)
            return ((t_xmltree_charnode *)c)->data ? ((t_xmltree_charnode *)c)->data : "";
    return nullptr;
}

bool name_matches(t_xmltree_node *e, symbol *name)
{
    symbol *have = xmltree_element_getattribute_sym(e, syms().name);
    return have == name ||
           (!have &&
            xmltree_element_getattribute_long(e, syms().name) == strtoll(name->name, nullptr, 10) &&
            xmltree_element_getattributenode(e, syms().name));
}

// "char" and "long" are "int", "float32" and "float64" are "float".
symbol *kivtype(symbol *type)
{
    if (!type)
        return syms().empty;
    if (!strcmp(type->name, "char") || !strcmp(type->name, "long"))
        return _sym_int;
    if (!strcmp(type->name, "float32") || !strcmp(type->name, "float64"))
        return _sym_float;
    return type;
}

// The display name several private messages share on a page.
symbol *display_name(symbol *s)
{
    static const char *const midi[] = {"input1", "input"};
    static const char *const mouse[] = {"dblclick", "mousedown", "mousedrag", "mouseup",
                                        "mousedoubleclick"};
    static const char *const drag[] = {"dropfiles", "acceptsdrag_unlocked", "acceptsdrag_locked"};
    for (const char *n : midi)
        if (!strcmp(s->name, n))
            return gensym("(MIDI)");
    for (const char *n : mouse)
        if (!strcmp(s->name, n))
            return gensym("(mouse)");
    for (const char *n : drag)
        if (!strcmp(s->name, n))
            return gensym("(drag)");
    return s;
}

bool is_shared_display(symbol *s) { return s->name[0] == '('; }

symbol *arg_type(char code)
{
    switch (code) {
    case ATOM_LONG:
    case ATOM_DEFLONG:
        return _sym_int;
    case ATOM_FLOAT:
    case ATOM_DEFFLOAT:
        return _sym_float;
    case ATOM_SYM:
    case ATOM_DEFSYM:
        return _sym_symbol;
    case ATOM_GIMME:
        return _sym_list;
    default:
        return syms().empty;
    }
}

// An assist text "(type) words" splits into its type and digest; a text
// without a closed bracket is all digest and keeps the previous type.
void split_assist(const char *text, std::string &type, std::string &digest)
{
    if (text[0] == '(') {
        const char *close = strchr(text + 1, ')');
        if (close && close - text - 1 <= 255) {
            type.assign(text + 1, (size_t)(close - text - 1));
            const char *rest = close + 1;
            while (*rest == ' ' || *rest == '\t')
                rest++;
            digest = rest;
            return;
        }
    }
    digest = text;
}

void io_list(t_xmltree_document *doc, t_xmltree_node *root, object *x, object *box, bool inlets)
{
    const refpage::Syms &s = syms();
    method assist = zgetfn(x, _sym_assist);
    long count = inlets ? jbox_getnuminlets(box) : jbox_getnumoutlets(box);
    if (!assist || count <= 0)
        return;
    t_xmltree_node *list =
        object_refpage_addelement(doc, root, inlets ? s.inletlist : s.outletlist);
    std::string type = inlets ? "INLET_TYPE" : "OUTLET_TYPE";
    for (long i = 0; i < count; i++) {
        char text[1024] = "";
        object_method(x, _sym_assist, box, (void *)(intptr_t)(inlets ? 1 : 2), (void *)(intptr_t)i,
                      text);
        text[sizeof text - 1] = 0;
        std::string digest;
        split_assist(text, type, digest);
        char id[32];
        snprintf(id, sizeof id, "%ld", i);
        t_xmltree_node *io = element(doc, list, inlets ? s.inlet : s.outlet);
        set_sym(io, s.id, gensym(id));
        set_sym(io, s.type, gensym(type.c_str()));
        object_refpage_addtext(doc, io, s.digest, digest.c_str());
        object_refpage_addtext(doc, io, s.description, nullptr);
    }
}

void set_atoms(t_xmltree_node *e, symbol *name, object *x, symbol *attr)
{
    long count = 0;
    atom *atoms = nullptr;
    if (object_attr_getvalueof(x, attr, &count, &atoms) == 0 && count > 0)
        xmltree_element_setattribute(e, name, count, atoms);
    sysmem_freeptr(atoms);
}

// Elements of an array attribute, 1 for the others.
long attr_size(object *attr)
{
    if (object_classname(attr) == _sym_attr_offset_array)
        return (long)((t_attr_offset_array *)attr)->size;
    if (object_classname(attr) == _sym_attribute)
        return std::max(1L, (long)((t_attribute *)attr)->size);
    return 1;
}

// The attribute's "label" as one text.
std::string attr_label(object *x, symbol *name)
{
    long count = 0;
    atom *atoms = nullptr;
    std::string label;
    if (object_attr_attr_getvalueof(x, name, syms().label, &count, &atoms) == 0 && count > 0) {
        char *text = xmltree_atoms_totext(count, atoms);
        label = text ? text : "";
        sysmem_freeptr(text);
    }
    sysmem_freeptr(atoms);
    return label;
}

void attr_access(t_xmltree_node *e, object *x, symbol *name)
{
    const refpage::Syms &s = syms();
    set_long(e, s.get, object_attr_usercanget(x, name) ? 1 : 0);
    set_long(e, s.set, object_attr_usercanset(x, name) ? 1 : 0);
}

// The attributes of an attribute, sorted by name: each visible one that
// can be read or written, with its value (the enumeration as a list).
void attr_attrs(t_xmltree_document *doc, t_xmltree_node *parent, object *attr)
{
    const refpage::Syms &s = syms();
    long count = 0;
    symbol **names = nullptr;
    object_attr_getnames(attr, &count, &names);
    if (count <= 0) {
        sysmem_freeptr(names);
        return;
    }
    symbolarray_sort(count, names);
    t_xmltree_node *list = object_refpage_addelement(doc, parent, s.attributelist);
    for (long i = 0; i < count; i++) {
        symbol *n = names[i];
        if (object_attr_attr_getlong(attr, n, s.invisible) ||
            (!object_attr_usercanget(attr, n) && !object_attr_usercanset(attr, n)))
            continue;
        // A kept accessor (a style-aware attribute's own getter or setter)
        // is code: nothing a page can show.
        object *a = object_attr_get(attr, n);
        if (a && ((t_attr *)a)->type == _sym_pointer)
            continue;
        t_xmltree_node *e = element(doc, list, s.attribute);
        set_sym(e, s.name, n);
        attr_access(e, attr, n);
        set_sym(e, s.type, kivtype(a ? ((t_attr *)a)->type : nullptr));
        if (n == s.enumvals) {
            long vc = 0;
            atom *vals = nullptr;
            object_attr_getvalueof(attr, n, &vc, &vals);
            t_xmltree_node *enums = element(doc, e, s.enumlist);
            for (long k = 0; k < vc; k++) {
                char *t = nullptr;
                long size = 0;
                atom_gettext(1, vals + k, &size, &t, 0);
                t_xmltree_node *en = element(doc, enums, s.enumtag);
                set_sym(en, s.name, gensym(t ? t : ""));
                object_refpage_addtext(doc, en, s.digest, nullptr);
                object_refpage_addtext(doc, en, s.description, nullptr);
                sysmem_freeptr(t);
            }
            sysmem_freeptr(vals);
        } else {
            set_atoms(e, s.value, attr, n);
        }
    }
    sysmem_freeptr(names);
    if (!list->firstchild)
        xmltree_node_removechild(parent, list);
}

}  // namespace

KIV_EXPORT t_xmltree_node *object_refpage_addelement(t_xmltree_document *doc,
                                                     t_xmltree_node *parent, symbol *tag)
{
    if (!parent || !tag)
        return nullptr;
    for (t_xmltree_node *c = parent->firstchild; c; c = c->nextsibling)
        if (c->type == syms().element && c->name == tag)
            return c;
    return element(doc, parent, tag);
}

KIV_EXPORT t_xmltree_node *object_refpage_addelement_nameattr(t_xmltree_document *doc,
                                                              t_xmltree_node *parent, symbol *tag,
                                                              symbol *name)
{
    if (!parent || !tag || !name)
        return nullptr;
    for (t_xmltree_node *c = parent->firstchild; c; c = c->nextsibling)
        if (c->type == syms().element && c->name == tag && name_matches(c, name))
            return c;
    t_xmltree_node *e = element(doc, parent, tag);
    set_sym(e, syms().name, name);
    return e;
}

KIV_EXPORT t_xmltree_node *object_refpage_addtext(t_xmltree_document *doc, t_xmltree_node *parent,
                                                  symbol *tag, const char *text)
{
    t_xmltree_node *e = object_refpage_addelement(doc, parent, tag);
    if (!e || child_text(e))
        return e;
    std::string t = text && *text ? escaped(text) : refpage::kPlaceholder;
    if (auto *n = (t_xmltree_node *)xmltree_document_createtextnode(doc, t.c_str()))
        xmltree_node_appendchild(e, n);
    return e;
}

KIV_EXPORT t_xmltree_node *object_refpage_addtext_nameattr(t_xmltree_document *doc,
                                                           t_xmltree_node *parent, symbol *tag,
                                                           symbol *name, const char *text)
{
    if (!parent || !tag || !name)
        return nullptr;
    std::string t = text && *text ? escaped(text) : refpage::kPlaceholder;
    if (text && *text) {
        for (t_xmltree_node *c = parent->firstchild; c; c = c->nextsibling) {
            if (c->type != syms().element || c->name != tag || !name_matches(c, name))
                continue;
            for (t_xmltree_node *n = c->firstchild; n; n = n->nextsibling) {
                if (n->type != syms().text)
                    continue;
                auto *cn = (t_xmltree_charnode *)n;
                const char *have = cn->data ? cn->data : "";
                if (t != refpage::kPlaceholder && !strcmp(have, refpage::kPlaceholder)) {
                    xmltree_charnode_replacedata(cn, 0, (long)strlen(have), t.c_str());
                    return c;
                }
                if (!strcasecmp(have, t.c_str()))
                    return c;
            }
        }
    }
    t_xmltree_node *e = element(doc, parent, tag);
    set_sym(e, syms().name, name);
    if (auto *n = (t_xmltree_node *)xmltree_document_createtextnode(doc, t.c_str()))
        xmltree_node_appendchild(e, n);
    return e;
}

KIV_EXPORT t_xmltree_node *object_refpage_xmltree_clone(t_xmltree_document *doc,
                                                        t_xmltree_node *node)
{
    const refpage::Syms &s = syms();
    if (!doc || !node)
        return nullptr;
    if (node->type == s.text || node->type == s.comment || node->type == s.cdata) {
        const char *data = ((t_xmltree_charnode *)node)->data;
        data = data ? data : "";
        if (node->type == s.text)
            return (t_xmltree_node *)xmltree_document_createtextnode(doc, data);
        if (node->type == s.comment)
            return (t_xmltree_node *)xmltree_document_createcomment(doc, data);
        return (t_xmltree_node *)xmltree_document_createcdatasection(doc, data);
    }
    if (node->type != s.element)
        return nullptr;
    t_xmltree_node *e = element(doc, nullptr, node->name);
    if (!e)
        return nullptr;
    if (node->attributes) {
        long count = linklist_getsize(node->attributes);
        for (long i = 0; i < count; i++) {
            auto *a = (t_xmltree_node *)linklist_getindex(node->attributes, i);
            char *text = nullptr;
            long size = 0;
            if (!a || xmltree_node_getnodevalasstring(a, &size, &text) != 0)
                continue;
            t_xmltree_attribute *copy = xmltree_document_createattribute(doc, a->name);
            xmltree_node_setnodevalasstring(&copy->node, text);
            xmltree_element_setattributenode(e, copy);
            sysmem_freeptr(text);
        }
    }
    for (t_xmltree_node *c = node->firstchild; c; c = c->nextsibling)
        if (t_xmltree_node *cc = object_refpage_xmltree_clone(doc, c))
            xmltree_node_appendchild(e, cc);
    return e;
}

KIV_EXPORT long object_refpage_insert_finderdata(t_xmltree_document *doc, t_xmltree_node *list,
                                                 symbol *classname)
{
    long count = 0;
    symbol **categories = nullptr;
    if (finder_getcategories_forclassname(classname, &count, &categories) != 0)
        count = 0;
    for (long i = 0; i < count; i++)
        object_refpage_addtext_nameattr(doc, list, syms().metadata, syms().tag,
                                        categories[i]->name);
    sysmem_freeptr(categories);
    return count;
}

namespace {

void method_list(t_xmltree_document *doc, t_xmltree_node *root, kivclass *c, object *x, long flags)
{
    const refpage::Syms &s = syms();
    kivclass *listed = c;
    if (x && c->name == s.newobj)
        listed = object_class(x);
    t_linklist *entries = nullptr;
    object_refpage_messlist(listed, x, listed->message_list, (long)listed->message_count, &entries,
                            flags);
    if (!entries)
        return;
    linklist_sort(entries, object_refpage_messlist_sort);
    t_xmltree_node *list = object_refpage_addelement(doc, root, s.methodlist);
    long count = linklist_getsize(entries);
    for (long i = 0; i < count; i++) {
        auto *entry = (messlist *)linklist_getindex(entries, i);
        symbol *shown = display_name(entry->selector);
        t_xmltree_node *m = object_refpage_addelement_nameattr(doc, list, s.method, shown);
        if (!is_shared_display(shown)) {
            t_xmltree_node *args = object_refpage_addelement(doc, m, s.arglist);
            if (!args->firstchild) {
                for (long k = 0; k < 7 && entry->types[k]; k++) {
                    char name[32];
                    snprintf(name, sizeof name, "ARG_NAME_%ld", k);
                    t_xmltree_node *a = element(doc, args, s.arg);
                    set_sym(a, s.name, gensym(name));
                    set_sym(a, s.type, arg_type(entry->types[k]));
                    set_long(a, s.optional, 0);
                }
            }
        }
        object_refpage_addtext(doc, m, s.digest, nullptr);
        object_refpage_addtext(doc, m, s.description, nullptr);
    }
    linklist_chuck(entries);
}

}  // namespace

KIV_EXPORT t_xmltree_node *object_refpage_attributelist(kivclass *c, object *x,
                                                        t_xmltree_document *doc,
                                                        t_xmltree_node *parent, long jbox_page,
                                                        long)
{
    const refpage::Syms &s = syms();
    if (!c || !doc || !parent)
        return nullptr;
    std::vector<symbol *> names;
    long count = 0;
    symbol **got = nullptr;
    class_attr_getnames(c, &count, &got);
    names.assign(got, got + std::max(count, 0L));
    sysmem_freeptr(got);
    got = nullptr, count = 0;
    if (x)
        object_attr_getnames(x, &count, &got);
    for (long i = 0; i < count; i++)
        if (std::find(names.begin(), names.end(), got[i]) == names.end())
            names.push_back(got[i]);
    sysmem_freeptr(got);
    std::sort(names.begin(), names.end(),
              [](symbol *a, symbol *b) { return strcmp(a->name, b->name) < 0; });
    t_xmltree_node *list = object_refpage_addelement(doc, parent, s.attributelist);
    for (symbol *n : names) {
        object *attr = class_attr_get(c, n);
        if (!attr)
            continue;
        bool boxattr = (((t_attr *)attr)->flags & ATTR_FLAG_BOXATTR) ||
                       (x && object_attr_attr_getlong(x, n, s.jboxattr));
        if (boxattr != (jbox_page != 0))
            continue;
        object *owner = x ? x : attr;
        if (x && !object_attr_usercanget(x, n) && !object_attr_usercanset(x, n))
            continue;
        if (x && object_attr_attr_getlong(x, n, s.invisible) &&
            !object_attr_attr_getlong(x, n, s.obsolete))
            continue;
        if (x && object_attr_attr_getlong(x, n, s.undocumented))
            continue;
        t_xmltree_node *e = object_refpage_addelement_nameattr(doc, list, s.attribute, n);
        if (x)
            attr_access(e, owner, n);
        set_sym(e, s.type, kivtype(((t_attr *)attr)->type));
        set_long(e, s.size, attr_size(attr));
        std::string label = x ? attr_label(x, n) : std::string();
        object_refpage_addtext(doc, e, s.digest, label.empty() ? nullptr : label.c_str());
        object_refpage_addtext(doc, e, s.description, nullptr);
        attr_attrs(doc, e, attr);
    }
    if (!list->firstchild) {
        xmltree_node_removechild(parent, list);
        return nullptr;
    }
    xmltree_node_sortchildlist(list, xmltree_element_symcompare);
    return list;
}

KIV_EXPORT long object_refpage_generate(kivclass *c, object *x, object *box, symbol *classname,
                                        t_xmltree_document *doc, long final)
{
    const refpage::Syms &s = syms();
    if (!c || !doc)
        return -1;
    bool jbox_page = classname == s.jbox;
    xmltree_document_createheader(doc, _sym_utf_8);
    xmltree_document_createprocessinginstruction(
        doc, gensym("xml-stylesheet"), gensym("href=\"./_oqz_ref.xsl\" type=\"text/xsl\""));
    t_xmltree_node *d = &doc->node;
    comment(doc, d,
            final ? "This is an automatically generated file. DO NOT EDIT THIS FILE DIRECTLY. "
                    "Rather, use the _ref.xml files found in the 'edits' folder."
                  : "Data marked TEXT_HERE, INLET_TYPE, OUTLET_TYPE, ARG_NAME and ARG_TYPE need "
                    "to be filled in");
    t_xmltree_node *root = element(doc, d, s.oqzobject);
    symbol *name = jbox_page                                             ? s.jbox
                   : (classname == s.jpatcher || classname == s.patcher) ? s.patcher
                   : classname                                           ? classname
                                                                         : c->name;
    set_sym(root, s.name, name);
    set_sym(root, s.module, s.empty);
    set_sym(root, s.category, s.empty);
    object_refpage_addtext(doc, root, s.digest, nullptr);
    object_refpage_addtext(doc, root, s.description, nullptr);
    comment(doc, root, "METADATA");
    t_xmltree_node *meta = element(doc, root, s.metadatalist);
    object_refpage_addtext_nameattr(doc, meta, s.metadata, s.author, "Orvane");
    if (!object_refpage_insert_finderdata(doc, meta, jbox_page ? s.jbox : name))
        object_refpage_addtext_nameattr(doc, meta, s.metadata, s.tag, nullptr);
    if (!jbox_page) {
        comment(doc, root, "INLETS");
        if (x && box && !c->noinlet)
            io_list(doc, root, x, box, true);
        comment(doc, root, "OUTLETS");
        if (x && box)
            io_list(doc, root, x, box, false);
        comment(doc, root, "ARGUMENTS");
        t_xmltree_node *args = element(doc, root, s.objarglist);
        t_xmltree_node *arg = element(doc, args, s.objarg);
        set_sym(arg, s.id, gensym("0"));
        set_sym(arg, s.name, gensym("OBJARG_NAME"));
        set_sym(arg, s.type, gensym("OBJARG_TYPE"));
        set_long(arg, s.optional, 0);
        object_refpage_addtext(doc, arg, s.digest, nullptr);
        object_refpage_addtext(doc, arg, s.description, nullptr);
        long flags = (class_is_ui(c) ? REFPAGE_MESSLIST_LEVEL1 : 0) | REFPAGE_MESSLIST_PRIVATE;
        if (x && object_attr_get(x, s.parameter_enable)) {
            comment(doc, root, "parameter");
            element(doc, root, s.parameter);
        }
        comment(doc, root, "MESSAGES");
        method_list(doc, root, c, x, flags);
    }
    comment(doc, root, "ATTRIBUTES");
    object_refpage_attributelist(c, x, doc, root, jbox_page, 0);
    if (!jbox_page) {
        comment(doc, root, "EXAMPLE");
        t_xmltree_node *ex = element(doc, element(doc, root, s.examplelist), s.example);
        set_sym(ex, s.caption, s.empty);
        set_sym(ex, s.img, s.empty);
        comment(doc, root, "SEEALSO");
        t_xmltree_node *see = element(doc, root, s.seealsolist);
        object_refpage_addtext_nameattr(doc, see, s.seealso, _sym_bogus, nullptr);
    }
    return 0;
}
