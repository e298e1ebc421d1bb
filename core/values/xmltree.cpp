// The XML tree: node classes, tree edits, values, character data, parsing
// through expat and writing in the plain and reference-page layouts.
//
// Parsing keeps expat's UTF-8 exactly as delivered (a document's declared
// encoding is recorded for writing only) and keeps every piece of character
// data whole. Writing always produces text that parses again: CDATA holding
// "]]>" is split, "--" in comments is parted, and characters the declared
// encoding cannot hold become character references (or, where none are
// allowed, the document is written as UTF-8). Nesting deeper than
// kMaxDepth is refused while parsing, since freeing and writing recurse.
// Child edits take the global critical region; the rest is main-thread only.

#include "kiv/xmltree.h"

#include "core/objects/callcast.h"
#include "core/values/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/charset.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "kiv/tokenizer.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int64_t kMaxDepth = 1000;
constexpr long kMaxValueAtoms = 2048;  // what the attribute reports as its size
constexpr long kMaxPathChars = 512;
constexpr size_t kContextBytes = 255;
constexpr size_t kPrintValueBytes = 1024;

struct Syms {
    symbol *empty, *document, *element, *attribute, *text, *comment, *cdata;
    symbol *nodevalue, *specified, *utf8, *utf16, *latin1, *ascii;
};

Syms g_syms;
kivclass *g_document_class, *g_element_class, *g_attribute_class;
kivclass *g_text_class, *g_comment_class, *g_cdata_class;

const Syms &syms() { return g_syms; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_charnode(const t_xmltree_node *n)
{
    return n && (n->type == syms().text || n->type == syms().comment || n->type == syms().cdata);
}

bool is_text(const t_xmltree_node *n) { return n && n->type == syms().text; }

const char *name_of(const t_xmltree_node *n) { return n && n->name ? n->name->name : ""; }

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

// ---- Making and freeing nodes ----

t_xmltree_node *node_alloc(kivclass *c, symbol *name, t_xmltree_node *owner)
{
    auto *n = c ? (t_xmltree_node *)object_alloc(c) : nullptr;
    if (!n)
        return nullptr;
    symbol *type = c == g_document_class    ? syms().document
                   : c == g_element_class   ? syms().element
                   : c == g_attribute_class ? syms().attribute
                   : c == g_text_class      ? syms().text
                   : c == g_comment_class   ? syms().comment
                                            : syms().cdata;
    n->type = type;
    n->name = name ? name : syms().empty;
    n->ownerdocument = owner;
    return n;
}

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
    x->value_kind = XMLTREE_VALUE_NONE;
}

void node_free(t_xmltree_node *x)
{
    if (!x)
        return;
    value_clear(x);
    if (x->children)
        object_free(x->children);
    if (x->attributes)
        object_free(x->attributes);
    x->children = x->attributes = nullptr;
    x->firstchild = x->lastchild = nullptr;
}

void charnode_free(t_xmltree_charnode *x)
{
    if (!x)
        return;
    sysmem_freeptr(x->data);
    x->data = nullptr;
    node_free(&x->node);
}

void document_free(t_xmltree_document *x)
{
    if (!x)
        return;
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    node_free(&x->node);
}

void *element_new(symbol *tag) { return node_alloc(g_element_class, tag, nullptr); }
void *attribute_new_node(symbol *name) { return node_alloc(g_attribute_class, name, nullptr); }
void *text_new() { return node_alloc(g_text_class, syms().text, nullptr); }
void *comment_new() { return node_alloc(g_comment_class, syms().comment, nullptr); }
void *cdata_new() { return node_alloc(g_cdata_class, syms().cdata, nullptr); }

t_xmltree_charnode *charnode_make(kivclass *c, symbol *name, t_xmltree_document *doc,
                                  const char *text, size_t length)
{
    auto *n = (t_xmltree_charnode *)node_alloc(c, name, &doc->node);
    if (n && text) {
        n->data = copy_bytes(text, length);
        n->length = n->data ? (int64_t)length : 0;
    }
    return n;
}

void set_data(t_xmltree_charnode *x, std::string data)
{
    char *p = copy_bytes(data.data(), data.size());
    if (!p)
        return;
    sysmem_freeptr(x->data);
    x->data = p;
    x->length = (int64_t)data.size();
}

std::string data_of(const t_xmltree_charnode *x)
{
    return x->data ? std::string(x->data, (size_t)x->length) : std::string();
}

// ---- Children ----

class Region
{
public:
    Region() { critical_enter(0); }
    ~Region() { critical_exit(0); }
    Region(const Region &) = delete;
    Region &operator=(const Region &) = delete;
};

// Sets first and last child and every sibling link from the list's order.
void relink(t_xmltree_node *x)
{
    long n = x->children ? linklist_getsize(x->children) : 0;
    t_xmltree_node *prev = nullptr;
    x->firstchild = x->lastchild = nullptr;
    for (long i = 0; i < n; ++i) {
        auto *c = (t_xmltree_node *)linklist_getindex(x->children, i);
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
    x->lastchild = prev;
}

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
    if (old && old->children && linklist_objptr2index(old->children, child) >= 0) {
        linklist_chuckobject(old->children, child);
        relink(old);
    }
    child->parent = nullptr;
    child->previoussibling = child->nextsibling = nullptr;
}

bool is_ancestor_or_self(const t_xmltree_node *candidate, const t_xmltree_node *x)
{
    for (const t_xmltree_node *n = x; n; n = n->parent)
        if (n == candidate)
            return true;
    return false;
}

void collect_by_tag(t_xmltree_node *x, symbol *tag, t_linklist *out)
{
    if (x->name == tag)
        linklist_append(out, x);
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        collect_by_tag(c, tag, out);
}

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
    if (*count > 0 && *atoms) {
        long k = std::min(*count, n);
        if (k > 0)
            memcpy(*atoms, src, (size_t)k * sizeof(atom));
        *count = k;
        return true;
    }
    *count = n;
    *atoms = nullptr;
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

std::vector<atom> text_atoms(const char *text)
{
    std::vector<atom> out;
    std::vector<char> token(TOKENIZER_BUFSIZE);
    char *cursor = const_cast<char *>(text);
    long pos = 0, length = (long)strlen(text);
    atom a;
    while (readatom(token.data(), &cursor, &pos, length, &a))
        out.push_back(a);
    return out;
}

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
            if (atom_objectvalid(a.value.obj))
                s += std::string(object_classname(a.value.obj)->name) + " ";
            else
                s += "pointer ";
            break;
        case ATOM_COMMA:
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

std::string value_string(t_xmltree_node *x)
{
    if (x->value_kind == XMLTREE_VALUE_TEXT && x->value_text)
        return x->value_text;
    if (x->value_kind == XMLTREE_VALUE_ATOMS)
        return atoms_text((long)x->value_count, x->value);
    return std::string();
}

// The node's value as a new array (caller frees), and its count.
std::vector<atom> value_atoms(t_xmltree_node *x)
{
    long n = 0;
    atom *a = nullptr;
    xmltree_node_getnodevalue(x, nullptr, &n, &a);
    std::vector<atom> out(a, a + (a ? n : 0));
    sysmem_freeptr(a);
    return out;
}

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
    std::vector<atom> out((size_t)std::max(count, 0L));
    for (long i = 0; i < count; ++i)
        set(&out[(size_t)i], values[i]);
    return out;
}

template <typename T, typename F>
long from_atoms(const std::vector<atom> &atoms, long room, T *values, F get)
{
    for (long i = 0; values && i < room && i < (long)atoms.size(); ++i)
        values[i] = get(&atoms[(size_t)i]);
    return (long)atoms.size();
}

void set_long(atom *a, int64_t v) { atom_setlong(a, v); }
void set_float(atom *a, float v) { atom_setfloat(a, v); }
void set_sym(atom *a, symbol *v) { atom_setsym(a, v); }
int64_t get_long(const atom *a) { return atom_getlong(a); }
float get_float(const atom *a) { return (float)atom_getfloat(a); }
symbol *get_sym(const atom *a) { return atom_getsym(a); }

// ---- Entities and character analysis ----

void append_escaped(std::string &out, const char *s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += s[i]; break;
        }
    }
}

// First and last positions of non-white bytes, or -1.
void bounds(const std::string &d, long &first, long &last)
{
    first = last = -1;
    for (size_t i = 0; i < d.size() && d[i]; ++i)
        if (!is_white(d[i])) {
            if (first < 0)
                first = (long)i;
            last = (long)i;
        }
}

bool fewer_than_two(const t_xmltree_node *n)
{
    long first, last;
    bounds(is_charnode(n) ? data_of((const t_xmltree_charnode *)n) : std::string(), first, last);
    return first < 0 || first == last;
}

char first_nonwhite(const t_xmltree_node *n)
{
    std::string d = data_of((const t_xmltree_charnode *)n);
    long first, last;
    bounds(d, first, last);
    return first < 0 ? 0 : d[(size_t)first];
}

char last_nonwhite(const t_xmltree_node *n)
{
    std::string d = data_of((const t_xmltree_charnode *)n);
    long first, last;
    bounds(d, first, last);
    return last < 0 ? 0 : d[(size_t)last];
}

// ---- Output ----

enum class Encoding { Utf8, Utf16, Latin1, Ascii };

// The text of a write, held as UTF-8. Markup and names cannot take
// character references, so a character the encoding cannot hold there
// marks the write for UTF-8 instead.
struct Out {
    Encoding enc = Encoding::Utf8;
    std::string buf;
    bool needs_utf8 = false;

    uint32_t limit() const { return enc == Encoding::Latin1 ? 0xFF : 0x7F; }

    // One UTF-8 sequence at s[i]: its code point and byte length; a byte
    // that starts no valid sequence is taken as itself.
    static uint32_t decode(const std::string &s, size_t i, size_t &len)
    {
        unsigned char c = (unsigned char)s[i];
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        len = 1;
        if (extra == 0 || i + (size_t)extra >= s.size() + 0)
            return c;
        for (int k = 1; k <= extra; ++k) {
            unsigned char d = (unsigned char)s[i + (size_t)k];
            if ((d & 0xC0) != 0x80)
                return c;
            cp = (cp << 6) | (d & 0x3F);
        }
        len = (size_t)extra + 1;
        return cp;
    }

    void put(const std::string &s, bool references)
    {
        if (enc == Encoding::Utf8 || enc == Encoding::Utf16) {
            buf += s;
            return;
        }
        for (size_t i = 0; i < s.size();) {
            size_t len = 1;
            uint32_t cp = (unsigned char)s[i] < 0x80 ? (unsigned char)s[i] : decode(s, i, len);
            if (cp <= limit()) {
                buf += (char)cp;
            } else if (references) {
                buf += "&#" + std::to_string(cp) + ";";
            } else {
                needs_utf8 = true;
                buf += (char)(cp & 0xFF);
            }
            i += len;
        }
    }
    void raw(const std::string &s) { put(s, false); }
    void raw(const char *s) { put(s, false); }
    void text(const std::string &s) { put(s, true); }
    void tabs(long d) { buf.append((size_t)std::max(d, 0L), '\t'); }
};

bool is_inline(const t_xmltree_node *n, int mode)
{
    const char *name = name_of(n);
    static const char *const bold[] = {"b", "i", "u", "text"};
    static const char *const marks[] = {"o", "m", "at", "ar", "link"};
    if (mode & 1)
        for (const char *b : bold)
            if (!strcmp(name, b))
                return true;
    if (mode & 2)
        for (const char *m : marks)
            if (!strcmp(name, m))
                return true;
    return false;
}

void write_text(Out &out, const t_xmltree_charnode *x, long depth, bool inline_mode)
{
    std::string d = data_of(x);
    size_t end = strnlen(d.c_str(), d.size());
    size_t p = 0;
    while (p < end && is_white(d[p]))
        ++p;
    while (p < end) {
        size_t line_end = p;
        while (line_end < end && d[line_end] != '\n' && d[line_end] != '\r')
            ++line_end;
        size_t trimmed = line_end;
        while (trimmed > p && is_white(d[trimmed - 1]))
            --trimmed;
        if (!inline_mode)
            out.tabs(depth);
        std::string line;
        append_escaped(line, d.data() + p, trimmed - p);
        out.text(line);
        p = line_end;
        while (p < end && is_white(d[p]))
            ++p;
        bool last = p >= end;
        if (!(last && inline_mode))
            out.raw(!inline_mode || last ? "\n" : " ");
    }
}

// "]]>" cannot stand inside a section: it ends one section and opens the next.
std::string cdata_body(const std::string &d)
{
    std::string s;
    size_t from = 0, at;
    while ((at = d.find("]]>", from)) != std::string::npos) {
        s.append(d, from, at + 2 - from);
        s += "]]><![CDATA[";
        from = at + 2;
    }
    s.append(d, from, std::string::npos);
    return s;
}

// A comment may hold neither "--" nor end with "-".
std::string comment_body(const std::string &d)
{
    std::string s;
    for (char c : d) {
        if (c == '-' && !s.empty() && s.back() == '-')
            s += ' ';
        s += c;
    }
    if (!s.empty() && s.back() == '-')
        s += ' ';
    return s;
}

void write_node(Out &out, t_xmltree_node *x, long depth, int mode);

void write_element(Out &out, t_xmltree_node *x, long depth, int mode)
{
    bool I = is_inline(x, mode);
    bool inline_mode = (mode & 2) != 0;
    if (!I)
        out.tabs(depth);
    out.raw("<" + std::string(name_of(x)));
    long na = x->attributes ? linklist_getsize(x->attributes) : 0;
    for (long i = 0; i < na; ++i) {
        auto *a = (t_xmltree_node *)linklist_getindex(x->attributes, i);
        if (!a)
            continue;
        out.raw(" " + std::string(name_of(a)) + "=\"");
        std::string v = value_string(a), escaped;
        append_escaped(escaped, v.data(), v.size());
        out.text(escaped);
        out.raw("\"");
    }
    if (!x->firstchild) {
        out.raw(" />");
        if (!I)
            out.raw("\n");
        return;
    }
    out.raw(">");
    if (!I)
        out.raw("\n");
    t_xmltree_node *P = nullptr;
    for (t_xmltree_node *C = x->firstchild; C; C = C->nextsibling) {
        if (inline_mode) {
            if (is_text(C)) {
                if (P && is_inline(P, mode)) {
                    char c = first_nonwhite(C);
                    if (!(c && ispunct((unsigned char)c) && c != '('))
                        out.raw(" ");
                } else if (P || !I) {
                    if (fewer_than_two(C))
                        continue;  // skipped: does not become P
                    out.tabs(depth + 1);
                }
            } else if (C->type == syms().element && is_inline(C, mode)) {
                if (is_text(P)) {
                    char c = last_nonwhite(P);
                    if (fewer_than_two(P) || !(c == '\'' || c == '('))
                        out.raw(" ");
                } else if (P && is_inline(P, mode)) {
                } else if (P || !I) {
                    out.tabs(depth + 1);
                }
            } else if (P && is_inline(P, mode) && !(is_text(P) && fewer_than_two(P))) {
                out.raw("\n");
            }
        }
        write_node(out, C, depth + 1, mode);
        P = C;
    }
    if (I) {
        out.raw("</" + std::string(name_of(x)) + ">");
    } else {
        if (is_inline(x->lastchild, mode))
            out.raw("\n");
        out.tabs(depth);
        out.raw("</" + std::string(name_of(x)) + ">\n");
    }
}

void write_node(Out &out, t_xmltree_node *x, long depth, int mode)
{
    if (!x)
        return;
    if (x->type == syms().element) {
        write_element(out, x, depth, mode);
    } else if (x->type == syms().text) {
        write_text(out, (t_xmltree_charnode *)x, depth, (mode & 2) != 0);
    } else if (x->type == syms().cdata) {
        out.tabs(depth);
        out.raw("<![CDATA[" + cdata_body(data_of((t_xmltree_charnode *)x)) + "]]>\n");
    } else if (x->type == syms().comment) {
        out.tabs(depth);
        out.raw("<!--" + comment_body(data_of((t_xmltree_charnode *)x)) + "-->\n");
    }
}

Encoding encoding_of(symbol *s)
{
    if (s == syms().latin1)
        return Encoding::Latin1;
    if (s == syms().ascii)
        return Encoding::Ascii;
    if (s == syms().utf16)
        return Encoding::Utf16;
    return Encoding::Utf8;
}

std::string header_text(symbol *encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + std::string(encoding->name) +
           "\" standalone=\"yes\"?>\n\n";
}

void document_text(t_xmltree_document *x, int mode, Encoding enc, Out &out)
{
    out.enc = enc;
    if (x->header)
        out.raw(header_text(enc == Encoding::Utf8 ? syms().utf8 : x->encoding));
    if (x->pi)
        out.raw("<?" + std::string(x->pi_target->name) + " " + std::string(x->pi_data->name) +
                "?>\n\n");
    for (t_xmltree_node *c = x->node.firstchild; c; c = c->nextsibling)
        write_node(out, c, 0, mode);
}

// The whole text of a write in the document's encoding: UTF-8 converted to
// UTF-16, or Latin-1 and ASCII encoded as they were written.
bool document_bytes(t_xmltree_document *x, int mode, std::string &bytes)
{
    Encoding enc = x->header ? encoding_of(x->encoding) : Encoding::Utf8;
    Out out;
    document_text(x, mode, enc, out);
    if (out.needs_utf8) {
        out = Out();
        document_text(x, mode, Encoding::Utf8, out);
    }
    if (out.enc != Encoding::Utf16) {
        bytes.swap(out.buf);
        return true;
    }
    x->converter = (object *)charset_converter_new(syms().utf8, syms().utf16);
    char *converted = nullptr;
    long n = 0;
    bool ok = x->converter &&
              charset_converter_convert((t_charset_converter *)x->converter, out.buf.data(),
                                        (long)out.buf.size(), &converted, &n) == 0;
    if (ok)
        bytes.assign(converted, (size_t)n);
    sysmem_freeptr(converted);
    if (x->converter)
        object_free(x->converter);
    x->converter = nullptr;
    return ok;
}

long write_file(t_xmltree_document *x, long argc, atom *argv, int mode)
{
    char name[KIV_PATH_MAX];
    short path = 0;
    if (argc > 0 && argv && argv[0].type == ATOM_SYM && argv[0].value.sym) {
        const char *given = argv[0].value.sym->name;
        if (strlen(given) >= (size_t)kMaxPathChars) {
            error("xmltree_document_write: could not open file %s", given);
            return -1;
        }
        if (path_frompotentialpathname(given, &path, name) != 0) {
            snprintf(name, sizeof name, "%s", given);
            path = path_getdefault();
        }
    } else {
        snprintf(name, sizeof name, "%s", "untitled.xml");
        t_fourcc type = 0;
        if (saveasdialog_extended(name, &path, &type, nullptr, 0) != 0)
            return 0;
    }
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, path, FOUR_CHAR_CODE('T', 'E', 'X', 'T'), &fh) != 0 || !fh) {
        error("xmltree_document_write: could not open file %s", name);
        return -1;
    }
    x->filename = gensym(name);
    x->path = path;
    std::string bytes;
    long rc = document_bytes(x, mode, bytes) ? 0 : -1;
    uint64_t n = bytes.size();
    if (rc == 0 && n)
        rc = sysfile_write(fh, &n, bytes.data());
    uint64_t pos = 0;
    sysfile_getpos(fh, &pos);
    sysfile_seteof(fh, pos);
    sysfile_close(fh);
    return rc;
}

// ---- Parsing ----

// Character data arrives in many small parts (a line, an entity); the parts
// for one node gather in `pending` and reach the node in one copy when the
// tree next changes, so long texts read in linear time.
struct ParseState {
    t_xmltree_document *doc;
    XML_Parser parser;
    bool too_deep = false;
    long too_deep_at = 0;  // byte offset of the element refused
    t_xmltree_charnode *pending_node = nullptr;
    std::string pending;
};

void flush(ParseState *st)
{
    if (st->pending_node && !st->pending.empty())
        set_data(st->pending_node, data_of(st->pending_node) + st->pending);
    st->pending_node = nullptr;
    st->pending.clear();
}

// Appends a node made by a handler to the cursor; with `enter`, the node
// becomes the cursor one level deeper. False (the node freed, the parse
// stopped) when that would nest too deeply.
bool add_node(ParseState *st, t_xmltree_node *n, bool enter)
{
    if (!n)
        return false;
    flush(st);
    if (enter && st->doc->depth >= kMaxDepth) {
        object_free(n);
        st->too_deep = true;
        st->too_deep_at = (long)XML_GetCurrentByteIndex(st->parser);
        XML_StopParser(st->parser, XML_FALSE);
        return false;
    }
    xmltree_node_appendchild(st->doc->cursor, n);
    if (enter) {
        st->doc->cursor = n;
        st->doc->depth++;
    }
    return true;
}

void ascend(ParseState *st)
{
    flush(st);
    t_xmltree_document *doc = st->doc;
    doc->depth--;
    if (doc->cursor && doc->cursor->parent)
        doc->cursor = doc->cursor->parent;
    else
        doc->cursor = &doc->node;
}

void XMLCALL on_start(void *user, const XML_Char *tag, const XML_Char **atts)
{
    auto *st = (ParseState *)user;
    auto *el = (t_xmltree_node *)xmltree_document_createelement(st->doc, gensym(tag));
    if (!el)
        return;
    for (size_t i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
        t_xmltree_attribute *a = xmltree_document_createattribute(st->doc, gensym(atts[i]));
        if (!a)
            continue;
        xmltree_node_setnodevalasstring(&a->node, atts[i + 1]);
        a->specified = 1;
        // expat refuses a repeated name, so no attribute of this one exists
        if (!el->attributes && !(el->attributes = linklist_new())) {
            object_free(a);
            continue;
        }
        linklist_append(el->attributes, a);
    }
    add_node(st, el, true);
}

void XMLCALL on_end(void *user, const XML_Char *) { ascend((ParseState *)user); }

void XMLCALL on_chars(void *user, const XML_Char *s, int len)
{
    auto *st = (ParseState *)user;
    t_xmltree_node *cursor = st->doc->cursor;
    if (len <= 0 || !cursor)
        return;
    t_xmltree_charnode *target = nullptr;
    if (cursor->type == syms().cdata)
        target = (t_xmltree_charnode *)cursor;
    else if (is_text(cursor->lastchild))
        target = (t_xmltree_charnode *)cursor->lastchild;
    if (!target) {
        target = charnode_make(g_text_class, syms().text, st->doc, "", 0);
        if (!add_node(st, target ? &target->node : nullptr, false))
            return;
    }
    if (target != st->pending_node) {
        flush(st);
        st->pending_node = target;
    }
    st->pending.append(s, (size_t)len);
}

void XMLCALL on_comment(void *user, const XML_Char *data)
{
    auto *st = (ParseState *)user;
    add_node(st, (t_xmltree_node *)xmltree_document_createcomment(st->doc, data), false);
}

void XMLCALL on_cdata_start(void *user)
{
    auto *st = (ParseState *)user;
    add_node(st, (t_xmltree_node *)xmltree_document_createcdatasection(st->doc, ""), true);
}

void XMLCALL on_cdata_end(void *user) { ascend((ParseState *)user); }

void XMLCALL on_pi(void *user, const XML_Char *target, const XML_Char *data)
{
    auto *st = (ParseState *)user;
    xmltree_document_createprocessinginstruction(st->doc, gensym(target ? target : ""),
                                                 gensym(data ? data : ""));
}

void XMLCALL on_decl(void *user, const XML_Char *version, const XML_Char *encoding, int)
{
    if (!version)
        return;  // a text declaration of an external entity
    auto *st = (ParseState *)user;
    xmltree_document_createheader(st->doc, gensym(encoding ? encoding : ""));
}

void report_parse_error(const ParseState &st, const char *text, long length, const char *label)
{
    const char *message =
        st.too_deep ? "elements nested too deeply" : XML_ErrorString(XML_GetErrorCode(st.parser));
    long offset = st.too_deep ? st.too_deep_at : (long)XML_GetCurrentByteIndex(st.parser);
    offset = std::max(0L, std::min(offset, length));
    if (label)
        error("xmltree_document: error reading file %s at byte offset %ld / %s", label, offset,
              message);
    else
        error("xmltree_document: error reading buffer at byte offset %ld / %s", offset, message);
    long line = 1;
    for (long i = 0; i < std::max(offset, 1L) && i < length; ++i)
        line += text[i] == '\n';
    std::string context;
    for (long i = offset; i < length && context.size() < kContextBytes; ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r' || c == 0)
            break;
        context += c;
    }
    error("line (%ld): %s", line, context.c_str());
}

// ---- Class set-up ----

long filename_set(t_xmltree_document *x, void *, long count, atom *atoms)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    x->filename = count > 0 && atoms ? atom_getsym(atoms) : syms().empty;
    return 0;
}

void add_offset_attr(kivclass *c, const char *name, const char *type, long offset)
{
    class_addattr(c, (object *)attr_offset_new(name, gensym(type), 0, nullptr, nullptr, offset));
}

void add_node_messages(kivclass *c)
{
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
    class_addattr(c, (object *)attr_offset_array_new(
                         "nodevalue", gensym("atom"), kMaxValueAtoms, 0,
                         as_method(xmltree_node_getnodevalue), as_method(xmltree_node_nodevalue),
                         offsetof(t_xmltree_node, value_count), offsetof(t_xmltree_node, value)));
}

void add_charnode_messages(kivclass *c, bool split)
{
    class_addmethod(c, as_method(xmltree_charnode_substringdata), "substringdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_appenddata), "appenddata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_insertdata), "insertdata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_deletedata), "deletedata", ATOM_CANT, 0);
    class_addmethod(c, as_method(xmltree_charnode_replacedata), "replacedata", ATOM_CANT, 0);
    if (split)
        class_addmethod(c, as_method(xmltree_text_splittext), "splittext", ATOM_CANT, 0);
    add_offset_attr(c, "length", "long", offsetof(t_xmltree_charnode, length));
}

kivclass *make_class(const char *name, method ctor, method dtor, long size, short arg)
{
    kivclass *c = class_new(name, ctor, dtor, size, nullptr, arg, 0);
    add_node_messages(c);
    return c;
}

}  // namespace

KIV_EXPORT void xmltree_init(void)
{
    if (g_document_class)
        return;
    g_syms = {gensym(""),      gensym("document"), gensym("element"),    gensym("attribute"),
              gensym("text"),  gensym("comment"),  gensym("cdata"),      gensym("nodevalue"),
              gensym("specified"), gensym("utf-8"), gensym("utf-16"),   gensym("iso-8859-1"),
              gensym("us-ascii")};
    symbol *nobox = gensym("nobox");

    kivclass *c = make_class("xmltree_document", as_method(xmltree_document_new),
                             as_method(document_free), sizeof(t_xmltree_document), 0);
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
        {"createprocessinginstruction",
         as_method(xmltree_document_createprocessinginstruction), ATOM_CANT},
        {"createattribute", as_method(xmltree_document_createattribute), ATOM_CANT},
        {"getelementsbytagname", as_method(xmltree_document_getelementsbytagname), ATOM_CANT},
        {"readbuffer", as_method(xmltree_document_read_frombuffer), ATOM_CANT},
    };
    for (auto &m : doc_messages)
        class_addmethod(c, m.fn, m.name, m.type, 0);
    class_addmethod(c, as_method(xmltree_document_print), "print", 0);
    class_addattr(c, (object *)attr_offset_new("filename", gensym("symbol"), 0, nullptr,
                                               as_method(filename_set),
                                               offsetof(t_xmltree_document, filename)));
    class_register(nobox, c);
    g_document_class = c;

    c = make_class("xmltree_element", as_method(element_new), as_method(node_free),
                   sizeof(t_xmltree_element), ATOM_DEFSYM);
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
    add_offset_attr(c, "tagname", "symbol", offsetof(t_xmltree_node, name));
    class_register(nobox, c);
    g_element_class = c;

    c = make_class("xmltree_attribute", as_method(attribute_new_node), as_method(node_free),
                   sizeof(t_xmltree_attribute), ATOM_DEFSYM);
    add_offset_attr(c, "name", "symbol", offsetof(t_xmltree_node, name));
    add_offset_attr(c, "specified", "long", offsetof(t_xmltree_attribute, specified));
    class_register(nobox, c);
    g_attribute_class = c;

    struct {
        kivclass **slot;
        const char *name;
        method ctor;
        bool split;
    } charclasses[] = {
        {&g_text_class, "xmltree_text", as_method(text_new), true},
        {&g_comment_class, "xmltree_comment", as_method(comment_new), false},
        {&g_cdata_class, "xmltree_cdata", as_method(cdata_new), true},
    };
    for (auto &k : charclasses) {
        c = make_class(k.name, k.ctor, as_method(charnode_free), sizeof(t_xmltree_charnode), 0);
        add_charnode_messages(c, k.split);
        class_register(nobox, c);
        *k.slot = c;
    }
}

// ---- Tree operations ----

KIV_EXPORT long xmltree_node_appendchild(t_xmltree_node *x, t_xmltree_node *child)
{
    if (!x || !child || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    detach(child);
    if (!ensure_children(x))
        return -1;
    linklist_append(x->children, child);
    child->previoussibling = x->lastchild;
    child->nextsibling = nullptr;
    if (x->lastchild)
        x->lastchild->nextsibling = child;
    else
        x->firstchild = child;
    x->lastchild = child;
    child->parent = x;
    child->ownerdocument = x->ownerdocument ? x->ownerdocument : x;
    return 0;
}

KIV_EXPORT long xmltree_node_insertbefore(t_xmltree_node *x, t_xmltree_node *child,
                                          t_xmltree_node *ref)
{
    if (!x || !child || child == ref || is_ancestor_or_self(child, x))
        return -1;
    Region region;
    detach(child);
    if (!ensure_children(x))
        return -1;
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
    long at = linklist_objptr2index(x->children, old);
    if (at < 0)
        return 0;
    detach(child);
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
    x->children = nullptr;
    x->firstchild = x->lastchild = nullptr;
    return 0;
}

KIV_EXPORT long xmltree_node_haschildnodes(t_xmltree_node *x)
{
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
    if (!g_document_class)
        xmltree_init();
    auto *d = (t_xmltree_document *)node_alloc(g_document_class, syms().empty, nullptr);
    if (!d)
        return nullptr;
    d->encoding = syms().utf8;
    d->filename = syms().empty;
    d->pi_target = d->pi_data = syms().empty;
    d->node.ownerdocument = nullptr;
    return d;
}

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
    return (t_xmltree_attribute *)node_alloc(g_attribute_class, name, x ? &x->node : nullptr);
}

KIV_EXPORT t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *x,
                                                           const char *text)
{
    return x ? charnode_make(g_text_class, syms().text, x, text, text ? strlen(text) : 0)
             : nullptr;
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

KIV_EXPORT long xmltree_document_createheader(t_xmltree_document *x, symbol *encoding)
{
    if (!x)
        return -1;
    // Encoding names are compared without regard to case, as XML has them.
    std::string name = encoding ? encoding->name : "";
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

KIV_EXPORT long xmltree_document_createprocessinginstruction(t_xmltree_document *x,
                                                             symbol *target, symbol *data)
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
    long n = x && x->attributes ? linklist_getsize(x->attributes) : 0;
    for (long i = 0; i < n; ++i) {
        auto *a = (t_xmltree_attribute *)linklist_getindex(x->attributes, i);
        if (a && a->node.name == name)
            return a;
    }
    return nullptr;
}

KIV_EXPORT long xmltree_element_setattributenode(t_xmltree_node *x, t_xmltree_attribute *attr)
{
    if (!x || !attr)
        return -1;
    if (!x->attributes && !(x->attributes = linklist_new()))
        return -1;
    if (linklist_objptr2index(x->attributes, attr) >= 0)
        return 0;
    t_xmltree_attribute *same = xmltree_element_getattributenode(x, attr->node.name);
    if (same)
        linklist_deleteobject(x->attributes, same);
    linklist_append(x->attributes, attr);
    return 0;
}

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
    if (a)
        return xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    auto *doc = (t_xmltree_document *)(x->ownerdocument ? x->ownerdocument
                                       : x->type == syms().document ? x : nullptr);
    a = xmltree_document_createattribute(doc, name);
    if (!a)
        return -1;
    xmltree_node_nodevalue(&a->node, nullptr, count, atoms);
    xmltree_element_setattributenode(x, a);
    return 0;
}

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

KIV_EXPORT long xmltree_element_getattribute_long_array(t_xmltree_node *x, symbol *name,
                                                        long room, int64_t *values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_long);
}

KIV_EXPORT long xmltree_element_getattribute_float_array(t_xmltree_node *x, symbol *name,
                                                         long room, float *values)
{
    return from_atoms(attribute_atoms(x, name), room, values, get_float);
}

KIV_EXPORT long xmltree_element_getattribute_sym_array(t_xmltree_node *x, symbol *name,
                                                       long room, symbol **values)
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

KIV_EXPORT long xmltree_element_setattribute_long_array(t_xmltree_node *x, symbol *name,
                                                        long count, const int64_t *values)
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

KIV_EXPORT long xmltree_element_setattribute_sym_array(t_xmltree_node *x, symbol *name,
                                                       long count, symbol **values)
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
    value_clear(x);
    if (count <= 0 || !atoms)
        return 0;
    x->value = (atom *)sysmem_newptr((t_ptr_size)count * sizeof(atom));
    if (!x->value)
        return KIV_ERR_OUT_OF_MEM;
    memcpy(x->value, atoms, (size_t)count * sizeof(atom));
    x->value_count = count;
    x->value_kind = XMLTREE_VALUE_ATOMS;
    return 0;
}

KIV_EXPORT long xmltree_node_getnodevalue(t_xmltree_node *x, void *, long *count, atom **atoms)
{
    if (!x || !count || !atoms)
        return -1;
    if (x->value_kind == XMLTREE_VALUE_ATOMS)
        return getter_output((long)x->value_count, x->value, count, atoms) ? 0
                                                                            : KIV_ERR_OUT_OF_MEM;
    if (x->value_kind == XMLTREE_VALUE_TEXT && x->value_text) {
        std::vector<atom> v = text_atoms(x->value_text);
        return getter_output((long)v.size(), v.data(), count, atoms) ? 0 : KIV_ERR_OUT_OF_MEM;
    }
    return 0;
}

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

KIV_EXPORT long xmltree_node_getnodevalue_long_array(t_xmltree_node *x, long room,
                                                     int64_t *values)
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

KIV_EXPORT long xmltree_node_getnodevalue_sym_array(t_xmltree_node *x, long room,
                                                    symbol **values)
{
    if (!x || !values)
        return -1;
    return from_atoms(value_atoms(x), room, values, get_sym);
}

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
    d.insert((size_t)std::clamp(offset, 0L, (long)d.size()), text);
    set_data(x, d);
    return 0;
}

KIV_EXPORT long xmltree_charnode_deletedata(t_xmltree_charnode *x, long offset, long count)
{
    if (!x)
        return -1;
    std::string d = data_of(x);
    if (offset < 0 || count <= 0 || offset >= (long)d.size())
        return 0;
    d.erase((size_t)offset, (size_t)count);
    set_data(x, d);
    return 0;
}

KIV_EXPORT long xmltree_charnode_replacedata(t_xmltree_charnode *x, long offset, long count,
                                             const char *text)
{
    if (!x)
        return -1;
    xmltree_charnode_deletedata(x, offset, count);
    return text ? xmltree_charnode_insertdata(x, offset, text) : 0;
}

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

// ---- Files and buffers ----

KIV_EXPORT long xmltree_document_parse(t_xmltree_document *x, const char *text, long length,
                                       const char *label)
{
    if (!x || (!text && length > 0) || length < 0)
        return -1;
    x->cursor = &x->node;
    x->depth = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        error("xmltree_document: could not allocate memory for parser");
        return KIV_ERR_OUT_OF_MEM;
    }
    ParseState st;
    st.doc = x;
    st.parser = parser;
    XML_SetUserData(parser, &st);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_chars);
    XML_SetCommentHandler(parser, on_comment);
    XML_SetCdataSectionHandler(parser, on_cdata_start, on_cdata_end);
    XML_SetProcessingInstructionHandler(parser, on_pi);
    XML_SetXmlDeclHandler(parser, on_decl);
    // expat takes an int length: a longer text goes in parts.
    long done = 0;
    bool ok = true;
    do {
        int part = (int)std::min(length - done, (long)(INT_MAX / 2));
        bool final = done + part >= length;
        ok = XML_Parse(parser, text ? text + done : "", part, final) == XML_STATUS_OK;
        done += part;
    } while (ok && done < length);
    flush(&st);
    if (!ok)
        report_parse_error(st, text ? text : "", length, label);
    XML_ParserFree(parser);
    x->cursor = nullptr;
    x->depth = 0;
    return ok ? 0 : -1;
}

KIV_EXPORT long xmltree_document_read_frombuffer(t_xmltree_document *x, const char *text,
                                                 long length)
{
    return xmltree_document_parse(x, text, length, nullptr);
}

KIV_EXPORT long xmltree_document_read(t_xmltree_document *x, symbol *, long argc, atom *argv)
{
    if (!x)
        return -1;
    char name[KIV_PATH_MAX];
    short path = 0;
    t_fourcc type = 0;
    if (argc > 0 && argv && argv[0].type == ATOM_SYM && argv[0].value.sym) {
        snprintf(name, sizeof name, "%s", argv[0].value.sym->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return -1;
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return -1;
    }
    t_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, READ_PERM) != 0 || !fh)
        return -1;
    x->filename = gensym(name);
    x->path = path;
    xmltree_node_removeallchildren(&x->node);
    t_handle h = sysmem_newhandle(0);
    if (!h) {
        sysfile_close(fh);
        error("xmltree_document: could not allocate buffer for reading file");
        return -1;
    }
    long rc = sysfile_readtextfile(fh, h, 0, TEXT_LB_UNIX | TEXT_ENCODING_USE_FILE);
    sysfile_close(fh);
    if (rc == 0) {
        char full[KIV_PATH_MAX];
        if (path_topathname(path, name, full) != 0)
            snprintf(full, sizeof full, "%s", name);
        rc = xmltree_document_parse(x, *h, (long)sysmem_handlesize(h), full);
    }
    sysmem_freehandle(h);
    return rc;
}

KIV_EXPORT long xmltree_document_write(t_xmltree_document *x, symbol *, long argc, atom *argv)
{
    return x ? write_file(x, argc, argv, 0) : -1;
}

KIV_EXPORT long xmltree_document_write_refpage(t_xmltree_document *x, symbol *, long argc,
                                               atom *argv)
{
    return x ? write_file(x, argc, argv, 3) : -1;
}

KIV_EXPORT long xmltree_node_write(t_xmltree_node *x, t_filehandle file, long depth)
{
    if (!x || !file)
        return -1;
    Out out;
    write_node(out, x, depth, 0);
    uint64_t n = out.buf.size();
    return n ? sysfile_write(file, &n, out.buf.data()) : 0;
}

namespace {

void print_node(t_xmltree_node *x, int level)
{
    std::string indent((size_t)level * 4, ' ');
    std::string line = indent + "<" + name_of(x);
    long na = x->attributes ? linklist_getsize(x->attributes) : 0;
    for (long i = 0; i < na; ++i) {
        auto *a = (t_xmltree_node *)linklist_getindex(x->attributes, i);
        if (a)
            line += " " + std::string(name_of(a)) + "=\"" +
                    value_string(a).substr(0, kPrintValueBytes) + "\"";
    }
    if (!x->firstchild) {
        post("%s />", line.c_str());
        return;
    }
    post("%s>", line.c_str());
    for (t_xmltree_node *c = x->firstchild; c; c = c->nextsibling)
        print_node(c, level + 1);
    post("%s</%s>", indent.c_str(), name_of(x));
}

}  // namespace

KIV_EXPORT long xmltree_document_print(t_xmltree_document *x)
{
    if (!x)
        return -1;
    for (t_xmltree_node *c = x->node.firstchild; c; c = c->nextsibling)
        print_node(c, 0);
    return 0;
}

KIV_EXPORT char *xmltree_convert_entities(const char *text, long *length)
{
    if (!text || !length || *length < 1 || !strpbrk(text, "\"&<>"))
        return nullptr;
    std::string out;
    append_escaped(out, text, strnlen(text, (size_t)*length));
    *length = (long)out.size();
    return copy_bytes(out.data(), out.size());
}

KIV_EXPORT char *xmltree_unconvert_entities(const char *text, long *length)
{
    if (!text || !length || *length < 1)
        return nullptr;
    static const struct {
        const char *entity;
        char c;
    } table[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string in(text, strnlen(text, (size_t)*length)), out;
    bool changed = false;
    for (size_t i = 0; i < in.size();) {
        bool hit = false;
        for (auto &e : table) {
            size_t n = strlen(e.entity);
            if (in.compare(i, n, e.entity) == 0) {
                out += e.c;
                i += n;
                hit = changed = true;
                break;
            }
        }
        if (!hit)
            out += in[i++];
    }
    if (!changed)
        return nullptr;
    *length = (long)out.size();
    return copy_bytes(out.data(), out.size());
}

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
    if (p >= d.size() || !d[p])
        return 0;
    long room = b->capacity - 1;
    if (b->length > 0 && b->length < room)
        b->text[b->length++] = ' ';
    bool in_space = false;
    for (; p < d.size() && d[p] && b->length < room; ++p) {
        char c = d[p];
        if (is_white(c)) {
            if (in_space)
                continue;
            in_space = true;
            c = ' ';
        } else {
            in_space = false;
        }
        b->text[b->length++] = c == '"' ? '\'' : c;
    }
    b->text[std::min(b->length, room)] = 0;
    return 0;
}
