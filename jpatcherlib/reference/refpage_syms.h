// The words of reference pages (element tags, attribute names, dictionary
// keys and placeholders), interned once on first use and shared by the
// reader, the lookups, the generator and the merge of this folder only.
#pragma once

#include "kiv/symbol.h"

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

}  // namespace refpage
