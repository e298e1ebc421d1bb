// The XML writer: a node or a whole document as text, in the plain layout or
// the reference-page layout, to a file or to the console. Writing always
// produces text that parses again: CDATA holding "]]>" is split, "--" in
// comments is parted, and characters the declared encoding cannot hold become
// character references (or, where none are allowed, the document is written
// as UTF-8). Main-thread only.

#include "core/files/xmltree_parts.h"

#include "kiv/charset.h"
#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/path.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using namespace xmltree_parts;

namespace {

// Length at which a given file name is refused: 511 bytes pass, 512 do not.
constexpr long kMaxPathChars = 512;
// Cut applied to each attribute value printed to the console; writes to a file are not cut.
constexpr size_t kPrintValueBytes = 1024;

// ---- Entities and character analysis ----

void append_escaped(std::string &out, const char *s, size_t n)
{
    // Each input byte is looked at once and only the output grows, so the ampersand of an entity
    // just added is never escaped again: a<b&c becomes a&lt;b&amp;c. Bytes of multi-byte UTF-8
    // characters fall to the default case and pass unchanged. Quotes are escaped too, because
    // attribute values are written between double quotes through this same function.
    for (size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += s[i];
            break;
        }
    }
}

// First and last positions of non-white bytes, or -1.
void bounds(const std::string &d, long &first, long &last)
{
    first = last = -1;
    // The scan stops at a NUL byte, so anything after it counts as absent. For " ab " the result
    // is first 1 and last 2.
    for (size_t i = 0; i < d.size() && d[i]; ++i)
        if (!is_white(d[i])) {
            if (first < 0)
                first = (long)i;
            last = (long)i;
        }
}

// True when the node holds no non-white byte, or exactly one, since first and last are then the
// same position. A node that carries no character data is treated as an empty string and so also
// gives true.
bool fewer_than_two(const t_xmltree_node *n)
{
    long first, last;
    bounds(is_charnode(n) ? data_of((const t_xmltree_charnode *)n) : std::string(), first, last);
    return first < 0 || first == last;
}

char first_nonwhite(const t_xmltree_node *n)
{
    // The cast is unchecked: callers must have established that the node is a character node. The
    // result 0 stands for text that is entirely white, so callers test it before classifying the
    // character.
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
    // Must be set before the first put, because it decides how each later piece is encoded.
    Encoding enc = Encoding::Utf8;
    std::string buf;
    // Stays set once raised; document_bytes reads it after the whole pass and then starts again
    // with a fresh Out.
    bool needs_utf8 = false;

    // Highest code point that fits in one output byte. It only matters for Latin-1 and ASCII, as
    // put returns earlier for the other two encodings.
    uint32_t limit() const { return enc == Encoding::Latin1 ? 0xFF : 0x7F; }

    // One UTF-8 sequence at s[i]: its code point and byte length; a byte
    // that starts no valid sequence is taken as itself.
    static uint32_t decode(const std::string &s, size_t i, size_t &len)
    {
        unsigned char c = (unsigned char)s[i];
        // The lead byte tells how many continuation bytes follow, and the mask on the next line
        // keeps its payload bits. For E2 82 AC, extra is 2 and the payload is 2; adding six bits
        // twice gives 130 and then 8364.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        len = 1;
        // A sequence cut off by the end of the string falls back to its first byte with len 1, so
        // the caller always advances and never reads past the end.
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
        // The buffer is UTF-8 already, so both Unicode encodings take the bytes as they are.
        // UTF-16 is converted in one go at the end, in document_bytes.
        if (enc == Encoding::Utf8 || enc == Encoding::Utf16) {
            buf += s;
            return;
        }
        for (size_t i = 0; i < s.size();) {
            size_t len = 1;
            uint32_t cp = (unsigned char)s[i] < 0x80 ? (unsigned char)s[i] : decode(s, i, len);
            if (cp <= limit()) {
                // One code point becomes one byte here: in Latin-1 the two bytes C3 A9 come out as
                // the single byte E9.
                buf += (char)cp;
            } else if (references) {
                // The reference is decimal and is added after escaping, so its ampersand stays
                // intact: code point 8364 becomes &#8364;.
                buf += "&#" + std::to_string(cp) + ";";
            } else {
                // The low byte is only a filler, since document_bytes discards this buffer and
                // builds the text again as UTF-8 once the flag is up.
                needs_utf8 = true;
                buf += (char)(cp & 0xFF);
            }
            i += len;
        }
    }
    void raw(const std::string &s) { put(s, false); }
    void raw(const char *s) { put(s, false); }
    void text(const std::string &s) { put(s, true); }
    // A negative depth is raised to 0 first; converted to size_t it would ask for an enormous
    // count.
    void tabs(long d) { buf.append((size_t)std::max(d, 0L), '\t'); }
};

// The mode is a pair of bits, each switching on one list of names. With mode 0 nothing is inline,
// which gives the plain layout; the reference-page layout passes 3 and so uses both lists.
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
    // Text ends at the first NUL, the same limit that bounds uses.
    size_t end = strnlen(d.c_str(), d.size());
    size_t p = 0;
    while (p < end && is_white(d[p]))
        ++p;
    // Each turn writes one line without its surrounding white space, and blank lines vanish
    // because the skip at the bottom runs over them. "  one\n   two\n" at depth 1 gives two tabbed
    // lines in the plain layout, and "one two" when inline. White-only text never enters the loop
    // and writes nothing.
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
        // This skip also carries p over the line break that ended the line, so the loop depends on
        // is_white accepting both '\n' and '\r' to make progress.
        while (p < end && is_white(d[p]))
            ++p;
        // In inline mode the last line is left open, so that write_element can decide whether a
        // space, a newline or nothing comes before the next sibling.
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
        // The cut falls after the two brackets, leaving the '>' to open the next section. "a]]>b"
        // ends up in the file as <![CDATA[a]]]]><![CDATA[>b]]>, which reads back as the same
        // characters.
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
        // The test looks at the output rather than the input, so a run of any length is parted:
        // "a--b-" becomes "a- -b- ", the final space coming from the check after the loop.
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
    // An inline element writes neither indentation nor a newline of its own; its parent places the
    // white space around it.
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
        // The value is escaped first and then sent through text, which may add character
        // references. The name goes through raw, where a character outside the encoding forces the
        // UTF-8 rewrite.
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
    // P is the sibling written last, null until one has been. The separator before each child is
    // chosen from the pair P and C, so P must move only after a child is actually written.
    t_xmltree_node *P = nullptr;
    for (t_xmltree_node *C = x->firstchild; C; C = C->nextsibling) {
        if (inline_mode) {
            if (is_text(C)) {
                if (P && is_inline(P, mode)) {
                    char c = first_nonwhite(C);
                    // Text after an inline element gets a space unless it begins with punctuation,
                    // so a comma stays attached to the element before it; an opening bracket still
                    // gets its space. The cast matters because ispunct is undefined for negative
                    // char values.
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
                    // The space before an inline element is left out only when the preceding text
                    // has two or more non-white characters and ends in an apostrophe or opening
                    // bracket, as in "see (" followed by a link.
                    if (fewer_than_two(P) || !(c == '\'' || c == '('))
                        out.raw(" ");
                } else if (P && is_inline(P, mode)) {
                } else if (P || !I) {
                    out.tabs(depth + 1);
                }
            } else if (P && is_inline(P, mode) && !(is_text(P) && fewer_than_two(P))) {
                // Inline content leaves its line open, so a block child has to end that line
                // before writing its own indentation.
                out.raw("\n");
            }
        }
        write_node(out, C, depth + 1, mode);
        P = C;
    }
    if (I) {
        out.raw("</" + std::string(name_of(x)) + ">");
    } else {
        // An inline last child has not ended its line, and the closing tag of a block element must
        // start on a new one.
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
    // Nodes of a type outside these four write nothing.
    if (x->type == syms().element) {
        write_element(out, x, depth, mode);
    } else if (x->type == syms().text) {
        write_text(out, (t_xmltree_charnode *)x, depth, (mode & 2) != 0);
    } else if (x->type == syms().cdata) {
        out.tabs(depth);
        // Character references are not recognised inside CDATA or comments, so both go out through
        // raw, and one character outside the encoding there turns the whole document to UTF-8.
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
    // Every encoding symbol not listed is written as UTF-8, and document_text then declares UTF-8
    // in the header to match.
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
    // The declaration follows the encoding really used, not the one stored in the document, so a
    // rewrite as UTF-8 also changes the header.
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
    // Without a header nothing would tell a reader the encoding, so UTF-8, the XML default, is
    // used.
    Encoding enc = x->header ? encoding_of(x->encoding) : Encoding::Utf8;
    Out out;
    document_text(x, mode, enc, out);
    if (out.needs_utf8) {
        // The fresh Out drops both the text and the flag. One repeat is enough, because put never
        // raises the flag for UTF-8.
        out = Out();
        document_text(x, mode, Encoding::Utf8, out);
    }
    if (out.enc != Encoding::Utf16) {
        bytes.swap(out.buf);
        return true;
    }
    // The converter is held in the document only for the length of this call and is released and
    // cleared on success and failure alike.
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
            // A name that resolves to no existing file is taken as given, to be created in the
            // default folder.
            snprintf(name, sizeof name, "%s", given);
            path = path_getdefault();
        }
    } else {
        snprintf(name, sizeof name, "%s", "untitled.xml");
        t_fourcc type = 0;
        // Cancelling the dialog counts as success: 0 is returned and the document is left
        // untouched.
        if (saveasdialog_extended(name, &path, &type, nullptr, 0) != 0)
            return 0;
    }
    t_filehandle fh = nullptr;
    if (path_createsysfile(name, path, FOUR_CHAR_CODE('T', 'E', 'X', 'T'), &fh) != 0 || !fh) {
        error("xmltree_document_write: could not open file %s", name);
        return -1;
    }
    // The document takes the new name and folder once the file is open, before its text is built,
    // so they stay in place even when the conversion or the write then fails.
    x->filename = gensym(name);
    x->path = path;
    std::string bytes;
    long rc = document_bytes(x, mode, bytes) ? 0 : -1;
    uint64_t n = bytes.size();
    if (rc == 0 && n)
        rc = sysfile_write(fh, &n, bytes.data());
    uint64_t pos = 0;
    // The file is ended at the position the write reached, so no bytes beyond the new text remain.
    // This and the close run after a failure as well.
    sysfile_getpos(fh, &pos);
    sysfile_seteof(fh, pos);
    sysfile_close(fh);
    return rc;
}

}  // namespace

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
    // A single node has no header to declare an encoding, so the default UTF-8 applies. The file
    // is neither truncated nor closed; the handle stays the caller's.
    Out out;
    write_node(out, x, depth, 0);
    uint64_t n = out.buf.size();
    return n ? sysfile_write(file, &n, out.buf.data()) : 0;
}

namespace {

// Prints structure for reading on the console, not text to parse: values are not escaped, and the
// content of character nodes is not shown. Each level indents by four spaces.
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
    // Null means there was nothing to convert or the arguments were unusable, and *length is then
    // unchanged. The search for special characters runs to the terminating NUL whatever *length
    // says, so text must be terminated.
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
    // Output is never scanned again, so exactly one level of escaping is undone: "&amp;lt;" gives
    // "&lt;", not "<". Only the four names in the table are recognised; numeric references stay as
    // they are.
    for (size_t i = 0; i < in.size();) {
        bool hit = false;
        for (auto &e : table) {
            size_t n = strlen(e.entity);
            // compare clips at the end of the string, so an entity cut short there simply fails to
            // match and is copied byte by byte.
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
