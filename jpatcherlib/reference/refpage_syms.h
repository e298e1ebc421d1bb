// The words of reference pages (element tags, attribute names, dictionary
// keys and placeholders), interned once on first use, and the few XML
// helpers the reader, the lookups, the generator and the merge of this
// folder share. Nothing outside this folder includes it.
#pragma once

#include "kiv/symbol.h"
#include "kiv/xmltree.h"

#include <string>

namespace refpage {

struct Syms {
    symbol *oqzobject, *name, *category, *module, *digest, *description, *description_xml;
    symbol *objarglist, *objarg, *methodlist, *method, *arglist, *arggroup, *arg;
    symbol *attributelist, *attribute, *enumlist, *enumtag, *seealsolist, *seealso, *display;
    symbol *type, *optional, *inlet, *size, *get, *set, *value, *id, *reffile;
    symbol *objargs, *methods, *attributes, *seealsos, *fullname, *args, *enums, *style;
    symbol *alias, *invisible, *jboxattr, *defaultattr, *defaultname, *enumvals, *unknown;
    symbol *jbox, *patcher, *jpatcher, *element, *text, *comment, *cdata, *br, *p;
    symbol *metadatalist, *metadata, *inletlist, *outletlist, *outlet, *examplelist, *example;
    symbol *caption, *img, *discussion, *misc, *palette, *kind, *title, *privateattr;
    symbol *undocumented, *obsolete, *undocumentedfor, *documentable, *groupreference;
    symbol *helpname, *refpagename, *nsiginlets, *signal, *label, *parameter_enable, *parameter;
    symbol *author, *tag, *empty, *newobj, *box, *nobox;
};

// The table, filled on first call.
const Syms &syms();

// The placeholders a generated page holds where a writer's text belongs.
constexpr const char *kPlaceholder = "TEXT_HERE";

// The text with "&", "<", ">" and the double quote written as entities.
std::string escaped(const char *text);
// An attribute's value as the text the page holds; empty when missing.
std::string attr_text(t_xmltree_node *x, symbol *name);
// The first direct child element with the tag, or null (also for a null x).
t_xmltree_node *first_child(t_xmltree_node *x, symbol *tag);

}  // namespace refpage
