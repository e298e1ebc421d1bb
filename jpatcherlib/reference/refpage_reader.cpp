// The reference page reader: one "NAME.kivref.xml" document into the
// dictionary form the lookups cache (class, digest, description, arguments,
// messages, attributes, see-also pages), and the plain and XML texts of
// page elements. The reader keeps no state; the caller owns what it
// returns. Main thread.

#include "jpatcherlib/reference/refpage_syms.h"

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <cstdio>
#include <cstring>
#include <string>

using refpage::syms;

namespace refpage {

// Turns a parsed page tree into nested dictionaries and strings. Both dictionary entry points
// parse a document, hand it to page_dictionary, and free it once the dictionary is built.
// page_dictionary finds the root with first_root, then runs the read_ functions one after another
// on the same root and the same output dictionary. Texts pass through
// object_refpage_xmltree_text_fromelement, which picks the plain or the XML writer and yields null
// for text not worth storing, so a missing key means "nothing written". Tags and names are
// compared as symbol pointers, which works because syms() interns them.
const Syms &syms()
{
    // A function-local static is initialised once, even if two threads arrive together, and later
    // calls just return the reference.
    static const Syms s = [] {
        // Value-initialised, so a member added to Syms but not assigned below stays null and
        // matches no interned name.
        Syms t{};
        auto g = [](const char *n) { return gensym(n); };
        t.oqzobject = g("oqzobject"), t.name = g("name"), t.category = g("category");
        t.module = g("module"), t.digest = g("digest"), t.description = g("description");
        t.description_xml = g("description_xml"), t.objarglist = g("objarglist");
        t.objarg = g("objarg"), t.methodlist = g("methodlist"), t.method = g("method");
        t.arglist = g("arglist"), t.arggroup = g("arggroup"), t.arg = g("arg");
        t.attributelist = g("attributelist"), t.attribute = g("attribute");
        t.enumlist = g("enumlist"), t.enumtag = g("enum"), t.seealsolist = g("seealsolist");
        t.seealso = g("seealso"), t.display = g("display"), t.type = g("type");
        t.optional = g("optional"), t.inlet = g("inlet"), t.size = g("size"), t.get = g("get");
        t.set = g("set"), t.value = g("value"), t.id = g("id"), t.reffile = g("reffile");
        t.objargs = g("objargs"), t.methods = g("methods"), t.attributes = g("attributes");
        t.seealsos = g("seealsos"), t.fullname = g("fullname"), t.args = g("args");
        t.enums = g("enums"), t.style = g("style"), t.alias = g("alias");
        t.invisible = g("invisible"), t.jboxattr = g("jboxattr"), t.defaultattr = g("default");
        t.defaultname = g("defaultname"), t.enumvals = g("enumvals"), t.unknown = g("unknown");
        t.jbox = g("jbox"), t.patcher = g("patcher"), t.jpatcher = g("jpatcher");
        t.element = g("element"), t.text = g("text"), t.comment = g("comment");
        t.cdata = g("cdata"), t.br = g("br"), t.p = g("p"), t.metadatalist = g("metadatalist");
        t.metadata = g("metadata"), t.inletlist = g("inletlist"), t.outletlist = g("outletlist");
        t.outlet = g("outlet"), t.examplelist = g("examplelist"), t.example = g("example");
        t.caption = g("caption"), t.img = g("img"), t.discussion = g("discussion");
        t.misc = g("misc"), t.palette = g("palette"), t.kind = g("kind"), t.title = g("title");
        t.privateattr = g("private"), t.undocumented = g("undocumented");
        t.obsolete = g("obsolete"), t.undocumentedfor = g("undocumentedfor");
        t.documentable = g("documentable"), t.groupreference = g("groupreference");
        t.helpname = g("helpname"), t.refpagename = g("refpagename");
        t.nsiginlets = g("nsiginlets"), t.signal = g("signal"), t.label = g("label");
        t.parameter_enable = g("parameter_enable"), t.parameter = g("parameter");
        t.author = g("author"), t.tag = g("tag"), t.empty = g(""), t.newobj = g("newobj");
        t.box = g("box"), t.nobox = g("nobox");
        return t;
    }();
    return s;
}

// The length goes in counting the terminating null and is read back as the number of characters to
// copy. If the conversion yields nothing, the text is returned unescaped.
std::string escaped(const char *text)
{
    long length = (long)strlen(text) + 1;
    char *converted = xmltree_convert_entities(text, &length);
    std::string s = converted ? std::string(converted, (size_t)length) : text;
    sysmem_freeptr(converted);
    return s;
}

// A missing attribute and a failed read both give an empty string, so callers cannot tell them
// from an attribute that is present but empty. The buffer from the tree is copied and then freed
// here.
std::string attr_text(t_xmltree_node *x, symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(x, name);
    if (!a)
        return {};
    char *text = nullptr;
    long size = 0;
    if (xmltree_node_getnodevalasstring(&a->node, &size, &text) != 0 || !text)
        return {};
    std::string s = text;
    sysmem_freeptr(text);
    return s;
}

// Accepting a null x lets lookups be chained: first_child(first_child(a, list), item) gives null
// when the list itself is missing, with no test in between.
t_xmltree_node *first_child(t_xmltree_node *x, symbol *tag)
{
    for (t_xmltree_node *c = x ? x->firstchild : nullptr; c; c = c->nextsibling)
        if (c->type == syms().element && c->name == tag)
            return c;
    return nullptr;
}

}  // namespace refpage

using refpage::attr_text;
using refpage::first_child;

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool ends_white(const std::string &s) { return !s.empty() && is_white(s.back()); }

// A space, unless at the start or after whitespace.
void put_space(std::string &out, size_t start)
{
    // start is the length out had when the current block began, so a block never opens with a
    // space even when earlier text stands before it.
    if (out.size() > start && !ends_white(out))
        out += ' ';
}

// The cast holds for character nodes only, so callers test for the text type first. Null data
// reads as an empty string, which lets their loops run without a check.
const char *char_data(t_xmltree_node *n)
{
    const char *d = ((t_xmltree_charnode *)n)->data;
    return d ? d : "";
}

// Plain text: whitespace runs fold to one space, a line break and the
// indentation after it are one space, no space before a comma, "br" is a
// line feed and "p" ends in two.
void plain_children(t_xmltree_node *x, std::string &out, size_t start);

// Appends to what earlier nodes left in out, so folding also works across node borders: a space
// ending one text and a space opening the next become one. For example "foo , bar" gives "foo,
// bar".
void plain_text(const char *s, std::string &out, size_t start)
{
    for (const char *c = s; *c; c++) {
        if (*c == ' ' || *c == '\t') {
            put_space(out, start);
        } else if (*c == '\n' || *c == '\r') {
            while (*c && is_white(*c))
                c++;
            // A line break with nothing but whitespace after it ends the text without a space, so
            // the indentation before a closing tag leaves no trace.
            if (!*c)
                return;
            put_space(out, start);
            // The inner loop stopped on the first character that is not whitespace. Stepping back
            // lets the for loop's increment land on it again; without this that character would be
            // lost.
            c--;
        } else if (*c == ',' && out.size() > start && ends_white(out)) {
            // The comma overwrites the whitespace already written, since that was added before the
            // comma was seen.
            out.back() = ',';
        } else {
            out += *c;
        }
    }
}

void plain_node(t_xmltree_node *n, std::string &out, size_t start)
{
    const refpage::Syms &s = syms();
    if (n->type == s.text) {
        plain_text(char_data(n), out, start);
    } else if (n->type == s.element && n->name == s.br) {
        out += '\n';
    } else if (n->type == s.element && n->name == s.p) {
        // The current length becomes the new start, so the paragraph's leading whitespace is
        // dropped and a comma at its beginning cannot overwrite text that came before it.
        plain_children(n, out, out.size());
        out += "\n\n";
    } else {
        // Other nodes lose their tags but keep their content, set off by a space. In
        // "see<o>foo</o>, then" this gives "see foo, then".
        put_space(out, start);
        plain_children(n, out, start);
    }
}

void plain_children(t_xmltree_node *x, std::string &out, size_t start)
{
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        plain_node(c, out, start);
}

// XML text: the element with its tags, text escaped and its whitespace
// folded. Attribute values are escaped too, so the text stays well formed
// whatever a page's values hold.
void raw_node(t_xmltree_node *n, std::string &out)
{
    const refpage::Syms &s = syms();
    if (n->type == s.text) {
        std::string t;
        // The folded text is built apart from out, so whitespace at the start of every text node
        // is dropped. "  a", a line break and " b " become "a b ".
        for (const char *c = char_data(n); *c; c++) {
            if (is_white(*c)) {
                if (!t.empty() && t.back() != ' ')
                    t += ' ';
            } else if (*c == '"') {
                t += *c;  // quotes need no entity outside attribute values
            } else {
                // The converter takes a terminated string, so the character is wrapped in one of
                // its own.
                char one[2] = {*c, 0};
                t += refpage::escaped(one);
            }
        }
        if (t != " ")
            out += t;
        return;
    }
    // An empty description writes nothing at all, which makes the whole text empty and so keeps
    // "description_xml" out of the dictionary.
    if (n->name == s.description && !n->firstchild && !n->attributes)
        return;
    out += '<';
    out += n->name ? n->name->name : "";
    if (n->attributes) {
        long count = linklist_getsize(n->attributes);
        for (long i = 0; i < count; i++) {
            auto *a = (t_xmltree_node *)linklist_getindex(n->attributes, i);
            if (!a || !a->name)
                continue;
            out += ' ';
            out += a->name->name;
            out += "=\"";
            // The value is looked up again by name through the element, and a value that cannot be
            // read is written as an empty pair of quotes.
            out += refpage::escaped(refpage::attr_text(n, a->name).c_str());
            out += '"';
        }
    }
    if (n->firstchild) {
        out += '>';
        for (t_xmltree_node *c = n->firstchild; c; c = c->nextsibling)
            raw_node(c, out);
        out += "</";
        out += n->name ? n->name->name : "";
        // The space after a closing tag replaces the leading whitespace that the following text
        // node loses. It also means the finished XML text ends in a space.
        out += "> ";
    } else {
        out += " /> ";
    }
}

// Makes the copy a caller owns and must release with sysmem_freeptr. Null stands for empty text
// and for a failed allocation alike.
char *to_new_string(const std::string &s, long *size)
{
    // The placeholder is searched for anywhere in the text, so one left inside a longer
    // description drops the whole description.
    if (s.empty() || s.find(refpage::kPlaceholder) != std::string::npos)
        return nullptr;
    char *p = sysmem_newptr((long)s.size() + 1);
    if (!p)
        return nullptr;
    memcpy(p, s.c_str(), s.size() + 1);
    // The size counts the terminating null: "abc" reports 4. On the null returns it is left alone,
    // so the caller has to clear it beforehand.
    if (size)
        *size = (long)s.size() + 1;
    return p;
}

// Turns a null result into the empty symbol, so callers can test for a missing attribute with one
// pointer comparison and can use the result's name directly.
symbol *attr_sym(t_xmltree_node *x, symbol *name)
{
    symbol *s = xmltree_element_getattribute_sym(x, name);
    return s ? s : syms().empty;
}

// Visits direct children in document order and does nothing for a null x. The next sibling is read
// after fn returns, so fn must not free or unlink the node it is given.
template <typename Fn> void each_child(t_xmltree_node *x, symbol *tag, Fn fn)
{
    for (t_xmltree_node *c = x ? x->firstchild : nullptr; c; c = c->nextsibling)
        if (c->type == syms().element && c->name == tag)
            fn(c);
}

void append_text(t_dictionary *d, symbol *key, t_xmltree_node *element, long xml)
{
    if (!element)
        return;
    // No key is written when the text comes back null, so readers of the dictionary find the key
    // absent rather than empty.
    if (char *t = object_refpage_xmltree_text_fromelement(element, nullptr, xml)) {
        dictionary_appendstring(d, key, t);
        sysmem_freeptr(t);
    }
}

// "digest", "description" and "description_xml" of an element.
void append_texts(t_dictionary *d, t_xmltree_node *x)
{
    const refpage::Syms &s = syms();
    append_text(d, s.digest, first_child(x, s.digest), 0);
    // Looked up once for two keys: the plain text holds just the content, while the XML text
    // includes the description tag itself.
    t_xmltree_node *desc = first_child(x, s.description);
    append_text(d, s.description, desc, 0);
    append_text(d, s.description_xml, desc, 1);
}

// Stores the attribute as the atoms it parses to, so a value of several words stays a list. A
// failed read or an empty value adds no key, and the atoms are released either way.
void append_atoms_of(t_dictionary *d, symbol *key, t_xmltree_node *x, symbol *name)
{
    long count = 0;
    atom *atoms = nullptr;
    if (xmltree_element_getattribute(x, name, &count, &atoms) == 0 && count > 0)
        dictionary_appendatoms(d, key, count, atoms);
    sysmem_freeptr(atoms);
}

void read_objargs(t_dictionary *page, t_xmltree_node *root)
{
    const refpage::Syms &s = syms();
    t_xmltree_node *list = first_child(root, s.objarglist);
    // Without a single objarg the page gets no "objargs" key. If entries exist but are all skipped
    // below, the key is there with an empty dictionary.
    if (!first_child(list, s.objarg))
        return;
    t_dictionary *out = dictionary_new();
    each_child(list, s.objarg, [&](t_xmltree_node *a) {
        symbol *name = attr_sym(a, s.name);
        // An entry still carrying the generator's placeholder name is skipped before its
        // dictionary is created, so nothing has to be released.
        if (name == s.empty || !strcmp(name->name, "OBJARG_NAME"))
            return;
        t_dictionary *e = dictionary_new();
        dictionary_appendstring(e, s.fullname, attr_text(a, s.name).c_str());
        symbol *type = attr_sym(a, s.type);
        // A missing type and the placeholder type are both stored as "unknown", so this key is
        // present in every entry.
        if (type == s.empty || !strcmp(type->name, "OBJARG_TYPE"))
            type = s.unknown;
        dictionary_appendsym(e, s.type, type);
        dictionary_appendlong(e, s.optional, xmltree_element_getattribute_long(a, s.optional));
        append_texts(e, a);
        dictionary_appenddictionary(out, name, (object *)e);
    });
    dictionary_appenddictionary(page, s.objargs, (object *)out);
}

// Flattens nested groups into one dictionary. The counter is passed by reference through the
// recursion, so an arg, a group of two and another arg get the keys "0", "1", "2" and "3" in
// document order.
void read_args(t_xmltree_node *group, t_dictionary *args, long &counter)
{
    const refpage::Syms &s = syms();
    for (t_xmltree_node *c = group->firstchild; c; c = c->nextsibling) {
        if (c->type != s.element)
            continue;
        if (c->name == s.arggroup) {
            read_args(c, args, counter);
        } else if (c->name == s.arg) {
            t_dictionary *e = dictionary_new();
            dictionary_appendsym(e, s.name, attr_sym(c, s.name));
            dictionary_appendsym(e, s.type, attr_sym(c, s.type));
            // Any nonzero value is stored as 1.
            dictionary_appendlong(e, s.optional,
                                  xmltree_element_getattribute_long(c, s.optional) ? 1 : 0);
            char key[32];
            // Arguments are keyed by position rather than by name, so unnamed ones and repeated
            // names keep separate entries.
            snprintf(key, sizeof key, "%ld", counter++);
            dictionary_appenddictionary(args, gensym(key), (object *)e);
        }
    }
}

void read_methods(t_dictionary *page, t_xmltree_node *root)
{
    const refpage::Syms &s = syms();
    t_xmltree_node *list = first_child(root, s.methodlist);
    if (!first_child(list, s.method))
        return;
    t_dictionary *out = dictionary_new();
    each_child(list, s.method, [&](t_xmltree_node *m) {
        symbol *name = attr_sym(m, s.name);
        if (name == s.empty)
            return;
        t_dictionary *e = dictionary_new();
        append_texts(e, m);
        long count = 0;
        atom *atoms = nullptr;
        // The inlet is kept as atoms, since a method may name several. Without a usable value it
        // is stored as 0, so the key is present in every method's entry.
        if (xmltree_element_getattribute(m, s.inlet, &count, &atoms) == 0 && count > 0)
            dictionary_appendatoms(e, s.inlet, count, atoms);
        else
            dictionary_appendlong(e, s.inlet, 0);
        sysmem_freeptr(atoms);
        t_xmltree_node *arglist = first_child(m, s.arglist);
        // This tests for any child node, not for an arg, so "args" can turn out to be an empty
        // dictionary.
        if (arglist && arglist->firstchild) {
            t_dictionary *args = dictionary_new();
            long counter = 0;
            read_args(arglist, args, counter);
            dictionary_appenddictionary(e, s.args, (object *)args);
        }
        dictionary_appenddictionary(out, name, (object *)e);
    });
    dictionary_appenddictionary(page, s.methods, (object *)out);
}

// An attribute's settings sit in an attributelist nested within it. They are gathered first and
// the entry is built afterwards, because one of them can exclude the attribute altogether.
void read_attributes(t_dictionary *page, t_xmltree_node *root, bool jbox_page)
{
    const refpage::Syms &s = syms();
    t_xmltree_node *list = first_child(root, s.attributelist);
    if (!first_child(list, s.attribute))
        return;
    t_dictionary *out = dictionary_new();
    each_child(list, s.attribute, [&](t_xmltree_node *a) {
        symbol *name = attr_sym(a, s.name);
        if (name == s.empty)
            return;
        bool left_out = false;
        t_xmltree_node *defaults = nullptr, *enumlist = nullptr;
        symbol *style = s.empty;
        each_child(first_child(a, s.attributelist), s.attribute, [&](t_xmltree_node *inner) {
            symbol *n = attr_sym(inner, s.name);
            // The presence of the setting decides; its value is not read. A "jboxattr" excludes
            // the attribute except on the page of jbox itself, where such attributes are
            // described.
            if (n == s.alias || n == s.invisible || (n == s.jboxattr && !jbox_page))
                left_out = true;
            else if (n == s.defaultattr || n == s.defaultname)
                defaults = inner;
            else if (n == s.style)
                style = attr_sym(inner, s.value);
            else if (n == s.enumvals)
                enumlist = first_child(inner, s.enumlist);
        });
        if (left_out)
            return;
        t_dictionary *e = dictionary_new();
        append_texts(e, a);
        dictionary_appendsym(e, s.type, attr_sym(a, s.type));
        append_atoms_of(e, s.size, a, s.size);
        dictionary_appendlong(e, s.get, xmltree_element_getattribute_long(a, s.get));
        dictionary_appendlong(e, s.set, xmltree_element_getattribute_long(a, s.set));
        if (defaults)
            append_atoms_of(e, s.defaultattr, defaults, s.value);
        if (style != s.empty)
            dictionary_appendsym(e, s.style, style);
        // enumlist is still null when the attribute has no "enumvals"; first_child accepts that,
        // and no "enums" key is written.
        if (first_child(enumlist, s.enumtag)) {
            t_dictionary *enums = dictionary_new();
            each_child(enumlist, s.enumtag, [&](t_xmltree_node *en) {
                symbol *ename = attr_sym(en, s.name);
                if (ename == s.empty)
                    return;
                t_dictionary *v = dictionary_new();
                append_texts(v, en);
                dictionary_appenddictionary(enums, ename, (object *)v);
            });
            dictionary_appenddictionary(e, s.enums, (object *)enums);
        }
        dictionary_appenddictionary(out, name, (object *)e);
    });
    dictionary_appenddictionary(page, s.attributes, (object *)out);
}

// Maps each related page's name to its display text as a symbol. Entries without a name are
// skipped.
void read_seealsos(t_dictionary *page, t_xmltree_node *root)
{
    const refpage::Syms &s = syms();
    t_xmltree_node *list = first_child(root, s.seealsolist);
    if (!first_child(list, s.seealso))
        return;
    t_dictionary *out = dictionary_new();
    each_child(list, s.seealso, [&](t_xmltree_node *e) {
        std::string name = attr_text(e, s.name);
        if (name.empty())
            return;
        std::string display = attr_text(e, s.display);
        atom a;
        // A missing display text is passed on as null, not as the empty symbol.
        atom_setsym(&a, display.empty() ? nullptr : gensym(display.c_str()));
        dictionary_appendatom(out, gensym(name.c_str()), &a);
    });
    dictionary_appenddictionary(page, s.seealsos, (object *)out);
}

// "module": split at every comma, skipping the spaces after it.
void read_module(t_dictionary *page, t_xmltree_node *root)
{
    std::string text = attr_text(root, syms().module);
    if (text.empty())
        return;
    t_atomarray *arr = atomarray_new(0, nullptr);
    size_t from = 0;
    for (;;) {
        // "a, b,,c" gives "a", "b", an empty word and "c". A trailing comma leaves from equal to
        // the text's length, which find and substr both accept, and adds a last empty word.
        size_t comma = text.find(',', from);
        std::string word =
            text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        atom a;
        atom_setsym(&a, gensym(word.c_str()));
        atomarray_appendatom(arr, &a);
        if (comma == std::string::npos)
            break;
        from = comma + 1;
        while (from < text.size() && text[from] == ' ')
            from++;
    }
    dictionary_appendatomarray(page, syms().module, (object *)arr);
}

// Searches depth first in document order and returns the first match, so the root may lie inside
// wrapper elements. The node passed in is not itself tested.
t_xmltree_node *first_root(t_xmltree_node *x)
{
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling) {
        if (c->type != syms().element)
            continue;
        if (c->name == syms().oqzobject)
            return c;
        if (t_xmltree_node *r = first_root(c))
            return r;
    }
    return nullptr;
}

}  // namespace

KIV_EXPORT char *object_refpage_xmltree_text_fromelement(t_xmltree_node *element, long *size,
                                                         long xml)
{
    // Cleared before anything can fail, so a null result comes with a size of 0.
    if (size)
        *size = 0;
    if (!element)
        return nullptr;
    std::string out;
    // The XML form includes the element's own tags. The plain form starts at its children, so a
    // "p" passed in directly does not add its two line feeds.
    if (xml)
        raw_node(element, out);
    else
        plain_children(element, out, 0);
    return to_new_string(out, size);
}

KIV_EXPORT long object_refpage_filename(symbol *pagename, const char *suffix, char *out, long room)
{
    if (!pagename || !out || room <= 0)
        return -1;
    std::string name;
    // One pass over the name, so the percent signs written here are not escaped again. Escaping
    // "%" as well keeps names apart: "a/b" becomes "a%2Fb", while a literal "a%2Fb" becomes
    // "a%252Fb".
    for (const char *c = pagename->name; *c; c++) {
        if (*c == '%')
            name += "%25";
        else if (*c == '/')
            name += "%2F";
        else
            name += *c;
    }
    name += suffix ? suffix : "";
    // Equal is already too long, because the terminating null needs a place: "a%2Fb.kivref.xml"
    // has 16 characters and needs room for 17. On failure out is left untouched.
    if ((long)name.size() >= room)
        return -1;
    memcpy(out, name.c_str(), name.size() + 1);
    return 0;
}

namespace {

// The dictionary of the document's page, or null without an "oqzobject".
t_dictionary *page_dictionary(t_xmltree_document *doc, symbol *classname)
{
    const refpage::Syms &s = syms();
    t_xmltree_node *root = first_root(&doc->node);
    if (!root)
        return nullptr;
    t_dictionary *d = dictionary_new();
    // The class name and category are stored even when the page lacks them, as the empty symbol;
    // the keys written by the calls below may be absent.
    dictionary_appendsym(d, s.oqzobject, attr_sym(root, s.name));
    dictionary_appendsym(d, s.category, attr_sym(root, s.category));
    read_module(d, root);
    append_texts(d, root);
    read_objargs(d, root);
    read_methods(d, root);
    // A null classname, which the buffer entry point lets through, counts as an ordinary page.
    read_attributes(d, root, classname == s.jbox);
    read_seealsos(d, root);
    return d;
}

}  // namespace

KIV_EXPORT t_dictionary *object_refpage_getdictionary(symbol *classname)
{
    if (!classname)
        return nullptr;
    // The page's name may differ from the class's, and it picks the file. The jbox test in
    // page_dictionary still gets the class name as asked.
    symbol *page = object_refpage_objname2objname(classname);
    char file[2048];
    // A null page name or one too long for the buffer ends here, before there is a document to
    // free.
    if (object_refpage_filename(page, ".kivref.xml", file, sizeof file) != 0)
        return nullptr;
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc)
        return nullptr;
    atom a;
    atom_setsym(&a, gensym(file));
    t_dictionary *d = nullptr;
    if (xmltree_document_read(doc, nullptr, 1, &a) == 0)
        d = page_dictionary(doc, classname);
    // Reached whether or not the read succeeded, so the document is released on both paths.
    object_free(doc);
    // The file name as built above, without a folder. It is added here because page_dictionary
    // does not know where its document came from.
    if (d)
        dictionary_appendstring(d, syms().reffile, file);
    return d;
}

// Takes the page from memory, so the result has no "reffile" key. classname does no lookup here;
// it just decides whether "jboxattr" attributes are kept.
KIV_EXPORT t_dictionary *object_refpage_dictionary_frombuffer(const char *text, long length,
                                                              symbol *classname)
{
    if (!text || length < 0)
        return nullptr;
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc)
        return nullptr;
    t_dictionary *d = nullptr;
    if (xmltree_document_read_frombuffer(doc, text, length) == 0)
        d = page_dictionary(doc, classname);
    object_free(doc);
    return d;
}
