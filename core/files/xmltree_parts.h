// What the XML tree files share: the type symbols and node classes made by
// xmltree_init, the character data of a node and its value as text. Used by
// xmltree.cpp (the tree and its edits), xmltree_reader.cpp (parsing through
// expat) and xmltree_writer.cpp (writing and printing); main-thread only.

#pragma once

#include "kiv/xmltree.h"

#include "kiv/class.h"
#include "kiv/symbol.h"

#include <cstddef>
#include <string>

namespace xmltree_parts {

struct Syms {
    symbol *empty, *document, *element, *attribute, *text, *comment, *cdata;
    symbol *nodevalue, *specified, *utf8, *utf16, *latin1, *ascii;
};

extern Syms g_syms;
extern kivclass *g_document_class, *g_element_class, *g_attribute_class;
extern kivclass *g_text_class, *g_comment_class, *g_cdata_class;

inline const Syms &syms() { return g_syms; }

inline bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline bool is_charnode(const t_xmltree_node *n)
{
    return n && (n->type == syms().text || n->type == syms().comment || n->type == syms().cdata);
}

inline bool is_text(const t_xmltree_node *n) { return n && n->type == syms().text; }

inline const char *name_of(const t_xmltree_node *n) { return n && n->name ? n->name->name : ""; }

// A zero-terminated copy of n bytes from sysmem (the caller frees it); null
// when memory runs out.
char *copy_bytes(const char *s, size_t n);

// Frees the node's value (atoms and text) and marks it as having none.
void value_clear(t_xmltree_node *x);

// A character node of class c owned by doc, holding a copy of the text.
t_xmltree_charnode *charnode_make(kivclass *c, symbol *name, t_xmltree_document *doc,
                                  const char *text, size_t length);
// Replaces the node's data; on a failed copy the old data stays.
void set_data(t_xmltree_charnode *x, std::string data);
std::string data_of(const t_xmltree_charnode *x);

// The node's value as text: its text, or its atoms written out.
std::string value_string(t_xmltree_node *x);

}  // namespace xmltree_parts
