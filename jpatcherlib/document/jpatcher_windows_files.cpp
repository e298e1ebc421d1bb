// A patcher's document as a file: its file type (from its class name space,
// or what kind of document it is), the snippet information a snippet
// document carries, finding its file again on the search path, and the font
// state of the old text format, which its "window setfont" lines set and its
// boxes read while they are made. Main thread only.

#include "jpatcherlib/document/freewatch.h"
#include "jpatcherlib/document/jpatcher.h"
#include "jpatcherlib/document/jpatcher_messages.h"
#include "jpatcherlib/document/jpatcher_windows.h"

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filetypes.h"
#include "kiv/fontinfo.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_save.h"
#include "kiv/jpatcher_services.h"
#include "kiv/locatefile.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr unsigned kNoFont = 65535;       // no old-format font in force
constexpr unsigned kUnknownFont = 65436;  // a name the font table lacks
constexpr unsigned kMappedFont = 65336;   // a name the font map replaced

struct OldFont {
    symbol *name = nullptr;
    unsigned number = kNoFont;
    double size = 0;
    long linecount = 0;
};

std::map<object *, OldFont> g_fonts;

void font_gone(object *patcher) { g_fonts.erase(patcher); }

OldFont &font_of(object *patcher)
{
    auto found = g_fonts.find(patcher);
    if (found == g_fonts.end()) {
        freewatch_add(patcher, font_gone);
        found = g_fonts.emplace(patcher, OldFont()).first;
    }
    return found->second;
}

void resolved_elsewhere(object *patcher, symbol *, short, atom *) { jpatcher_filechanged(patcher); }

// The snippet information of each patcher that has one; owned.
std::map<object *, t_dictionary *> g_snippets;

void snippet_gone(object *patcher)
{
    auto found = g_snippets.find(patcher);
    if (found == g_snippets.end())
        return;
    object_free(found->second);
    g_snippets.erase(found);
}

t_dictionary *snippet_of(object *patcher)
{
    auto found = g_snippets.find(patcher);
    return found == g_snippets.end() ? nullptr : found->second;
}

void set_snippet(object *patcher, t_dictionary *info)
{
    if (t_dictionary *old = snippet_of(patcher)) {
        object_free(old);
        g_snippets[patcher] = info;
        return;
    }
    g_snippets.emplace(patcher, info);
    freewatch_add(patcher, snippet_gone);
}

bool is_snippet_file(symbol *filename)
{
    t_fourcc type = 0, snippet = 0;
    fileformat_symtofiletype(gensym("mSnp"), &snippet);
    return filename && *filename->name && fileformat_type(filename->name, &type) && type == snippet;
}

bool has_text(t_dictionary *d, symbol *key)
{
    const char *text = nullptr;
    symbol *s = nullptr;
    if (dictionary_getstring(d, key, &text) == 0 && text)
        return *text != 0;
    return dictionary_getsym(d, key, &s) == 0 && s && *s->name;
}

t_dictionary *msg_getsnippetinfo(jpatcher_record *p) { return snippet_of(&p->ob); }

long get_filetype(jpatcher_record *p, void *, long *argc, atom **argv)
{
    return attr_answersym(jpatcher_getfiletype(&p->ob), argc, argv);
}

}  // namespace

void jpatcher_setlinecount(object *patcher, long count) { font_of(patcher).linecount = count; }

void jpatcher_setoldfont(object *patcher, long argc, atom *argv)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    OldFont &f = font_of(patcher);
    symbol *name = atom_getsym(argv);
    const long found = fontinfo_getnumber(name);
    f.number = (unsigned)(uint16_t)found >= kNoFont ? kUnknownFont : (unsigned)(uint16_t)found;
    f.name = name;
    if (name == _sym_Sans_Serif) {
        f.name = p->fontname ? p->fontname : name;
    } else {
        char mapped = 0;
        symbol *to = fontmap_getmapping(name, &mapped);
        if (mapped && to) {
            f.name = to;
            f.number = kMappedFont;
        }
    }
    if (argc >= 2 && (atom_gettype(argv + 1) == ATOM_LONG || atom_gettype(argv + 1) == ATOM_FLOAT))
        f.size = atom_getfloat(argv + 1);
}

void jpatcher_snippet_fromdictionary(jpatcher_record *p, t_dictionary *P)
{
    static symbol *const s_snippetinfo = gensym("snippetinfo");
    object *given = nullptr;
    t_dictionary *info = nullptr;
    if (dictionary_getdictionary(P, s_snippetinfo, &given) == 0 && given) {
        info = dictionary_clone((t_dictionary *)given);
    } else if (is_snippet_file(p->filename)) {
        // A snippet file from before the information was kept in it.
        char name[KIV_PATH_MAX];
        std::snprintf(name, sizeof name, "%s", p->filename->name);
        fileformat_stripsuffix(name, nullptr, 0);
        if ((info = dictionary_new()))
            dictionary_appendsym(info, _sym_name, gensym(name));
    }
    if (info)
        set_snippet(&p->ob, info);
}

void jpatcher_snippet_todictionary(jpatcher_record *p, t_dictionary *P)
{
    static symbol *const s_snippetinfo = gensym("snippetinfo"), *const s_tags = _sym_tags,
                         *const s_description = _sym_description;
    t_dictionary *info = snippet_of(&p->ob);
    if (!info)
        return;
    if (p->name && *p->name->name) {
        dictionary_deleteentry(info, _sym_name);
        dictionary_appendsym(info, _sym_name, p->name);
    }
    if (p->description && *p->description->name) {
        dictionary_deleteentry(info, s_description);
        dictionary_appendstring(info, s_description, p->description->name);
    }
    // The document's own tags and description win; the snippet's fill in.
    for (symbol *key : {s_tags, s_description}) {
        const char *text = nullptr;
        if (has_text(P, key) || dictionary_getstring(info, key, &text) != 0 || !text)
            continue;
        dictionary_deleteentry(P, key);
        dictionary_appendstring(P, key, text);
    }
    if (t_dictionary *copy = dictionary_clone(info))
        dictionary_appenddictionary(P, s_snippetinfo, (object *)copy);
}

void jpatcher_addfilemethods(kivclass *c)
{
    class_addmethod(c, as_method(msg_getsnippetinfo), "getsnippetinfo", ATOM_CANT, 0);
    if (object *a = (object *)attribute_new("filetype", _sym_symbol, 0, as_method(get_filetype),
                                            as_method(attr_setreadonly)))
        class_addattr(c, a);
}

KIV_EXPORT long jpatcher_getboxfont(object *patcher, long fontnumber, double *size,
                                    symbol **fontname)
{
    if (!jpatcher_cast(patcher))
        return -1;
    auto found = g_fonts.find(patcher);
    if (found == g_fonts.end() || found->second.number == kNoFont) {
        if (fontname)
            *fontname = fontinfo_getname(fontnumber);
        return fontnumber;
    }
    const OldFont &f = found->second;
    if (size)
        *size = fontinfo_getsize((long)f.size);
    if (fontname) {
        if (f.number != kUnknownFont && f.number != 0) {
            *fontname = f.name;
        } else {
            symbol *name = fontinfo_getname(fontnumber);
            *fontname = name && name != _sym_nothing ? name : f.name;
        }
    }
    return 0;
}

// A device carries the extension entry "##akvd##" beside its project.
KIV_EXPORT symbol *jpatcher_getfiletype(object *patcher)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p)
        return _sym_JSON;
    if (p->extra && p->extra->project && jpatcher_isdevice(patcher))
        return gensym("akvd");
    if (snippet_of(patcher))
        return gensym("mSnp");
    symbol *ns = p->classnamespace ? p->classnamespace : _sym_box;
    if (ns == _sym_box)
        return _sym_JSON;
    // "dsp.morl" gives "mDSP": the fifth character, then the first three in
    // upper case.
    const std::string n = ns->name;
    std::string t;
    t += n.size() > 4 ? n[4] : ' ';
    for (size_t i = 0; i < 3; i++)
        t += i < n.size() ? (char)std::toupper((unsigned char)n[i]) : ' ';
    return gensym(t.c_str());
}

KIV_EXPORT uint32_t jpatcher_filetype(object *patcher)
{
    t_fourcc type = 0;
    fileformat_symtofiletype(jpatcher_getfiletype(patcher), &type);
    return type;
}

KIV_EXPORT long jpatcher_resolvepath(object *patcher, short oldpath)
{
    jpatcher_record *p = jpatcher_cast(patcher);
    if (!p || !p->filename || !*p->filename->name)
        return 0;
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s", p->filename->name);
    short path = 0;
    t_fourcc type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
        return 0;
    jpatcher_filename(patcher, name, path);
    if (path == oldpath)
        return 0;
    // The patcher's file moved: it is reread once the current work is done.
    defer_low(patcher, as_method(resolved_elsewhere), nullptr, 0, nullptr);
    return 1;
}
