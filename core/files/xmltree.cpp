// The XML tree: the node classes, making and freeing nodes, creation through
// a document and character data (children: xmltree_children.cpp, attributes
// and node values: xmltree_values.cpp). Used by externals through the
// xmltree API, by the reader that builds trees and by the writer. Main
// thread only.

#include "core/files/xmltree_parts.h"

#include "core/base/threadbuffer.h"
#include "core/internal/callcast.h"
#include "core/values/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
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

Syms g_syms;
// Null until xmltree_init has run. g_document_class also serves as the sign that it has.
kivclass *g_document_class, *g_element_class, *g_attribute_class;
kivclass *g_text_class, *g_comment_class, *g_cdata_class;

// Returns a new block with a zero byte added after the n bytes, or null without memory. The bytes
// may themselves contain zeros, so callers keep the length separately. The caller owns the block
// and frees it with sysmem_freeptr.
char *copy_bytes(const char *s, size_t n)
{
    char *p = (char *)sysmem_newptr((t_ptr_size)n + 1);
    if (!p)
        return nullptr;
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
    // Classes are told apart by pointer, so the globals must be filled in before a node's type can
    // be worked out. Any other class gets the empty symbol.
    return c == g_document_class    ? syms().document
           : c == g_element_class   ? syms().element
           : c == g_attribute_class ? syms().attribute
           : c == g_text_class      ? syms().text
           : c == g_comment_class   ? syms().comment
           : c == g_cdata_class     ? syms().cdata
                                    : syms().empty;
}

// Makes a node with no parent, siblings or children; putting it in a tree is a separate step. A
// null class or a failed allocation gives null.
t_xmltree_node *node_alloc(kivclass *c, symbol *name, t_xmltree_node *owner)
{
    auto *n = c ? (t_xmltree_node *)object_alloc(c) : nullptr;
    if (!n)
        return nullptr;
    // Resets name and ownerdocument, so both are assigned after it. With a null name, the default
    // chosen there stays.
    xmltree_node_new(n);
    if (name)
        n->name = name;
    n->ownerdocument = owner;
    return n;
}

// The classes are made on first use, so that the constructors work before
// the object layer's start-up has run xmltree_init.
kivclass *ready(kivclass *const &c)
{
    // The parameter is a reference to the global, so the return below reads the pointer
    // xmltree_init has just stored. Passed by value, it would still be null on first use.
    if (!c)
        xmltree_init();
    return c;
}

}  // namespace

// Sets up a node in place, without allocating. The old pointers are overwritten and not freed, so
// calling this on a node that already holds a value, children or attributes would leak them.
KIV_EXPORT t_xmltree_node *xmltree_node_new(t_xmltree_node *x)
{
    if (!x)
        return nullptr;
    // type_of_class and the default names need the class pointers and symbols that xmltree_init
    // fills in.
    if (!g_document_class)
        xmltree_init();
    x->type = type_of_class(object_class(x));
    // Character nodes are named after their type; the others start with the empty symbol until a
    // name is assigned.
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

// Releases what the node holds: its value, its children and its attributes. The node's own memory
// isn't freed here, and it isn't unlinked: parent, sibling and ownerdocument pointers are left as
// they were.
KIV_EXPORT void xmltree_node_free(t_xmltree_node *x)
{
    if (!x)
        return;
    value_clear(x);
    if (x->children)
        object_free(x->children);
    if (x->attributes)
        object_free(x->attributes);
    x->children = x->attributes = nullptr;
    // These pointed at children that went with the list above.
    x->firstchild = x->lastchild = nullptr;
}

// Like xmltree_node_new, this is for a fresh record: data is set to null without freeing an
// earlier block.
KIV_EXPORT t_xmltree_charnode *xmltree_charnode_new(t_xmltree_charnode *x)
{
    if (!x)
        return nullptr;
    xmltree_node_new(&x->node);
    x->length = 0;
    x->data = nullptr;
    return x;
}

// Frees the text first, then hands the embedded node to xmltree_node_free for the rest. The text,
// comment and cdata destructors all come through here.
KIV_EXPORT void xmltree_charnode_free(t_xmltree_charnode *x)
{
    if (!x)
        return;
    sysmem_freeptr(x->data);
    x->data = nullptr;
    x->length = 0;
    xmltree_node_free(&x->node);
}

KIV_EXPORT void xmltree_document_free(t_xmltree_document *x)
{
    if (!x)
        return;
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    xmltree_node_free(&x->node);
}

// The element has no owner document, unlike one from xmltree_document_createelement. A null tag
// leaves the name empty.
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

KIV_EXPORT t_xmltree_text *xmltree_text_new(void)
{
    // The null name lets xmltree_node_new choose the default for a character node, its type
    // symbol.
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

// An ordering test, not a three-way compare: 1 when a's name sorts before or equals b's, else 0.
// Order is by byte value, so "B" comes before "a", and equal names give 1 either way round.
KIV_EXPORT long xmltree_element_symcompare(void *a, void *b)
{
    auto *x = (t_xmltree_node *)a, *y = (t_xmltree_node *)b;
    return strcmp(name_of(x), name_of(y)) <= 0;
}

KIV_EXPORT long xmltree_attr_symcompare(void *a, void *b)
{
    return xmltree_element_symcompare(a, b);
}

namespace xmltree_parts {

// Leaves the node with no value of any kind. The pointers are nulled, so a second call finds no
// objects to free again.
void value_clear(t_xmltree_node *x)
{
    if (x->value) {
        // The node owns objects held in its value atoms, so they go before the array that lists
        // them. For the atoms 3 and an object, only the object needs freeing.
        for (int64_t i = 0; i < x->value_count; ++i)
            if (x->value[i].type == ATOM_OBJ && x->value[i].value.obj)
                object_free(x->value[i].value.obj);
        sysmem_freeptr(x->value);
    }
    sysmem_freeptr(x->value_text);
    x->value = nullptr;
    x->value_count = 0;
    x->value_text = nullptr;
    x->value_kind = XMLTREE_VALUE_NONE;
}

// Takes a length, so text needn't end in a zero byte. doc must not be null, since the address of
// its node becomes the owner; the create functions test it first.
t_xmltree_charnode *charnode_make(kivclass *c, symbol *name, t_xmltree_document *doc,
                                  const char *text, size_t length)
{
    auto *n = (t_xmltree_charnode *)node_alloc(c, name, &doc->node);
    if (n && text) {
        n->data = copy_bytes(text, length);
        // If the copy fails, the node is still returned, with length 0 to match its null data.
        n->length = n->data ? (int64_t)length : 0;
    }
    return n;
}

void set_data(t_xmltree_charnode *x, std::string data)
{
    // The new block is made before the old one is freed, so running out of memory leaves the
    // node's text and length unchanged. The callers aren't told of that failure.
    char *p = copy_bytes(data.data(), data.size());
    if (!p)
        return;
    sysmem_freeptr(x->data);
    x->data = p;
    x->length = (int64_t)data.size();
}

// Copies by length and not up to the first zero byte. Null data reads as an empty string, so the
// editing functions need no special case for it.
std::string data_of(const t_xmltree_charnode *x)
{
    return x->data ? std::string(x->data, (size_t)x->length) : std::string();
}

}  // namespace xmltree_parts

namespace {

// ---- Class set-up ----

void add_offset_attr(kivclass *c, const char *name, const char *type, long offset)
{
    class_addattr(c, (object *)attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset));
}

// Returns the class unregistered, so that xmltree_init can add its own messages and attributes
// before class_register.
kivclass *make_class(const char *name, method ctor, method dtor, long size, short arg)
{
    kivclass *c = class_new(name, ctor, dtor, size, nullptr, arg, 0);
    xmltree_node_addinterface(c);
    return c;
}

}  // namespace

// Setter behind the document's "filename" attribute. Setting it with no atoms stores the empty
// symbol, not null.
KIV_EXPORT long xmltree_document_filename(t_xmltree_document *x, void *, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    x->filename = count > 0 && atoms ? atom_getsym(atoms) : syms().empty;
    return 0;
}

// Gives a class the messages and attributes shared by every kind of node. The attributes refer to
// fields by their offset in t_xmltree_node, so c's instances must begin with that record.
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
    // Uses the same two functions as the getnodevalueasatoms and setnodevalueasatoms messages, so
    // both routes handle a value alike.
    class_addattr(c, (object *)attr_offset_array_new(
                         "nodevalue", _sym_atom, kMaxValueAtoms, 0,
                         as_method(xmltree_node_getnodevalue), as_method(xmltree_node_nodevalue),
                         offsetof(t_xmltree_node, value_count), offsetof(t_xmltree_node, value)));
}

// Already includes the node interface, so a character class needs just this call.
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

KIV_EXPORT void xmltree_init(void)
{
    // Makes repeated calls harmless; several constructors call this when they find the classes
    // missing.
    if (g_document_class)
        return;
    // Filled by position, so the order must match the member order of Syms. It comes before the
    // classes because nodes take their types and default names from these symbols.
    g_syms = {_sym_nothing, _sym_document,   gensym("element"),   _sym_attribute,      _sym_text,
              _sym_comment, gensym("cdata"), gensym("nodevalue"), gensym("specified"), _sym_utf_8,
              _sym_utf_16,  _sym_iso_8859_1, _sym_us_ascii};
    symbol *nobox = _sym_nobox;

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
    // Has its own setter, unlike the plain offset attributes, so that an empty argument list is
    // turned into the empty symbol.
    class_addattr(c, (object *)attr_offset_new("filename", _sym_symbol, 0, nullptr,
                                               as_method(xmltree_document_filename),
                                               offsetof(t_xmltree_document, filename)));
    class_register(nobox, c);
    g_document_class = c;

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
    // The same field as "nodename", so a change through one name shows through the other.
    add_offset_attr(c, "tagname", "symbol", offsetof(t_xmltree_node, name));
    class_register(nobox, c);
    g_element_class = c;

    c = make_class("xmltree_attribute", as_method(xmltree_attribute_new),
                   as_method(xmltree_attribute_free), sizeof(t_xmltree_attribute), ATOM_DEFSYM);
    add_offset_attr(c, "name", "symbol", offsetof(t_xmltree_node, name));
    add_offset_attr(c, "specified", "long", offsetof(t_xmltree_attribute, specified));
    class_register(nobox, c);
    g_attribute_class = c;

    // The three character classes share one record layout and differ in name, constructor,
    // destructor and splittext. A null split means the class doesn't get that message.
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
        // Uses class_new and not make_class, which would add the node interface a second time on
        // top of xmltree_charnode_addinterface.
        c = class_new(k.name, k.ctor, k.dtor, sizeof(t_xmltree_charnode), nullptr, 0, 0);
        xmltree_charnode_addinterface(c);
        if (k.split)
            class_addmethod(c, k.split, "splittext", ATOM_CANT, 0);
        class_register(nobox, c);
        *k.slot = c;
    }
}

// ---- Creation ----

KIV_EXPORT t_xmltree_document *xmltree_document_new(void)
{
    if (!g_document_class)
        xmltree_init();
    auto *d = (t_xmltree_document *)node_alloc(g_document_class, syms().empty, nullptr);
    if (!d)
        return nullptr;
    // A new document is UTF-8 until xmltree_document_createheader picks another encoding.
    d->encoding = syms().utf8;
    d->filename = syms().empty;
    // Empty symbols and not null, the same values xmltree_document_createprocessinginstruction
    // stores for missing arguments.
    d->pi_target = d->pi_data = syms().empty;
    d->node.ownerdocument = nullptr;
    return d;
}

// The element belongs to the document through ownerdocument but isn't yet in its tree: parent is
// null until it is inserted.
KIV_EXPORT t_xmltree_element *xmltree_document_createelement(t_xmltree_document *x, symbol *tag)
{
    if (!x || !tag)
        return nullptr;
    return (t_xmltree_element *)node_alloc(g_element_class, tag, &x->node);
}

KIV_EXPORT t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *x,
                                                                 symbol *name)
{
    if (!name)
        return nullptr;
    // A document is optional here, unlike in the other create functions; without one the attribute
    // has no owner.
    return (t_xmltree_attribute *)node_alloc(g_attribute_class, name, x ? &x->node : nullptr);
}

KIV_EXPORT t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x, const char *text)
{
    // Null text makes a node without character data, while a null document makes no node at all.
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

// Keeps the encoding only if it is one of the four known ones. A null or unknown name switches the
// header off and falls back to UTF-8, and the call still returns 0.
KIV_EXPORT long xmltree_document_createheader(t_xmltree_document *x, symbol *encoding)
{
    if (!x)
        return -1;
    // Encoding names are compared without regard to case, as XML has them.
    std::string name = encoding ? encoding->name : "";
    for (char &ch : name)
        ch = (char)tolower((unsigned char)ch);
    // Symbols are unique for a given name, so once the name is in lower case, comparing pointers
    // is enough.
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

// The document has room for one instruction, so a second call replaces the first one's target and
// data.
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
    // Offsets out of range are moved to the nearest end: in "abc", offset 10 inserts after the c
    // and -2 before the a.
    d.insert((size_t)std::clamp(offset, 0L, (long)d.size()), text);
    set_data(x, d);
    return 0;
}

KIV_EXPORT long xmltree_charnode_deletedata(t_xmltree_charnode *x, long offset, long count)
{
    if (!x)
        return -1;
    std::string d = data_of(x);
    // An offset outside the text or a count below 1 deletes nothing and still counts as success.
    if (offset < 0 || count <= 0 || offset >= (long)d.size())
        return 0;
    // erase stops at the end of the string, so a large count is fine. From "hello", offset 1 and
    // count 3 leave "ho".
    d.erase((size_t)offset, (size_t)count);
    set_data(x, d);
    return 0;
}

// Deletes and then inserts at the same offset: "hello" with 1, 3 and "ipp" becomes "ho", then
// "hippo". Null text makes it a plain delete. If offset is past the end, nothing is deleted and
// the text is appended, as insertdata clamps.
KIV_EXPORT long xmltree_charnode_replacedata(t_xmltree_charnode *x, long offset, long count,
                                             const char *text)
{
    if (!x)
        return -1;
    xmltree_charnode_deletedata(x, offset, count);
    return text ? xmltree_charnode_insertdata(x, offset, text) : 0;
}

// Returns a new block that the caller must free with sysmem_freeptr. From "hello", offset 3 and
// count 10 give "lo". An offset past the end gives an empty string; null means no node, no data or
// no memory.
KIV_EXPORT char *xmltree_charnode_substringdata(t_xmltree_charnode *x, long offset, long count)
{
    if (!x || !x->data)
        return nullptr;
    std::string d = data_of(x);
    size_t from = (size_t)std::clamp(offset, 0L, (long)d.size());
    size_t n = count <= 0 ? 0 : std::min((size_t)count, d.size() - from);
    return copy_bytes(d.data() + from, n);
}

KIV_EXPORT void *xmltree_text_splittext(t_xmltree_charnode *, long) { return nullptr; }

KIV_EXPORT void *xmltree_cdata_splittext(t_xmltree_charnode *, long) { return nullptr; }

// Appends one text node to a buffer that gathers several, tidying white space on the way. With
// "one" in the buffer, the text of two spaces, two, two newlines and "x" in double quotes gives:
// one two 'x'. The result is 0 in every case, so callers learn what was added from b->length.
KIV_EXPORT long xmltree_text_collect(t_xmltree_node *x, t_xmltree_textbuffer *b)
{
    if (!x || !b || !b->text || b->capacity < 1 || !is_text(x))
        return 0;
    std::string d = data_of((t_xmltree_charnode *)x);
    // A node containing this marker anywhere adds nothing, not even its other text.
    if (d.find("TEXT_HERE") != std::string::npos)
        return 0;
    size_t p = 0;
    while (p < d.size() && is_white(d[p]))
        ++p;
    // A node of nothing but white space stops here, before the separator is written, so it leaves
    // no stray space in the buffer.
    if (p >= d.size() || !d[p])
        return 0;
    // One byte is kept back for the closing zero: a capacity of 8 holds 7 characters. Text that
    // doesn't fit is cut off without an error.
    long room = b->capacity - 1;
    // Separates this node's text from what earlier calls gathered; an empty buffer gets no leading
    // space.
    if (b->length > 0 && b->length < room)
        b->text[b->length++] = ' ';
    bool in_space = false;
    for (; p < d.size() && d[p] && b->length < room; ++p) {
        char c = d[p];
        if (is_white(c)) {
            // The first character of a run of white space has already written one space, so the
            // rest are dropped.
            if (in_space)
                continue;
            in_space = true;
            c = ' ';
        } else {
            in_space = false;
        }
        // Double quotes become single ones, so the gathered text contains none from the nodes.
        b->text[b->length++] = c == '"' ? '\'' : c;
    }
    // The min keeps the closing zero inside the block even if b->length came in larger than room.
    b->text[std::min(b->length, room)] = 0;
    return 0;
}
