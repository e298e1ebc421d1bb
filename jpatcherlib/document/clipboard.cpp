// The class "clipboard": the one place that knows the forms clipboard text
// takes (a JSON patcher fragment, plain or compressed; a JSON attribute set;
// the older text patcher format; plain text). The patcher's editing code
// makes one, sends it one message and frees it; it keeps no state of its
// own. Clipboard text is outside input: every offset taken from it is
// checked against its length. Main thread.

#include "jpatcherlib/document/clipboard.h"
#include "kiv/commonsyms.h"
#include "core/internal/methodtable.h"
#include "core/internal/layerhooks.h"
#include "core/internal/files.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/class.h"
#include "kiv/compressedtext.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/jpatcher.h"
#include "kiv/json.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systemclip.h"
#include "kiv/tokenizer.h"
#include "kiv/translation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

long clipboard_systemtext(std::string *out)
{
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    long err = h ? systemclip_gettext(&length, h) : -1;
    if (!err && out)
        out->assign(*h, (size_t)length);
    if (h)
        sysmem_freehandle(h);
    return err ? -1 : 0;
}

namespace {

constexpr long kOtherKind = 256;
const char kCopyCount[] = "window clipboard copycount";
const char kCopyText[] = "window clipboard copytext";
const char kOldHeader[] = "kiv v2;";

struct t_clipboard {
    object ob;
};

kivclass *g_clipboard_class = nullptr;

size_t skip_space(const std::string &t)
{
    size_t i = 0;
    while (i < t.size() && isspace((unsigned char)t[i]))
        i++;
    return i;
}

bool starts_at(const std::string &t, size_t at, const char *word)
{
    return t.compare(at, strlen(word), word) == 0;
}

// Whether the text after a "#P" starts one of the lines that are not boxes,
// compared over the line's word or the rest of the text when that is shorter.
bool is_box_line(const std::string &t, size_t after)
{
    static const char *const not_boxes[] = {" window setfont", " connect",    " pop",
                                            " fasten",         " objectname", " window linecount"};
    const std::string rest = t.substr(after);
    for (const char *word : not_boxes) {
        const size_t n = std::min(strlen(word), rest.size());
        if (rest.compare(0, n, word, n) == 0)
            return false;
    }
    return true;
}

long datatypes_of(const std::string *text)
{
    long bits = 0;
    void *image = nullptr;
    if (systemclip_getimage(&image) == 0)
        bits |= CLIPBOARD_IMAGE;
    if (!text)
        return bits;
    const long kind = clipboard_textkind(*text);
    bits |= CLIPBOARD_TEXT;
    if (kind != kOtherKind)
        bits |= kind;
    return bits;
}

// ---- messages ----

long clipboard_datatypes(t_clipboard *)
{
    std::string text;
    return datatypes_of(clipboard_systemtext(&text) == 0 ? &text : nullptr);
}

long clipboard_hasdatatype(t_clipboard *x, long mask)
{
    return (clipboard_datatypes(x) & mask) ? 1 : 0;
}

long clipboard_m_objectcount(t_clipboard *)
{
    std::string text;
    return clipboard_systemtext(&text) == 0 ? clipboard_objectcount(text) : 0;
}

// The copy text, terminated, in the given handle: 0, or -1 when none.
long clipboard_getcopytext(t_clipboard *, t_handle h)
{
    std::string text, copy;
    if (!h || clipboard_systemtext(&text) != 0 || !clipboard_copytext(text, &copy))
        return -1;
    if (sysmem_resizehandle(h, (long)copy.size() + 1) != 0)
        return -1;
    memcpy(*h, copy.c_str(), copy.size() + 1);
    return 0;
}

// The plain text of compressed clipboard text, inflated no further than the
// load bound allows; false, with the reason on the console, when it is
// larger or damaged.
bool inflate_clipboard(std::string &text)
{
    t_handle plain = sysmem_newhandle(0);
    if (!plain)
        return false;
    bool too_large = false;
    long err = compression_decompressjson_capped(text.c_str(), (long)text.size(),
                                                 loadlimit_textbytes(), plain, &too_large);
    text = err == 0 ? std::string(*plain) : std::string();
    sysmem_freehandle(plain);
    if (too_large)
        loadlimit_refusetext("paste");
    else if (err)
        error("paste: the clipboard's compressed patcher text is damaged");
    return err == 0;
}

// Whether the boxes and cords of a clipboard patcher fit the load bound,
// counted from the text before it is parsed (a text the element stream
// cannot split is counted once it is a dictionary, before anything is made).
bool clipboard_fits(const std::string &text)
{
    docstream split;
    if (!docstream_split(("{\"patcher\":" + text + "}").c_str(), text.size() + 12, &split))
        return true;
    loadlimit_begin("paste");
    const bool fits = loadlimit_fits((long)split.boxes.size(), (long)split.lines.size(), true);
    loadlimit_end();
    return fits;
}

long clipboard_todictionary(t_clipboard *, t_dictionary **out)
{
    if (!out)
        return -1;
    *out = nullptr;
    std::string text;
    if (clipboard_systemtext(&text) != 0)
        return -1;
    if (compression_istextcompressedjson(text.c_str(), (long)text.size()) &&
        !inflate_clipboard(text))
        return -1;
    if (!clipboard_fits(text))
        return -1;
    t_jsonreader *reader = jsonreader_new();
    if (!reader)
        return -1;
    atom result{};
    long err = jsonreader_parse(reader, text.c_str(), &result);
    if (err) {
        char why[JSONREADER_ERRORSTRING_SIZE] = {};
        jsonreader_errorstring(reader, text.c_str(), why);
        error("%s", str_tr("clipboard JSON conversion"));
        error("%s", why);
    }
    jsonreader_free(reader);
    if (err)
        return err;
    object *o = atom_gettype(&result) == ATOM_OBJ ? (object *)atom_getobj(&result) : nullptr;
    if (!o || object_classname(o) != _sym_dictionary) {
        if (o)
            object_free(o);
        return -1;
    }
    *out = (t_dictionary *)o;
    return 0;
}

long clipboard_fromdictionary_compress(t_clipboard *, t_dictionary *d, long compress)
{
    t_jsonwriter *writer = jsonwriter_new();
    if (!writer)
        return -1;
    long err = jsonwriter_writedictionary(writer, d);
    t_handle out = nullptr;
    if (!err)
        err = jsonwriter_getoutput(writer, &out);
    if (!err && out) {
        std::string text(*out);
        if (compress) {
            t_handle packed = sysmem_newhandle(0);
            err = packed ? compression_compressjson(text.c_str(), (long)text.size(), packed) : -1;
            if (!err)
                text = *packed;
            if (packed)
                sysmem_freehandle(packed);
        }
        if (!err)
            err = systemclip_putpatchertext(text.c_str(), (long)text.size());
    }
    object_free(writer);
    return err;
}

long clipboard_fromdictionary(t_clipboard *x, t_dictionary *d)
{
    return clipboard_fromdictionary_compress(x, d, 0);
}

// Old-format text into the buffer; without "kiv v2;" and with *flag set on
// entry, the text is wrapped as a whole old patcher. *flag answers whether
// the header was there.
long clipboard_tobinbuf(t_clipboard *, t_binbuf *b, long *flag)
{
    std::string text;
    if (!b || clipboard_systemtext(&text) != 0)
        return -1;
    const bool header = text.find(kOldHeader) != std::string::npos;
    if (flag && *flag && !header) {
        char top[80];
        snprintf(top, sizeof top, "kiv v2;\r#N vpatcher %d %d %d %d;\r", 100, 100, 700, 500);
        text = top + text + "#P pop;\r";
    }
    if (flag)
        *flag = header ? 1 : 0;
    t_handle h = sysmem_newhandle((long)text.size());
    if (!h)
        return -1;
    memcpy(*h, text.data(), text.size());
    const long was = cmdlex_setoldreadatom(1);
    binbuf_text(b, h, (long)text.size());
    cmdlex_setoldreadatom(was);
    sysmem_freehandle(h);
    return 0;
}

long clipboard_frombinbuf(t_clipboard *, t_binbuf *b)
{
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    long err = h ? binbuf_totext(b, h, &length) : -1;
    if (!err)
        err = systemclip_putpatchertext(*h, length);
    if (h)
        sysmem_freehandle(h);
    return err;
}

// "New From Clipboard": a new patcher holding the pasted boxes, unlocked,
// shown, loadbanged and marked changed; a text clipboard is left to the
// text editor.
object *clipboard_newfrom(t_clipboard *x)
{
    if (g_layer_hooks.loadbang_clearqueue)
        g_layer_hooks.loadbang_clearqueue();
    const long types = clipboard_datatypes(x);
    if (!(types & (CLIPBOARD_OLDPATCHER | CLIPBOARD_JSONPATCHER)))
        return nullptr;
    object *patcher = nullptr;
    // Everything the new patcher is made of counts in one bound.
    loadlimit_begin("paste");
    if (types & CLIPBOARD_JSONPATCHER) {
        t_dictionary *d = nullptr;
        if (clipboard_todictionary(x, &d) != 0 || !d) {
            loadlimit_end();
            return nullptr;
        }
        patcher = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 0, nullptr);
        if (patcher)
            jpatcher_pastefromdictionary(patcher, d);
        object_free(d);
    } else {
        t_binbuf *b = (t_binbuf *)binbuf_new();
        long wrap = 1;
        if (b && clipboard_tobinbuf(x, b, &wrap) == 0) {
            // Pasted text, like a document, reaches only the receivers that build it.
            const bool was_restricted = eval_loadtimeonly();
            eval_setloadtimeonly(true);
            patcher = (object *)binbuf_loadeval(b, 0, nullptr, nullptr);
            eval_setloadtimeonly(was_restricted);
        }
        if (b)
            object_free(b);
    }
    loadlimit_end();
    if (!patcher || object_classname(patcher) != _sym_jpatcher)
        return nullptr;
    object_attr_setlong(patcher, _sym_locked, 0);
    object_method(patcher, _sym_vis);
    loadbang_patcher(patcher);
    if (g_layer_hooks.loadbang_clearqueue)
        g_layer_hooks.loadbang_clearqueue();
    object_attr_setlong(patcher, _sym_dirty, 1);
    return patcher;
}

long clipboard_getdata(t_clipboard *, t_handle h, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return systemclip_getimage(nullptr);
    std::string text;
    if (!h || clipboard_systemtext(&text) != 0 || sysmem_resizehandle(h, (long)text.size() + 1))
        return -1;
    memcpy(*h, text.c_str(), text.size() + 1);
    return 0;
}

long clipboard_getdatasize(t_clipboard *, long type)
{
    if (type == CLIPBOARD_IMAGE)
        return 0;
    std::string text;
    return clipboard_systemtext(&text) == 0 ? (long)text.size() : 0;
}

long clipboard_setdata(t_clipboard *, long length, long type, const char *data)
{
    if (type == CLIPBOARD_IMAGE || !data || length < 0)
        return -1;
    return systemclip_putpatchertext(data, length);
}

long clipboard_getimage(t_clipboard *, void **surface) { return systemclip_getimage(surface); }

long clipboard_clear(t_clipboard *)
{
    systemclip_clear();
    return 0;
}

void *clipboard_new(symbol *, long, atom *) { return object_alloc(g_clipboard_class); }

}  // namespace

long clipboard_textkind(const std::string &text)
{
    const size_t at = skip_space(text);
    if (starts_at(text, at, kOldHeader) || starts_at(text, at, "#P") || starts_at(text, at, "#N"))
        return CLIPBOARD_OLDPATCHER;
    if (compression_istextcompressedjson(text.c_str(), (long)text.size()))
        return CLIPBOARD_JSONPATCHER;
    if (at < text.size() && text[at] == '{') {
        if (text.find("\"boxes\"") != std::string::npos)
            return CLIPBOARD_JSONPATCHER;
        if (text.find("\"attributes\"") != std::string::npos)
            return CLIPBOARD_JSONATTRIBUTES;
    }
    return kOtherKind;
}

long clipboard_objectcount(const std::string &text)
{
    const long kind = clipboard_textkind(text);
    if (kind == CLIPBOARD_OLDPATCHER) {
        const size_t phrase = text.find(kCopyCount);
        if (phrase != std::string::npos) {
            const size_t number = phrase + sizeof kCopyCount;  // the phrase and one space
            if (number >= text.size())
                return 0;
            const long n = strtol(text.c_str() + number, nullptr, 10);
            return n < 0 ? 0 : std::min(n, 2L);
        }
        long boxes = 0;
        for (size_t at = text.find("#P"); at != std::string::npos && boxes < 2;
             at = text.find("#P", at + 2))
            if (is_box_line(text, at + 2))
                boxes++;
        return boxes;
    }
    if (kind == CLIPBOARD_JSONPATCHER &&
        compression_istextcompressedjson(text.c_str(), (long)text.size())) {
        // Counted in its plain form, so a compressed copy counts its boxes too.
        t_handle plain = sysmem_newhandle(0);
        long n = 0;
        if (plain &&
            compression_decompressjson_capped(text.c_str(), (long)text.size(),
                                              loadlimit_textbytes(), plain, nullptr) == 0 &&
            !compression_istextcompressedjson(*plain, (long)strlen(*plain)))
            n = clipboard_objectcount(*plain);
        if (plain)
            sysmem_freehandle(plain);
        return n;
    }
    if (kind == CLIPBOARD_JSONPATCHER) {
        const size_t key = text.find("\"box\"");
        const size_t open = key == std::string::npos ? key : text.find('{', key);
        if (open == std::string::npos)
            return 0;
        const char *after = json_skipobject(text.c_str() + open);
        if (!after)
            return 0;
        return strstr(after, "\"box\"") ? 2 : 1;
    }
    return 0;
}

bool clipboard_copytext(const std::string &text, std::string *out)
{
    const size_t phrase = text.find(kCopyText);
    if (phrase == std::string::npos)
        return false;
    size_t from = phrase + sizeof kCopyText;  // the phrase and one space
    if (from > text.size())
        return false;
    const size_t mark = text.find("#E", from);
    if (mark == std::string::npos)
        return false;
    // The character just before "#E" separates the text from the mark.
    size_t end = mark > from ? mark - 1 : from;
    if (from < end && text[from] == '"')
        from++;
    if (from < end && text[end - 1] == '"')
        end--;
    *out = text.substr(from, end - from);
    return true;
}

KIV_EXPORT void clipboard_initclass(void)
{
    if (g_clipboard_class)
        return;
    kivclass *c = class_new("clipboard", as_method(clipboard_new), nullptr, sizeof(t_clipboard),
                            nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    const class_methodentry methods[] = {
        {"datatypes", as_method(clipboard_datatypes), ATOM_CANT},
        {"hasdatatype", as_method(clipboard_hasdatatype), ATOM_CANT},
        {"objectcount", as_method(clipboard_m_objectcount), ATOM_CANT},
        {"getcopytext", as_method(clipboard_getcopytext), ATOM_CANT},
        {"todictionary", as_method(clipboard_todictionary), ATOM_CANT},
        {"fromdictionary", as_method(clipboard_fromdictionary), ATOM_CANT},
        {"fromdictionary_compress", as_method(clipboard_fromdictionary_compress), ATOM_CANT},
        {"tobinbuf", as_method(clipboard_tobinbuf), ATOM_CANT},
        {"frombinbuf", as_method(clipboard_frombinbuf), ATOM_CANT},
        {"newfrom", as_method(clipboard_newfrom), ATOM_CANT},
        {"getdata", as_method(clipboard_getdata), ATOM_CANT},
        {"getdatasize", as_method(clipboard_getdatasize), ATOM_CANT},
        {"setdata", as_method(clipboard_setdata), ATOM_CANT},
        {"getimage", as_method(clipboard_getimage), ATOM_CANT},
        {"clear", as_method(clipboard_clear), ATOM_CANT},
    };
    class_addmethods(c, methods);
    class_register(_sym_nobox, c);
    g_clipboard_class = c;
}
