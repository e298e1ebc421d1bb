// The XML tree: the node classes, tree edits, attributes, node values and
// character data. Used by externals through the xmltree API, by the reader
// that builds trees and by the writer. Child edits take the global critical
// region; the rest is main-thread only.

#include "core/values/xmltree_parts.h"

#include "core/base/threadbuffer.h"
#include "core/objects/callcast.h"
#include "core/values/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/tokenizer.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace xmltree_parts;

namespace xmltree_parts {

// Empty until xmltree_init fills it. Later code compares these symbols by pointer, which works
// because gensym gives one symbol per name.
Syms g_syms;
// Null until xmltree_init has run. They do two jobs: node_alloc makes objects from them, and
// type_of_class tells a node's type by comparing its class with them.
kivclass *g_document_class, *g_element_class, *g_attribute_class;
kivclass *g_text_class, *g_comment_class, *g_cdata_class;

// Copies n bytes and adds a terminating zero, so the result serves both as counted data and as a C
// string. With n = 0 it still returns a one-byte block, so a null result means that memory ran
// out. The caller owns the block and releases it with sysmem_freeptr.
char *copy_bytes(const char *s, size_t n)
{
    char *p = (char *)sysmem_newptr((t_ptr_size)n + 1);
    if (!p)
        return nullptr;
    // Skipped for n = 0, since s may then be null and memcpy must not be given a null pointer even
    // for zero bytes.
    if (n)
        memcpy(p, s, n);
    p[n] = 0;
    return p;
}

}  // namespace xmltree_parts

namespace {

constexpr long kMaxValueAtoms = 2048;  // what the attribute reports as its size

// ---- Making and freeing nodes ----

symbol *type_of_class(kivclass *c)
{
    // The comparison has meaning only once the class pointers are set, which is why
    // xmltree_node_new runs xmltree_init before it asks. A class that is none of the six gets the
    // empty symbol as its type.
    return c == g_document_class    ? syms().document
           : c == g_element_class   ? syms().element
           : c == g_attribute_class ? syms().attribute
           : c == g_text_class      ? syms().text
           : c == g_comment_class   ? syms().comment
           : c == g_cdata_class     ? syms().cdata
                                    : syms().empty;
}

// The shared way to make a node of any class: allocates the object, sets the node fields through
// xmltree_node_new, then applies the name and owner. A null class or a failed allocation gives
// nullptr. The fields that a larger struct adds after the node part are not touched here.
t_xmltree_node *node_alloc(kivclass *c, symbol *name, t_xmltree_node *owner)
{
    auto *n = c ? (t_xmltree_node *)object_alloc(c) : nullptr;
    if (!n)
        return nullptr;
    xmltree_node_new(n);
    // A null name keeps the one from xmltree_node_new, which for a character data node is its
    // type, such as the symbol of text.
    if (name)
        n->name = name;
    n->ownerdocument = owner;
    return n;
}

// Returns the node to the state without a value, whichever form it had. Objects inside an atom
// value belong to the node and are freed with it, so pointers to them taken from a getter are dead
// after this.
void value_clear(t_xmltree_node *x)
{
    if (x->value) {
        for (int64_t i = 0; i < x->value_count; ++i)
            if (x->value[i].type == ATOM_OBJ && x->value[i].value.obj)
                object_free(x->value[i].value.obj);
        sysmem_freeptr(x->value);
    }
    sysmem_freeptr(x->value_text);
    x->value = nullptr;
    x->value_count = 0;
    x->value_text = nullptr;
    // The kind must be reset along with the pointers, because the readers choose by value_kind
    // whether to look at the atoms or at the text.
    x->value_kind = XMLTREE_VALUE_NONE;
}

// The classes are made on first use, so that the constructors work before
// the object layer's start-up has run xmltree_init.
kivclass *ready(kivclass *const &c)
{
    // c is a reference to the global pointer, so the return below sees the value that xmltree_init
    // has just stored. With a pointer passed by value the first call would still return null.
    if (!c)
        xmltree_init();
    return c;
}

}  // namespace

// Sets the node part of a fresh object: type from its class, and no value, relatives, attributes
// or owner. It overwrites pointers without freeing what they held, so it is for new nodes and not
// for resetting one in use.
KIV_EXPORT t_xmltree_node *xmltree_node_new(t_xmltree_node *x)
{
    if (!x)
        return nullptr;
    if (!g_document_class)
        xmltree_init();
    // The type has to be set before the name, which is taken from it for character data nodes.
    x->type = type_of_class(object_class(x));
    x->name = is_charnode(x) ? x->type : syms().empty;
    x->value = nullptr;
    x->value_count = 0;
    x->value_text = nullptr;
    x->parent = nullptr;
    x->children = nullptr;
    x->firstchild = x->lastchild = nullptr;
    x->previoussibling = x->nextsibling = nullptr;
    x->attributes = nullptr;
    x->ownerdocument = nullptr;
    x->value_kind = XMLTREE_VALUE_NONE;
    return x;
}

// Releases what the node holds: its value, its child list and its attribute list. It neither frees
// the node's own memory nor takes the node out of its parent's list, so a node still in a tree is
// to be removed through its parent.
KIV_EXPORT void xmltree_node_free(t_xmltree_node *x)
{
    if (!x)
        return;
    value_clear(x);
    if (x->children)
        object_free(x->children);
    if (x->attributes)
        object_free(x->attributes);
    // Cleared so that nothing reached through this node afterwards follows a pointer into the
    // freed lists.
    x->children = x->attributes = nullptr;
    x->firstchild = x->lastchild = nullptr;
}

// Sets up the shared node part first, then starts with no character data: a null pointer with
// length 0, which data_of reads as an empty string.
KIV_EXPORT t_xmltree_charnode *xmltree_charnode_new(t_xmltree_charnode *x)
{
    if (!x)
        return nullptr;
    xmltree_node_new(&x->node);
    x->length = 0;
    x->data = nullptr;
    return x;
}

// The character data goes first and the shared node part last, the reverse of the order in
// xmltree_charnode_new.
KIV_EXPORT void xmltree_charnode_free(t_xmltree_charnode *x)
{
    if (!x)
        return;
    sysmem_freeptr(x->data);
    x->data = nullptr;
    x->length = 0;
    xmltree_node_free(&x->node);
}

// A document owns its converter object besides what any node holds; the rest goes through
// xmltree_node_free.
KIV_EXPORT void xmltree_document_free(t_xmltree_document *x)
{
    if (!x)
        return;
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    xmltree_node_free(&x->node);
}

// Makes an element outside any document: it has no owner and no parent. xmltree_node_appendchild
// gives it an owner when it is put into a tree.
KIV_EXPORT t_xmltree_element *xmltree_element_new(symbol *tag)
{
    return (t_xmltree_element *)node_alloc(ready(g_element_class), tag, nullptr);
}

KIV_EXPORT void xmltree_element_free(t_xmltree_element *x)
{
    xmltree_node_free((t_xmltree_node *)x);
}

KIV_EXPORT t_xmltree_attribute *xmltree_attribute_new(symbol *name)
{
    return (t_xmltree_attribute *)node_alloc(ready(g_attribute_class), name, nullptr);
}

KIV_EXPORT void xmltree_attribute_free(t_xmltree_attribute *x)
{
    xmltree_node_free((t_xmltree_node *)x);
}

// Passing no name leaves the name equal to the type, as xmltree_node_new sets it for character
// data. The comment and cdata constructors work the same way.
KIV_EXPORT t_xmltree_text *xmltree_text_new(void)
{
    return (t_xmltree_text *)node_alloc(ready(g_text_class), nullptr, nullptr);
}

KIV_EXPORT void xmltree_text_free(t_xmltree_text *x) { xmltree_charnode_free(x); }

KIV_EXPORT t_xmltree_comment *xmltree_comment_new(void)
{
    return (t_xmltree_comment *)node_alloc(ready(g_comment_class), nullptr, nullptr);
}

KIV_EXPORT void xmltree_comment_free(t_xmltree_comment *x) { xmltree_charnode_free(x); }

KIV_EXPORT t_xmltree_cdata *xmltree_cdata_new(void)
{
    return (t_xmltree_cdata *)node_alloc(ready(g_cdata_class), nullptr, nullptr);
}

KIV_EXPORT void xmltree_cdata_free(t_xmltree_cdata *x) { xmltree_charnode_free(x); }

// An ordering test for sorting, not a three-way comparison: it gives 1 when a's name sorts before
// or equals b's, else 0. For names a and b it returns 1, for b and a 0, and for two equal names 1.
// The order is by bytes, so capitals come before small letters.
KIV_EXPORT long xmltree_element_symcompare(void *a, void *b)
{
    auto *x = (t_xmltree_node *)a, *y = (t_xmltree_node *)b;
    return strcmp(name_of(x), name_of(y)) <= 0;
}

KIV_EXPORT long xmltree_attr_symcompare(void *a, void *b)
{
    return xmltree_element_symcompare(a, b);
}

namespace {}  // namespace

namespace xmltree_parts {

// Makes a character data node owned by doc, which must not be null since its address is taken
// here. text needs no terminator, as length alone says how much is copied. A null text gives a
// node without data.
t_xmltree_charnode *charnode_make(kivclass *c, symbol *name, t_xmltree_document *doc,
                                  const char *text, size_t length)
{
    auto *n = (t_xmltree_charnode *)node_alloc(c, name, &doc->node);
    if (n && text) {
        n->data = copy_bytes(text, length);
        // If the copy failed the length stays 0, so length never promises bytes that data does not
        // hold. The node itself is still returned.
        n->length = n->data ? (int64_t)length : 0;
    }
    return n;
}

// Replaces the whole character data. The edit methods all work this way: they take a string from
// data_of, change it and store it here, so the length and the terminator are kept in one place.
void set_data(t_xmltree_charnode *x, std::string data)
{
    char *p = copy_bytes(data.data(), data.size());
    if (!p)
        return;
    // The old bytes are freed only after the new copy exists, so when memory runs out the node
    // keeps its former data and length.
    sysmem_freeptr(x->data);
    x->data = p;
    x->length = (int64_t)data.size();
}

// Uses the stored length and not the terminator, so zero bytes within the data survive an edit.
std::string data_of(const t_xmltree_charnode *x)
{
    return x->data ? std::string(x->data, (size_t)x->length) : std::string();
}

}  // namespace xmltree_parts

namespace {

// ---- Children ----

class Region
{
public:
    // Holds the global critical region for the life of the object, so a tree edit leaves it on
    // every return path, early ones included.
    Region() { critical_enter(0); }
    ~Region() { critical_exit(0); }
    // Not copyable: a copy would leave the region a second time for a single entry.
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
};

// Sets first and last child and every sibling link from the list's order.
void relink(t_xmltree_node *x)
{
    // A node that never had a child has no list, which here counts as an empty one and leaves both
    // end pointers null.
    long n = x->children ? linklist_getsize(x->children) : 0;
    t_xmltree_node *prev = nullptr;
    x->firstchild = x->lastchild = nullptr;
    for (long i = 0; i < n; ++i) {
        auto *c = (t_xmltree_node *)linklist_getindex(x->children, i);
        // An empty slot in the list is passed over, so the siblings on its two sides are linked to
        // each other.
        if (!c)
            continue;
        c->previoussibling = prev;
        c->nextsibling = nullptr;
        if (prev)
            prev->nextsibling = c;
        else
            x->firstchild = c;
        prev = c;
    }
    // prev is now the last node seen, or null for an empty list, so firstchild and lastchild are
    // null together.
    x->lastchild = prev;
}

// The child list is made with the first child, so code that reads children must allow for null.
// Returns false when the list cannot be made.
bool ensure_children(t_xmltree_node *x)
{
    if (!x->children)
        x->children = linklist_new();
    return x->children != nullptr;
}

// Takes a node out of the children of its current parent, without freeing
// it, so that it is never held by two lists.
void detach(t_xmltree_node *child)
{
    t_xmltree_node *old = child->parent;
    // The parent pointer alone is not relied on: the node is taken out only if the parent's list
    // really has it. relink then closes the gap between its former siblings.
    if (old && old->children && linklist_objptr2index(old->children, child) >= 0) {
        linklist_chuckobject(old->children, child);
        relink(old);
    }
    child->parent = nullptr;
    child->previoussibling = child->nextsibling = nullptr;
}

// Guards against cycles by walking from x up to the root. With a holding b and b holding c, a
// counts as an ancestor of c, so a cannot be put under c. Without this the recursive walks down
// the tree would never end.
bool is_ancestor_or_self(const t_xmltree_node *candidate, const t_xmltree_node *x)
{
    for (const t_xmltree_node *n = x; n; n = n->parent)
        if (n == candidate)
            return true;
    return false;
}

// Collects in document order, each node before its children, and x itself is included when its
// name matches. The recursion goes one call deeper per tree level.
void collect_by_tag(t_xmltree_node *x, symbol *tag, t_linklist *out)
{
    if (x->name == tag)
        linklist_append(out, x);
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        collect_by_tag(c, tag, out);
}

// Turns an empty result into nullptr, so callers of the tag searches get either a list with at
// least one node or null, never an empty list to release.
t_linklist *list_or_null(t_linklist *list)
{
    if (list && linklist_getsize(list) == 0) {
        linklist_chuck(list);
        return nullptr;
    }
    return list;
}

// ---- Values ----

bool getter_output(long n, const atom *src, long *count, atom **atoms)
{
    // There are two ways to receive the atoms. A caller with its own array passes it with its
    // capacity in *count: 5 atoms into room for 2 copies 2 and sets *count to 2. With a zero count
    // or a null array a new one is allocated, which the caller frees. Both variables must
    // therefore be initialised before the call.
    if (*count > 0 && *atoms) {
        long k = std::min(*count, n);
        if (k > 0)
            memcpy(*atoms, src, (size_t)k * sizeof(atom));
        *count = k;
        return true;
    }
    *count = n;
    *atoms = nullptr;
    // No atoms is a success with a null array, not a failed allocation.
    if (n == 0)
        return true;
    *atoms = (atom *)sysmem_newptr((t_ptr_size)n * sizeof(atom));
    if (!*atoms) {
        *count = 0;
        return false;
    }
    memcpy(*atoms, src, (size_t)n * sizeof(atom));
    return true;
}

// Parses a text value into atoms with the tokenizer, until readatom finds no more. The text stays
// the stored form, so this work is done again at each read.
std::vector<atom> text_atoms(const char *text)
{
    std::vector<atom> out;
    // A tag type that is never defined: it only makes this instantiation of thread_buffer distinct
    // from those for other uses.
    struct XmlTextAtomsToken;
    char *token = thread_buffer<XmlTextAtomsToken, char, TOKENIZER_BUFSIZE>();
    char *cursor = const_cast<char *>(text);
    long pos = 0, length = (long)strlen(text);
    atom a;
    while (readatom(token, &cursor, &pos, length, &a))
        out.push_back(a);
    return out;
}

// Writes each atom followed by a space and drops the last space at the end. The integer 1, a comma
// and the symbol foo give "1, foo".
std::string atoms_text(long count, const atom *atoms)
{
    std::string s;
    char buf[64];
    for (long i = 0; i < count; ++i) {
        const atom &a = atoms[i];
        switch (a.type) {
        case ATOM_LONG:
            snprintf(buf, sizeof buf, "%" PRId64 " ", a.value.integer);
            s += buf;
            break;
        case ATOM_FLOAT: {
            snprintf(buf, sizeof buf, "%f", a.value.real);
            std::string f = buf;
            // Only zeros are trimmed and the decimal point stays: 0.5 goes from "0.500000" to
            // "0.5", and 2.0 from "2.000000" to "2.", which still differs from the integer 2.
            while (!f.empty() && f.back() == '0')
                f.pop_back();
            s += f + " ";
            break;
        }
        case ATOM_SYM:
            if (a.value.sym)
                s += std::string(a.value.sym->name) + " ";
            break;
        case ATOM_OBJ:
            // An object has no text of its own, so its class name stands for it. The validity test
            // comes first because the class is read through the pointer.
            if (atom_objectvalid(a.value.obj))
                s += std::string(object_classname(a.value.obj)->name) + " ";
            else
                s += "pointer ";
            break;
        case ATOM_COMMA:
            // Takes back the space of the atom before, so the comma stands directly after it.
            if (!s.empty() && s.back() == ' ')
                s.pop_back();
            s += ", ";
            break;
        case ATOM_DOLLAR:
            snprintf(buf, sizeof buf, "$%" PRId64 " ", a.value.integer);
            s += buf;
            break;
        case ATOM_DOLLSYM:
            if (a.value.sym)
                s += "$" + std::string(a.value.sym->name) + " ";
            break;
        default:
            break;
        }
    }
    if (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

}  // namespace

namespace xmltree_parts {

// A value set as text comes back exactly as it was given; a value set as atoms is formatted by
// atoms_text. A node without a value gives an empty string.
std::string value_string(t_xmltree_node *x)
{
    if (x->value_kind == XMLTREE_VALUE_TEXT && x->value_text)
        return x->value_text;
    if (x->value_kind == XMLTREE_VALUE_ATOMS)
        return atoms_text((long)x->value_count, x->value);
    return std::string();
}

}  // namespace xmltree_parts

namespace {

// The node's value as a new array (caller frees), and its count.
std::vector<atom> value_atoms(t_xmltree_node *x)
{
    // Both must start empty: they ask getter_output for a new array, and for a node without a
    // value xmltree_node_getnodevalue returns without touching them.
    long n = 0;
    atom *a = nullptr;
    xmltree_node_getnodevalue(x, nullptr, &n, &a);
    // With a null array the range is empty, whatever n holds.
    std::vector<atom> out(a, a + (a ? n : 0));
    sysmem_freeptr(a);
    return out;
}

// A missing attribute and one without a value both give an empty vector, so the typed getters fall
// back to their defaults in either case.
std::vector<atom> attribute_atoms(t_xmltree_node *x, symbol *name)
{
    long n = 0;
    atom *a = nullptr;
    if (xmltree_element_getattribute(x, name, &n, &a) != 0)
        return {};
    std::vector<atom> out(a, a + (a ? n : 0));
    sysmem_freeptr(a);
    return out;
}

template <typename T, typename F> std::vector<atom> to_atoms(long count, const T *values, F set)
{
    // A negative count is treated as zero, where the cast alone would ask for a huge vector.
    std::vector<atom> out((size_t)std::max(count, 0L));
    for (long i = 0; i < count; ++i)
        set(&out[(size_t)i], values[i]);
    return out;
}

template <typename T, typename F>
long from_atoms(const std::vector<atom> &atoms, long room, T *values, F get)
{
    // Copies no more than room values but returns the number available: with 5 atoms and room for
    // 2, two are written and 5 is returned. A null values array copies nothing and so just asks
    // for the count.
    for (long i = 0; values && i < room && i < (long)atoms.size(); ++i)
        values[i] = get(&atoms[(size_t)i]);
    return (long)atoms.size();
}

// These wrappers give the atom calls exact parameter and result types, so that they can be passed
// to to_atoms and from_atoms as plain functions.
void set_long(atom *a, int64_t v) { atom_setlong(a, v); }
void set_float(atom *a, float v) { atom_setfloat(a, v); }
void set_sym(atom *a, symbol *v) { atom_setsym(a, v); }
int64_t get_long(const atom *a) { return atom_getlong(a); }
float get_float(const atom *a) { return (float)atom_getfloat(a); }
symbol *get_sym(const atom *a) { return atom_getsym(a); }

// ---- Class set-up ----

void add_offset_attr(kivclass *c, const char *name, const char *type, long offset)
{
    // With no getter or setter the attribute works directly on the field at this byte offset, so
    // the offset and the type name must match the field.
    class_addattr(c, (object *)attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset));
}

// Makes a class with the interface common to nodes, but does not register it: the caller first
// adds the messages and attributes of its own.
kivclass *make_class(const char *name, method ctor, method dtor, long size, short arg)
{
    kivclass *c = class_new(name, ctor, dtor, size, nullptr, arg, 0);
    xmltree_node_addinterface(c);
    return c;
}

}  // namespace

// Setter of the filename attribute. Setting it with no atoms resets the name to the empty symbol
// rather than leaving the old one.
KIV_EXPORT long xmltree_document_filename(t_xmltree_document *x, void *, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    x->filename = count > 0 && atoms ? atom_getsym(atoms) : syms().empty;
    return 0;
}

KIV_EXPORT void xmltree_node_addinterface(kivclass *c)
{
    if (!c)
        return;
    struct {
        const char *name;
        method fn;
    } table[] = {
        {"insertbefore", as_method(xmltree_node_insertbefore)},
        {"replacechild", as_method(xmltree_node_replacechild)},
        {"removechild", as_method(xmltree_node_removechild)},
        {"appendchild", as_method(xmltree_node_appendchild)},
        {"haschildnodes", as_method(xmltree_node_haschildnodes)},
        {"clonenode", as_method(xmltree_node_clonenode)},
        {"removeallchildren", as_method(xmltree_node_removeallchildren)},
        {"setnodevalueasstring", as_method(xmltree_node_setnodevalasstring)},
        {"getnodevalueasstring", as_method(xmltree_node_getnodevalasstring)},
        {"setnodevalueasatoms", as_method(xmltree_node_nodevalue)},
        {"getnodevalueasatoms", as_method(xmltree_node_getnodevalue)},
        {"sortchildnodes", as_method(xmltree_node_sortchildlist)},
    };
    for (auto &m : table)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);

    // The offsets are within t_xmltree_node, so each node struct must begin with its node part. As
    // these attributes read the fields directly, the links have to be right after an edit, which
    // is why the tree edits refresh them at once.
    add_offset_attr(c, "nodename", "symbol", offsetof(t_xmltree_node, name));
    add_offset_attr(c, "nodetype", "symbol", offsetof(t_xmltree_node, type));
    add_offset_attr(c, "parentnode", "object", offsetof(t_xmltree_node, parent));
    add_offset_attr(c, "childnodes", "object", offsetof(t_xmltree_node, children));
    add_offset_attr(c, "firstchild", "object", offsetof(t_xmltree_node, firstchild));
    add_offset_attr(c, "lastchild", "object", offsetof(t_xmltree_node, lastchild));
    add_offset_attr(c, "previoussibling", "object", offsetof(t_xmltree_node, previoussibling));
    add_offset_attr(c, "nextsibling", "object", offsetof(t_xmltree_node, nextsibling));
    add_offset_attr(c, "attributes", "object", offsetof(t_xmltree_node, attributes));
    add_offset_attr(c, "ownerdocument", "object", offsetof(t_xmltree_node, ownerdocument));
    // Unlike the others this attribute needs accessors: a value set as text is in value_text with
    // value_count 0, and becomes atoms only in the getter. The setter frees the old value before
    // it stores the new one.
    class_addattr(c, (object *)attr_offset_array_new(
                         "nodevalue", gensym("atom"), kMaxValueAtoms, 0,
                         as_method(xmltree_node_getnodevalue), as_method(xmltree_node_nodevalue),
                         offsetof(t_xmltree_node, value_count), offsetof(t_xmltree_node, value)));
}

// Includes the node interface, so a class that calls this must not also go through make_class.
KIV_EXPORT void xmltree_charnode_addinterface(kivclass *c)
{
    if (!c)
        return;
    xmltree_node_addinterface(c);
    class_addmethod(c, as_method(xmltree_charnode_substringdata), "substringdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_appenddata), "appenddata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_insertdata), "insertdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_deletedata), "deletedata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_replacedata), "replacedata", ATOM_CANT, 0);
    add_offset_attr(c, "length", "long", offsetof(t_xmltree_charnode, length));
}

// Makes and registers the node classes once; later calls return at once. It is reached both from
// start-up and from the first constructor that needs a class.
KIV_EXPORT void xmltree_init(void)
{
    if (g_document_class)
        return;
    // The symbols fill the members of Syms by position, so this order must follow the order of
    // their declaration.
    g_syms = {gensym(""),          gensym("document"), gensym("element"), gensym("attribute"),
              gensym("text"),      gensym("comment"),  gensym("cdata"),   gensym("nodevalue"),
              gensym("specified"), gensym("utf-8"),    gensym("utf-16"),  gensym("iso-8859-1"),
              gensym("us-ascii")};
    symbol *nobox = gensym("nobox");

    kivclass *c = make_class("xmltree_document", as_method(xmltree_document_new),
                             as_method(xmltree_document_free), sizeof(t_xmltree_document), 0);
    struct {
        const char *name;
        method fn;
        short type;
    } doc_messages[] = {
        {"read", as_method(xmltree_document_read), ATOM_GIMME},
        {"write", as_method(xmltree_document_write), ATOM_GIMME},
        {"createelement", as_method(xmltree_document_createelement), ATOM_CANT},
        {"createtextnode", as_method(xmltree_document_createtextnode), ATOM_CANT},
        {"createcomment", as_method(xmltree_document_createcomment), ATOM_CANT},
        {"createcdatasection", as_method(xmltree_document_createcdatasection), ATOM_CANT},
        {"createheader", as_method(xmltree_document_createheader), ATOM_CANT},
        {"createprocessinginstruction", as_method(xmltree_document_createprocessinginstruction),
         ATOM_CANT},
        {"createattribute", as_method(xmltree_document_createattribute), ATOM_CANT},
        {"getelementsbytagname", as_method(xmltree_document_getelementsbytagname), ATOM_CANT},
        {"readbuffer", as_method(xmltree_document_read_frombuffer), ATOM_CANT},
    };
    for (auto &m : doc_messages)
        class_addmethod(c, m.fn, m.name, m.type, 0);
    class_addmethod(c, as_method(xmltree_document_print), "print", 0);
    class_addattr(c, (object *)attr_offset_new("filename", gensym("symbol"), 0, nullptr,
                                               as_method(xmltree_document_filename),
                                               offsetof(t_xmltree_document, filename)));
    class_register(nobox, c);
    // This pointer is also the mark, tested at the top, that set-up has been done. The remaining
    // classes are made further on in the same call.
    g_document_class = c;

    // ATOM_DEFSYM matches the one symbol, the tag, that the constructor takes; the document
    // constructor above takes nothing.
    c = make_class("xmltree_element", as_method(xmltree_element_new),
                   as_method(xmltree_element_free), sizeof(t_xmltree_element), ATOM_DEFSYM);
    struct {
        const char *name;
        method fn;
    } element_messages[] = {
        {"getattribute", as_method(xmltree_element_getattribute)},
        {"setattribute", as_method(xmltree_element_setattribute)},
        {"removeattribute", as_method(xmltree_element_removeattribute)},
        {"getattributenode", as_method(xmltree_element_getattributenode)},
        {"setattributenode", as_method(xmltree_element_setattributenode)},
        {"removeattributenode", as_method(xmltree_element_removeattributenode)},
        {"getelementsbytagname", as_method(xmltree_element_getelementsbytagname)},
    };
    for (auto &m : element_messages)
        class_addmethod(c, m.fn, m.name, ATOM_CANT, 0);
    // tagname reads the same field as nodename, so the two always agree.
    add_offset_attr(c, "tagname", "symbol", offsetof(t_xmltree_node, name));
    class_register(nobox, c);
    g_element_class = c;

    c = make_class("xmltree_attribute", as_method(xmltree_attribute_new),
                   as_method(xmltree_attribute_free), sizeof(t_xmltree_attribute), ATOM_DEFSYM);
    add_offset_attr(c, "name", "symbol", offsetof(t_xmltree_node, name));
    add_offset_attr(c, "specified", "long", offsetof(t_xmltree_attribute, specified));
    class_register(nobox, c);
    g_attribute_class = c;

    struct {
        kivclass **slot;
        const char *name;
        method ctor, dtor, split;
    } charclasses[] = {
        {&g_text_class, "xmltree_text", as_method(xmltree_text_new), as_method(xmltree_text_free),
         as_method(xmltree_text_splittext)},
        {&g_comment_class, "xmltree_comment", as_method(xmltree_comment_new),
         as_method(xmltree_comment_free), nullptr},
        {&g_cdata_class, "xmltree_cdata", as_method(xmltree_cdata_new),
         as_method(xmltree_cdata_free), as_method(xmltree_cdata_splittext)},
    };
    for (auto &k : charclasses) {
        // Calls class_new directly and not make_class, since xmltree_charnode_addinterface already
        // adds the node interface. The three classes share one struct and differ in name,
        // constructor, destructor and splittext.
        c = class_new(k.name, k.ctor, k.dtor, sizeof(t_xmltree_charnode), nullptr, 0, 0);
        xmltree_charnode_addinterface(c);
        // Comments have no split function in the table and so do not get the message.
        if (k.split)
            class_addmethod(c, k.split, "splittext", ATOM_CANT, 0);
        class_register(nobox, c);
        *k.slot = c;
    }
}

// ---- Tree operations ----

KIV_EXPORT long xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *child)
{
    // Refuses to put a node under itself or under one of its own descendants, which would close a
    // loop in the tree.
    if (!x || !child || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    // The child leaves its former parent first, so appending a node that is already a child of x
    // moves it to the end. If the list for x then cannot be made, the child is left without a
    // parent.
    detach(child);
    if (!ensure_children(x))
        return -1;
    linklist_append(x->children, child);
    // Links only the new end instead of calling relink, which would walk the whole list. lastchild
    // is read after detach, which may have changed it when x was the former parent.
    child->previoussibling = x->lastchild;
    child->nextsibling = nullptr;
    if (x->lastchild)
        x->lastchild->nextsibling = child;
    else
        x->firstchild = child;
    x->lastchild = child;
    child->parent = x;
    // A document has no owner of its own, so for its direct children x itself is the owner. Only
    // the child is updated, not the nodes below it.
    child->ownerdocument = x->ownerdocument ? x->ownerdocument : x;
    return 0;
}

KIV_EXPORT long xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *ref)
{
    // child and ref must differ, because detaching the child would also take away the position to
    // insert at.
    if (!x || !child || child == ref || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    detach(child);
    if (!ensure_children(x))
        return -1;
    // Looked up after detach, as the indexes may have moved. To put a before c in a, b, c, the
    // list is b, c by now and c is at 1, which gives b, a, c; the earlier index 2 would give b, c,
    // a. A null ref, or one that is not a child of x, puts the child first.
    long at = ref ? linklist_objptr2index(x->children, ref) : 0;
    linklist_insertindex(x->children, child, at < 0 ? 0 : at);
    child->parent = x;
    relink(x);
    return 0;
}

KIV_EXPORT long xmltree_node_replacechild(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *old)
{
    if (!x || !x->children || !old || !child || child == old || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    // This first lookup only checks that old is a child of x, before anything has changed. If it
    // is not, the call returns 0 and the new child stays where it was.
    long at = linklist_objptr2index(x->children, old);
    if (at < 0)
        return 0;
    detach(child);
    // Detaching may have shifted old when both are children of x. Replacing c by a in a, b, c
    // finds c at 2 first and at 1 now; inserting gives b, a, c, and deleting c leaves b, a.
    at = linklist_objptr2index(x->children, old);
    linklist_insertindex(x->children, child, at);
    child->parent = x;
    linklist_deleteobject(x->children, old);
    relink(x);
    return 0;
}

KIV_EXPORT long xmltree_node_removechild(t_xmltree_node *x, t_xmltree_node *child)
{
    if (!x || !x->children || !child)
        return -1;
    Region region;
    if (linklist_objptr2index(x->children, child) < 0)
        return 0;
    // Uses linklist_deleteobject and not detach, which is for a node that lives on elsewhere.
    // relink must follow, since the neighbours still point at the removed node.
    linklist_deleteobject(x->children, child);
    relink(x);
    return 0;
}

KIV_EXPORT long xmltree_node_removeallchildren(t_xmltree_node *x)
{
    if (!x)
        return -1;
    if (x->children)
        object_free(x->children);
    // Back to the state of a node that never had children; ensure_children makes a new list at the
    // next insertion.
    x->children = nullptr;
    x->firstchild = x->lastchild = nullptr;
    return 0;
}

KIV_EXPORT long xmltree_node_haschildnodes(t_xmltree_node *x)
{
    // The size has to be tested as well, because the list stays in place after its last child is
    // removed.
    return x && x->children && linklist_getsize(x->children) > 0 ? 1 : 0;
}

KIV_EXPORT long xmltree_node_sortchildlist(t_xmltree_node *x, xmltree_comparefn compare)
{
    if (!x || !x->children || !compare)
        return -1;
    linklist_sort(x->children, compare);
    relink(x);  // the relatives follow the new order
    return 0;
}

KIV_EXPORT void *xmltree_node_clonenode(t_xmltree_node *, long) { return nullptr; }

// Looks at the direct children only, without x itself, and in sibling order. The result holds the
// tree's own nodes and not copies, so it must be released without freeing them.
KIV_EXPORT t_linklist *xmltree_element_getchildrenbytagname(t_xmltree_node *x, symbol *tag)
{
    if (!x || !tag)
        return nullptr;
    t_linklist *out = linklist_new();
    for (t_xmltree_node *c = x->firstchild; out && c; c = c->nextsibling)
        if (c->name == tag)
            linklist_append(out, c);
    return list_or_null(out);
}

// Searches the whole subtree, and x itself is in the result if its name is tag. As with the search
// of direct children, the nodes still belong to the tree.
KIV_EXPORT t_linklist *xmltree_element_getelementsbytagname(t_xmltree_node *x, symbol *tag)
{
    if (!x || !tag)
        return nullptr;
    t_linklist *out = linklist_new();
    if (out)
        collect_by_tag(x, tag, out);
    return list_or_null(out);
}

KIV_EXPORT t_linklist *xmltree_document_getelementsbytagname(t_xmltree_node *x, symbol *tag)
{
    return xmltree_element_getelementsbytagname(x, tag);
}

// ---- Creation ----

KIV_EXPORT t_xmltree_document *xmltree_document_new(void)
{
    // The class pointer is used directly below, so the classes must exist by now.
    if (!g_document_class)
        xmltree_init();
    auto *d = (t_xmltree_document *)node_alloc(g_document_class, syms().empty, nullptr);
    if (!d)
        return nullptr;
    d->encoding = syms().utf8;
    d->filename = syms().empty;
    d->pi_target = d->pi_data = syms().empty;
    // A document has no owner; xmltree_node_appendchild relies on this to recognise the top of the
    // tree.
    d->node.ownerdocument = nullptr;
    return d;
}

// The element knows its document as owner but is not yet in the tree: it has no parent until it is
// appended or inserted.
KIV_EXPORT t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, symbol *tag)
{
    if (!x || !tag)
        return nullptr;
    return (t_xmltree_element *)node_alloc(g_element_class, tag, &x->node);
}

// A null document is allowed, unlike for elements: xmltree_element_setattribute passes one when
// the element has no document yet. The attribute then has no owner.
KIV_EXPORT t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x,
                                                                 symbol *name)
{
    if (!name)
        return nullptr;
    return (t_xmltree_attribute *)node_alloc(g_attribute_class, name, x ? &x->node : nullptr);
}

KIV_EXPORT t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text)
{
    // strlen is called only for a text that is not null; a null text makes a node without data
    // rather than a failure.
    return x ? charnode_make(g_text_class, syms().text, x, text, text ? strlen(text) : 0) : nullptr;
}

KIV_EXPORT t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *x,
                                                             const char *text)
{
    return x ? charnode_make(g_comment_class, syms().comment, x, text, text ? strlen(text) : 0)
             : nullptr;
}

KIV_EXPORT t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *x,
                                                                const char *text)
{
    return x ? charnode_make(g_cdata_class, syms().cdata, x, text, text ? strlen(text) : 0)
             : nullptr;
}

// Only the four known encodings turn the header on: "UTF-8" becomes "utf-8" and is accepted. A
// null or unknown name turns the header off and sets the encoding back to UTF-8, and the call
// still returns 0.
KIV_EXPORT long xmltree_document_createheader(t_xmltree_document *x, symbol *encoding)
{
    if (!x)
        return -1;
    // Encoding names are compared without regard to case, as XML has them.
    std::string name = encoding ? encoding->name : "";
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char &ch : name)
        ch = (char)tolower((unsigned char)ch);
    symbol *s = gensym(name.c_str());
    if (s == syms().utf8 || s == syms().utf16 || s == syms().latin1 || s == syms().ascii) {
        x->header = 1;
        x->encoding = s;
    } else {
        x->header = 0;
        x->encoding = syms().utf8;
    }
    return 0;
}

// Makes no node: the instruction is kept in fields of the document. There is room for one, so a
// second call replaces the first. A null target or data is stored as the empty symbol.
KIV_EXPORT long xmltree_document_createprocessinginstruction(t_xmltree_document *x, symbol *target,
                                                             symbol *data)
{
    if (!x)
        return -1;
    x->pi = 1;
    x->pi_target = target ? target : syms().empty;
    x->pi_data = data ? data : syms().empty;
    return 0;
}

// ---- Attributes of elements ----

KIV_EXPORT t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_node *x, symbol *name)
{
    // An element without attributes has no list, so a null x and a missing list both end in
    // nullptr without a search.
    long n = x && x->attributes ? linklist_getsize(x->attributes) : 0;
    for (long i = 0; i < n; ++i) {
        auto *a = (t_xmltree_attribute *)linklist_getindex(x->attributes, i);
        if (a && a->node.name == name)
            return a;
    }
    return nullptr;
}

// Puts the attribute node itself into the element's list, not a copy, and keeps names unique
// there: a different node of the same name is removed first.
KIV_EXPORT long xmltree_element_setattributenode(t_xmltree_node *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    if (!x->attributes && !(x->attributes = linklist_new()))
        return -1;
    // The same node set twice must stop here. Otherwise the search by name below would find attr
    // itself and delete it before it is appended again.
    if (linklist_objptr2index(x->attributes, attr) >= 0)
        return 0;
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, attr->node.name);
    if (same)
        linklist_deleteobject(x->attributes, same);
    linklist_append(x->attributes, attr);
    return 0;
}

// Searches by the name of attr and not by its address, so the node removed is the element's own of
// that name. Finding none is not an error here, while xmltree_element_removeattribute returns -1
// for it.
KIV_EXPORT long xmltree_element_removeattributenode(t_xmltree_node *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, attr->node.name);
    if (same)
        linklist_deleteobject(x->attributes, same);
    return 0;
}

KIV_EXPORT long xmltree_element_removeattribute(t_xmltree_node *x, symbol *name)
{
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, name);
    if (!same)
        return -1;
    linklist_deleteobject(x->attributes, same);
    return 0;
}

// The two outputs are reset before the value is read, so the result is always a newly allocated
// array, even if the caller passed one. The caller frees it with sysmem_freeptr. For a missing
// attribute both are left as they were.
KIV_EXPORT long xmltree_element_getattribute(t_xmltree_node *x, symbol *name, long *count,
                                             atom **atoms)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a || !count || !atoms)
        return -1;
    *count = 0;
    *atoms = nullptr;
    return xmltree_node_getnodevalue(&a->node, nullptr, count, atoms);
}

KIV_EXPORT long xmltree_element_setattribute(t_xmltree_node *x, symbol *name, long count,
                                             atom *atoms)
{
    if (!x || !name)
        return -1;
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    // An existing attribute node is kept and only its value changes, so pointers to it stay valid.
    // A count of 0 clears the value but leaves the attribute on the element.
    if (a)
        return xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    // The owner for the new attribute: the document of x, x itself when it is a document, or none
    // for an element outside a tree.
    auto *doc = (t_xmltree_document *)(x->ownerdocument             ? x->ownerdocument
                                       : x->type == syms().document ? x
                                                                    : nullptr);
    a = xmltree_document_createattribute(doc, name);
    if (!a)
        return -1;
    xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    xmltree_element_setattributenode(x, a);
    return 0;
}

// Reads the first atom of the value only. A missing attribute also gives 0, so callers that must
// tell the two apart need xmltree_element_getattribute and its -1.
KIV_EXPORT int64_t xmltree_element_getattribute_long(t_xmltree_node *x, symbol *name)
{
    std::vector<atom> v = attribute_atoms(x, name);
    return v.empty() ? 0 : atom_getlong(&v[0]);
}

KIV_EXPORT float xmltree_element_getattribute_float(t_xmltree_node *x, symbol *name)
{
    std::vector<atom> v = attribute_atoms(x, name);
    return v.empty() ? 0.f : (float)atom_getfloat(&v[0]);
}

KIV_EXPORT symbol *xmltree_element_getattribute_sym(t_xmltree_node *x, symbol *name)
{
    std::vector<atom> v = attribute_atoms(x, name);
    return v.empty() ? gensym("") : atom_getsym(&v[0]);
}

// Returns how many values the attribute has, which can be more than room. A null values array is
// allowed and asks for the count alone.
KIV_EXPORT long xmltree_element_getattribute_long_array(t_xmltree_node *x, symbol *name, long room,
                                                        int64_t *values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_long);
}

KIV_EXPORT long xmltree_element_getattribute_float_array(t_xmltree_node *x, symbol *name, long room,
                                                         float *values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_float);
}

KIV_EXPORT long xmltree_element_getattribute_sym_array(t_xmltree_node *x, symbol *name, long room,
                                                       symbol **values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_sym);
}

KIV_EXPORT long xmltree_element_setattribute_long(t_xmltree_node *x, symbol *name, int64_t value)
{
    if (!x || !name)
        return -1;
    atom a;
    atom_setlong(&a, value);
    return xmltree_element_setattribute(x, name, 1, &a);
}

KIV_EXPORT long xmltree_element_setattribute_float(t_xmltree_node *x, symbol *name, float value)
{
    if (!x || !name)
        return -1;
    atom a;
    atom_setfloat(&a, value);
    return xmltree_element_setattribute(x, name, 1, &a);
}

KIV_EXPORT long xmltree_element_setattribute_sym(t_xmltree_node *x, symbol *name, symbol *value)
{
    if (!x || !name)
        return -1;
    atom a;
    atom_setsym(&a, value);
    return xmltree_element_setattribute(x, name, 1, &a);
}

// A count of zero or less gives an empty array, which clears the value but still creates the
// attribute if it was missing.
KIV_EXPORT long xmltree_element_setattribute_long_array(t_xmltree_node *x, symbol *name, long count,
                                                        const int64_t *values)
{
    if (!x || !name || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_long);
    return xmltree_element_setattribute(x, name, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_element_setattribute_float_array(t_xmltree_node *x, symbol *name,
                                                         long count, const float *values)
{
    if (!x || !name || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_float);
    return xmltree_element_setattribute(x, name, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_element_setattribute_sym_array(t_xmltree_node *x, symbol *name, long count,
                                                       symbol **values)
{
    if (!x || !name || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_sym);
    return xmltree_element_setattribute(x, name, (long)a.size(), a.data());
}

// ---- Node values ----

KIV_EXPORT long xmltree_node_nodevalue(t_xmltree_node *x, void *, long count, atom *atoms)
{
    if (!x)
        return -1;
    // The old value is freed first, so atoms must not point into the value of this same node. A
    // call with no atoms ends here and leaves the node without a value.
    value_clear(x);
    if (count <= 0 || !atoms)
        return 0;
    x->value = (atom *)sysmem_newptr((t_ptr_size)count * sizeof(atom));
    if (!x->value)
        return KIV_ERR_OUT_OF_MEM;
    // Copies the atoms but not the objects they point to: those now belong to the node, and
    // value_clear frees them.
    memcpy(x->value, atoms, (size_t)count * sizeof(atom));
    x->value_count = count;
    x->value_kind = XMLTREE_VALUE_ATOMS;
    return 0;
}

// Returns 0 for a node without a value and then leaves *count and *atoms as they were, so callers
// have to set them beforehand. Text is parsed into atoms at this point, and the stored text does
// not change.
KIV_EXPORT long xmltree_node_getnodevalue(t_xmltree_node *x, void *, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return -1;
    if (x->value_kind == XMLTREE_VALUE_ATOMS)
        return getter_output((long)x->value_count, x->value, count, atoms) ? 0 : KIV_ERR_OUT_OF_MEM;
    if (x->value_kind == XMLTREE_VALUE_TEXT && x->value_text) {
        std::vector<atom> v = text_atoms(x->value_text);
        return getter_output((long)v.size(), v.data(), count, atoms) ? 0 : KIV_ERR_OUT_OF_MEM;
    }
    return 0;
}

// Keeps a copy of the text as it is and leaves the parsing to the getter. A null text clears the
// value, while an empty one is stored as a text value of length 0.
KIV_EXPORT long xmltree_node_setnodevalasstring(t_xmltree_node *x, const char *text)
{
    if (!x)
        return -1;
    value_clear(x);
    if (!text)
        return 0;
    x->value_text = copy_bytes(text, strlen(text));
    if (!x->value_text)
        return KIV_ERR_OUT_OF_MEM;
    x->value_kind = XMLTREE_VALUE_TEXT;
    return 0;
}

KIV_EXPORT long xmltree_node_getnodevalasstring(t_xmltree_node *x, long *size, char **text)
{
    if (!x || !size || !text)
        return -1;
    std::string s = value_string(x);
    // The caller's own buffer is used if given, with its full size in *size. The text is cut to
    // leave room for the terminator: "hello" with size 4 gives "hel" and *size 4, with size 10 all
    // of it and *size 6. Otherwise a new block is returned, for the caller to free, and *size
    // counts the terminator.
    if (*text && *size > 0) {
        size_t k = std::min(s.size(), (size_t)*size - 1);
        memcpy(*text, s.data(), k);
        (*text)[k] = 0;
        *size = (long)std::min(s.size() + 1, (size_t)*size);
        return 0;
    }
    *text = copy_bytes(s.data(), s.size());
    if (!*text)
        return KIV_ERR_OUT_OF_MEM;
    *size = (long)s.size() + 1;
    return 0;
}

KIV_EXPORT long xmltree_node_nodevalue_long(t_xmltree_node *x, int64_t value)
{
    atom a;
    atom_setlong(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

KIV_EXPORT long xmltree_node_nodevalue_float(t_xmltree_node *x, float value)
{
    atom a;
    atom_setfloat(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

KIV_EXPORT long xmltree_node_nodevalue_sym(t_xmltree_node *x, symbol *value)
{
    atom a;
    atom_setsym(&a, value);
    return xmltree_node_nodevalue(x, nullptr, 1, &a);
}

KIV_EXPORT long xmltree_node_nodevalue_long_array(t_xmltree_node *x, long count,
                                                  const int64_t *values)
{
    if (!x || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_long);
    return xmltree_node_nodevalue(x, nullptr, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_node_nodevalue_float_array(t_xmltree_node *x, long count,
                                                   const float *values)
{
    if (!x || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_float);
    return xmltree_node_nodevalue(x, nullptr, (long)a.size(), a.data());
}

KIV_EXPORT long xmltree_node_nodevalue_sym_array(t_xmltree_node *x, long count, symbol **values)
{
    if (!x || !values)
        return -1;
    std::vector<atom> a = to_atoms(count, values, set_sym);
    return xmltree_node_nodevalue(x, nullptr, (long)a.size(), a.data());
}

// A null node and a node without a value both give 0. A text value is parsed first, and its first
// atom is the one converted.
KIV_EXPORT int64_t xmltree_node_getnodevalue_long(t_xmltree_node *x)
{
    std::vector<atom> v = x ? value_atoms(x) : std::vector<atom>();
    return v.empty() ? 0 : atom_getlong(&v[0]);
}

KIV_EXPORT float xmltree_node_getnodevalue_float(t_xmltree_node *x)
{
    std::vector<atom> v = x ? value_atoms(x) : std::vector<atom>();
    return v.empty() ? 0.f : (float)atom_getfloat(&v[0]);
}

KIV_EXPORT symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *x)
{
    std::vector<atom> v = x ? value_atoms(x) : std::vector<atom>();
    return v.empty() ? gensym("") : atom_getsym(&v[0]);
}

// A null values array is an error here, unlike in the attribute getters, where it asks for the
// count. The result is again the number of atoms in the value, which may exceed room.
KIV_EXPORT long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long room, int64_t *values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_long);
}

KIV_EXPORT long xmltree_node_getnodevalue_float_array(t_xmltree_node *x, long room, float *values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_float);
}

KIV_EXPORT long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long room, symbol **values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_sym);
}

// A null or empty array gives an empty string and not null, so null means that memory ran out. The
// caller frees the result.
KIV_EXPORT char *xmltree_atoms_totext(long count, const atom *atoms)
{
    std::string s = atoms && count > 0 ? atoms_text(count, atoms) : std::string();
    return copy_bytes(s.data(), s.size());
}

// ---- Character data ----

KIV_EXPORT long xmltree_charnode_appenddata(t_xmltree_charnode *x, const char *text)
{
    if (!x || !text)
        return -1;
    set_data(x, data_of(x) + text);
    return 0;
}

KIV_EXPORT long xmltree_charnode_insertdata(t_xmltree_charnode *x, long offset, const char *text)
{
    if (!x || !text)
        return -1;
    std::string d = data_of(x);
    // The offset is held within the data: a negative one inserts at the start and one past the end
    // appends.
    d.insert((size_t)std::clamp(offset, 0L, (long)d.size()), text);
    set_data(x, d);
    return 0;
}

KIV_EXPORT long xmltree_charnode_deletedata(t_xmltree_charnode *x, long offset, long count)
{
    if (!x)
        return -1;
    std::string d = data_of(x);
    // Unlike insertion, an offset outside the data is not clamped: nothing is deleted and the call
    // still succeeds.
    if (offset < 0 || count <= 0 || offset >= (long)d.size())
        return 0;
    // erase stops at the end of the string, so deleting 10 bytes from offset 3 of "hello" leaves
    // "hel".
    d.erase((size_t)offset, (size_t)count);
    set_data(x, d);
    return 0;
}

KIV_EXPORT long xmltree_charnode_replacedata(t_xmltree_charnode *x, long offset, long count,
                                             const char *text)
{
    if (!x)
        return -1;
    // Deletes and then inserts at the same offset: replacing 2 bytes at 1 of "abcdef" by "XYZ"
    // gives "adef" and then "aXYZdef". An offset past the end deletes nothing and appends the
    // text; a null text only deletes.
    xmltree_charnode_deletedata(x, offset, count);
    return text ? xmltree_charnode_insertdata(x, offset, text) : 0;
}

// Returns a new string that the caller frees. A node without data gives nullptr, but a count of
// zero or less gives an empty string.
KIV_EXPORT char *xmltree_charnode_substringdata(t_xmltree_charnode *x, long offset, long count)
{
    if (!x || !x->data)
        return nullptr;
    std::string d = data_of(x);
    size_t from = (size_t)std::clamp(offset, 0L, (long)d.size());
    // Compares count with what is left after from rather than adding the two, so a very large
    // count cannot overflow.
    size_t n = count <= 0 ? 0 : std::min((size_t)count, d.size() - from);
    return copy_bytes(d.data() + from, n);
}

KIV_EXPORT void *xmltree_text_splittext(t_xmltree_charnode *, long) { return nullptr; }

KIV_EXPORT void *xmltree_cdata_splittext(t_xmltree_charnode *, long) { return nullptr; }

// Adds the text of one node to a buffer that collects over several calls, with white space reduced
// to single spaces. It returns 0 in every case, so callers see what was added only from b->length.
// The early returns leave the buffer untouched and write no terminator.
KIV_EXPORT long xmltree_text_collect(t_xmltree_node *x, t_xmltree_textbuffer *b)
{
    if (!x || !b || !b->text || b->capacity < 1 || !is_text(x))
        return 0;
    std::string d = data_of((t_xmltree_charnode *)x);
    if (d.find("TEXT_HERE") != std::string::npos)
        return 0;
    size_t p = 0;
    while (p < d.size() && is_white(d[p]))
        ++p;
    // Data of white space alone adds nothing, not even a separator. A zero byte counts as the end
    // of the text.
    if (p >= d.size() || !d[p])
        return 0;
    long room = b->capacity - 1;
    // Separates this text from what earlier calls collected, as the leading white space has just
    // been skipped. room keeps the last byte free for the terminator.
    if (b->length > 0 && b->length < room)
        b->text[b->length++] = ' ';
    bool in_space = false;
    for (; p < d.size() && d[p] && b->length < room; ++p) {
        char c = d[p];
        if (is_white(c)) {
            // The first white character of a run is written as a space and the rest are dropped,
            // so a line break with its indentation becomes one space.
            if (in_space)
                continue;
            in_space = true;
            c = ' ';
        } else {
            in_space = false;
        }
        // Double quotes become single ones, so the collected text has no double quote from this
        // node: say "hi" is stored as say 'hi'.
        b->text[b->length++] = c == '"' ? '\'' : c;
    }
    // The index is held to room, so the terminator stays within the buffer even if length was
    // already beyond it on entry.
    b->text[std::min(b->length, room)] = 0;
    return 0;
}
