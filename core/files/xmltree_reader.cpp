// The XML reader: builds a document's tree from text through expat, from a
// buffer or a file. Parsing keeps expat's UTF-8 exactly as delivered (a
// document's declared encoding is recorded for writing only) and keeps every
// piece of character data whole. Nesting deeper than kMaxDepth is refused,
// since freeing and writing recurse, and so are entity chains expat cannot
// expand (xmldepth_check). Main-thread only.

#include "core/files/xmltree_parts.h"
#include "core/values/xmldepth.h"

#include "kiv/console.h"
#include "kiv/fileops.h"
#include "kiv/filedialog.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/path.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

using namespace xmltree_parts;

namespace {

constexpr int64_t kMaxDepth = 1000;
constexpr size_t kContextBytes = 255;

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

t_xmltree_node *cursor_of(t_xmltree_document *doc)
{
    if (!doc->cursor)
        doc->cursor = &doc->node;
    return doc->cursor;
}

// Appends a new node at the cursor; with `enter`, the node becomes the
// cursor one level deeper.
void add_node(t_xmltree_document *doc, t_xmltree_node *n, bool enter)
{
    if (!n)
        return;
    xmltree_node_appendchild(cursor_of(doc), n);
    if (enter) {
        doc->cursor = n;
        doc->depth++;
    }
}

void ascend(t_xmltree_document *doc)
{
    doc->depth--;
    if (doc->cursor && doc->cursor->parent)
        doc->cursor = doc->cursor->parent;
    else
        doc->cursor = &doc->node;
}

// The node that character data at the cursor goes to: the CDATA section
// being read, the cursor's last child when that is text, or else a new
// empty text node appended to the cursor. Null when memory runs out.
t_xmltree_charnode *chars_target(t_xmltree_document *doc)
{
    t_xmltree_node *cursor = cursor_of(doc);
    if (cursor->type == syms().cdata)
        return (t_xmltree_charnode *)cursor;
    if (is_text(cursor->lastchild))
        return (t_xmltree_charnode *)cursor->lastchild;
    t_xmltree_charnode *t = charnode_make(g_text_class, syms().text, doc, "", 0);
    add_node(doc, t ? &t->node : nullptr, false);
    return t;
}

// False (the parse stopped) when one more level would nest too deeply.
bool may_enter(ParseState *st)
{
    if (st->doc->depth < kMaxDepth)
        return true;
    st->too_deep = true;
    st->too_deep_at = (long)XML_GetCurrentByteIndex(st->parser);
    XML_StopParser(st->parser, XML_FALSE);
    return false;
}

// The handlers gather character data and keep the nesting limit; the tree
// work is the exported callbacks'.

void XMLCALL on_start(void *user, const XML_Char *tag, const XML_Char **atts)
{
    auto *st = (ParseState *)user;
    flush(st);
    if (may_enter(st))
        xmltree_document_xmlparse_element_start(st->doc, tag, atts);
}

void XMLCALL on_end(void *user, const XML_Char *tag)
{
    auto *st = (ParseState *)user;
    flush(st);
    xmltree_document_xmlparse_element_end(st->doc, tag);
}

void XMLCALL on_chars(void *user, const XML_Char *s, int len)
{
    auto *st = (ParseState *)user;
    if (len <= 0)
        return;
    t_xmltree_charnode *target = chars_target(st->doc);
    if (!target)
        return;
    if (target != st->pending_node) {
        flush(st);
        st->pending_node = target;
    }
    st->pending.append(s, (size_t)len);
}

void XMLCALL on_comment(void *user, const XML_Char *data)
{
    auto *st = (ParseState *)user;
    flush(st);
    xmltree_document_xmlparse_comment(st->doc, data);
}

void XMLCALL on_cdata_start(void *user)
{
    auto *st = (ParseState *)user;
    flush(st);
    if (may_enter(st))
        xmltree_document_xmlparse_cdata_start(st->doc);
}

void XMLCALL on_cdata_end(void *user)
{
    auto *st = (ParseState *)user;
    flush(st);
    xmltree_document_xmlparse_cdata_end(st->doc);
}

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

}  // namespace

// ---- Parse callbacks ----

KIV_EXPORT void xmltree_document_xmlparse_element_start(void *doc, const char *tag,
                                                        const char **atts)
{
    auto *d = (t_xmltree_document *)doc;
    if (!d || !tag)
        return;
    auto *el = (t_xmltree_node *)xmltree_document_createelement(d, gensym(tag));
    if (!el)
        return;
    for (size_t i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
        t_xmltree_attribute *a = xmltree_document_createattribute(d, gensym(atts[i]));
        if (!a)
            continue;
        xmltree_node_setnodevalasstring(&a->node, atts[i + 1]);
        a->specified = 1;
        // Appended directly: expat refuses a repeated name, so the costly
        // search of xmltree_element_setattributenode is needed only when a
        // caller repeats one.
        if (xmltree_element_getattributenode(el, a->node.name)) {
            xmltree_element_setattributenode(el, a);
            continue;
        }
        if (!el->attributes && !(el->attributes = linklist_new())) {
            object_free(a);
            continue;
        }
        linklist_append(el->attributes, a);
    }
    add_node(d, el, true);
}

KIV_EXPORT void xmltree_document_xmlparse_element_end(void *doc, const char *)
{
    if (doc)
        ascend((t_xmltree_document *)doc);
}

KIV_EXPORT void xmltree_document_xmlparse_characterdata(void *doc, const char *text, int length)
{
    auto *d = (t_xmltree_document *)doc;
    if (!d || !text || length <= 0)
        return;
    if (t_xmltree_charnode *target = chars_target(d))
        set_data(target, data_of(target) + std::string(text, (size_t)length));
}

KIV_EXPORT void xmltree_document_xmlparse_cdata_start(void *doc)
{
    auto *d = (t_xmltree_document *)doc;
    if (d)
        add_node(d, (t_xmltree_node *)xmltree_document_createcdatasection(d, ""), true);
}

KIV_EXPORT void xmltree_document_xmlparse_cdata_end(void *doc)
{
    if (doc)
        ascend((t_xmltree_document *)doc);
}

KIV_EXPORT void xmltree_document_xmlparse_comment(void *doc, const char *text)
{
    auto *d = (t_xmltree_document *)doc;
    if (d)
        add_node(d, (t_xmltree_node *)xmltree_document_createcomment(d, text), false);
}

KIV_EXPORT void xmltree_document_xmlparse_default(void *, const char *, int) {}

KIV_EXPORT void xmltree_document_xmlparse_doctype_start(void *, const char *, const char *,
                                                        const char *, int)
{}

KIV_EXPORT void xmltree_document_xmlparse_doctype_end(void *) {}

// ---- Files and buffers ----

KIV_EXPORT long xmltree_document_parse(t_xmltree_document *x, const char *text, long length,
                                       const char *label)
{
    if (!x || (!text && length > 0) || length < 0)
        return -1;
    // expat expands an entity naming another one call deeper each time: a
    // chain too long for its stack is refused before it reads the text.
    if (xmldepth_check(text ? text : "", (size_t)length, LONG_MAX, nullptr) == XMLDEPTH_TOO_DEEP) {
        if (label)
            error("xmltree_document: error reading file %s / entities nested too deeply", label);
        else
            error("xmltree_document: error reading buffer / entities nested too deeply");
        return -1;
    }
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
