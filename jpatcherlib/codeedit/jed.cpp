// The text editor object "jed" (kiv/jed.h): its text lives in a code
// document that exists with or without a display, so that an owner can give
// and take text, errors and selections headless; with a display, the editor
// has a window object ("jwind") showing its frame: the find bar, the
// syntax-coloured editor with its gutter and error annotations, and a
// status line. The window runs the close protocol (the owner's "okclose",
// the save question) and ends it with "close", which frees the editor; the
// owner is told "edclose" with the final text. Main thread only.

#include "kiv/jed.h"
#include "kiv/codebox.h"
#include "kiv/commonsyms.h"

#include "core/internal/testcontrol.h"
#include "core/internal/files.h"
#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/codeedit/JedFrameComponent.h"
#include "jpatcherlib/codeedit/JedTextEditor.h"
#include "jpatcherlib/codeedit/jed_internal.h"
#include "jpatcherlib/codeedit/jedtext.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "jpatcherlib/view/frame/FindBar.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/binbuf.h"
#include "kiv/binbuf_file.h"
#include "kiv/charset.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/fontpanel.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

kivclass *g_class = nullptr;
// Text windows without an owner that are still open: nobody else frees them
// when the application's windows go.
std::set<t_jed *> g_ownerless;
// Every editor alive, so that a free deferred by "close" never reaches one
// its owner freed first.
std::set<t_jed *> g_live;

// The file suffixes that choose a syntax; compared as symbols, so case
// matters ("a.JS" is plain text).
const std::pair<const char *, const char *> kSyntaxTable[] = {
    {".cp", ".cpp"}, {".cpp", ".cpp"}, {".js", ".js"}, {".lua", ".lua"}, {".morlexpr", ".morlexpr"},
};
std::vector<std::pair<symbol *, symbol *>> g_syntaxes;

void jed_initsyntax()
{
    if (!g_syntaxes.empty())
        return;
    for (const auto &[suffix, syntax] : kSyntaxTable)
        g_syntaxes.emplace_back(gensym(suffix), gensym(syntax));
}

symbol *jed_matchsyntax(symbol *suffix)
{
    for (const auto &[s, syntax] : g_syntaxes)
        if (s == suffix)
            return syntax;
    return _sym_nothing;
}

// Asked of the window layer above, through its hook.
bool display_available()
{
    return g_jpatcher_hooks.windows_canshow && g_jpatcher_hooks.windows_canshow();
}

std::string text_utf8(t_jed *x) { return x->editor->document.getAllContent().toStdString(); }

void jed_vis(t_jed *x)
{
    if (!x->wind)
        return;
    object_method(x->wind, _sym_vis);
    x->visible = (char)0xFF;
    if (auto *e = x->editor->editorIfMade())
        if (e->isShowing())
            e->grabKeyboardFocus();
}

void jed_invis(t_jed *x)
{
    if (!x->wind || !x->visible)
        return;
    object_method(x->wind, _sym_invis);
    x->visible = 0;
}

void jed_deferredfree(t_jed *x, symbol *, short, atom *)
{
    if (g_live.count(x) && x->closing)
        object_free(x);
}

// The window's close protocol ends here; the window is still inside its
// own call, so the editor (and with it the window) goes a moment later.
void jed_close(t_jed *x)
{
    if (x->closing)
        return;
    x->closing = true;
    jed_invis(x);
    g_ownerless.erase(x);
    defer_low(x, as_method(jed_deferredfree), nullptr, 0, nullptr);
}

// What the window would do without one: a clean editor closes; an edited one
// asks its owner, whose 4 keeps it open (with nobody to ask, it stays).
void jed_closeheadless(t_jed *x)
{
    if (x->dirty) {
        short answer = x->scratch ? 3 : 0;
        if (method ok = x->owner ? zgetfn(x->owner, _sym_okclose) : nullptr)
            as_fn<void (*)(object *, char *, short *)>(ok)(x->owner, nullptr, &answer);
        if (answer == 4 || (answer != 2 && answer != 3 && !x->owner))
            return;
    }
    jed_close(x);
}

void jed_wclose(t_jed *x)
{
    if (x->wind)
        object_method_typed(x->wind, _sym_close, 0, nullptr, nullptr);
    else
        jed_closeheadless(x);
}

// "okclose": a scratch editor closes without asking (3); the owner may
// change the answer and the prompt.
void jed_okclose(t_jed *x, char *prompt, short *result)
{
    if (!result)
        return;
    *result = x->scratch ? 3 : 0;
    if (method ok = x->owner ? zgetfn(x->owner, _sym_okclose) : nullptr)
        as_fn<void (*)(object *, char *, short *)>(ok)(x->owner, prompt, result);
}

// Text of another encoding than UTF-8 becomes UTF-8; without an encoding,
// text that is not valid UTF-8 counts as Mac Roman.
long jed_toutf8(const char *text, symbol *encoding, bool detect, std::string &out)
{
    if (!text)
        return -1;
    const long length = (long)std::strlen(text);
    if (!encoding) {
        if (!detect)
            return -1;
        encoding = charset_isvalidutf8(text, length, nullptr) ? _sym_utf_8 : _sym_macroman;
    }
    if (encoding == _sym_utf_8) {
        out.assign(text, (size_t)length);
        return 0;
    }
    char *converted = nullptr;
    long bytes = 0;
    long err = charset_convert(encoding, _sym_utf_8, text, length, &converted, &bytes);
    if (err || !converted)
        return err ? err : -1;
    out.assign(converted, std::strlen(converted));
    sysmem_freeptr(converted);
    return 0;
}

long jed_settext(t_jed *x, const char *text, symbol *encoding)
{
    std::string utf8;
    if (long err = jed_toutf8(text, encoding, true, utf8))
        return err;
    x->editor->setText(juce::String::fromUTF8(utf8.c_str()), false, true);
    return 0;
}

long jed_inserttext(t_jed *x, const char *text, symbol *encoding)
{
    std::string utf8;
    if (long err = jed_toutf8(text, encoding, false, utf8))
        return err;
    x->editor->insertTextAtCaret(juce::String::fromUTF8(utf8.c_str()));
    return 0;
}

// The text as a new zero-terminated block the caller frees.
long jed_gettext(t_jed *x, char **text)
{
    if (!text)
        return -1;
    std::string all = text_utf8(x);
    *text = (char *)sysmem_newptrclear((t_ptr_size)all.size() + 1);
    if (!*text)
        return -1;
    std::memcpy(*text, all.c_str(), all.size());
    return 0;
}

void jed_normalize(t_jed *x) { x->editor->normalize(); }

void jed_selectline(t_jed *x, long n) { x->editor->selectLine(n); }

// "scroll" (start, count): selects count characters from start (none when
// count is 0 or less), which brings them into view.
void jed_scroll(t_jed *x, long start, long count)
{
    const long n = x->editor->document.getNumCharacters();
    start = juce::jlimit(0L, n, start);
    x->editor->setSelection((int)start, (int)juce::jlimit(start, n, start + juce::jmax(0L, count)));
}

void jed_showerrors(t_jed *x)
{
    if (auto *stack = x->editor->annotationsIfMade()) {
        stack->clearAnnotations();
        for (t_dictionary *d : *x->errors)
            annotation_component_add_annotation_to_editor(stack, d);
    }
}

// A new syntax needs a new editor stack (its tokeniser is made with it): the
// text moves over without its history and the stored errors show again.
void jed_updatesyntax(t_jed *x)
{
    symbol *now = object_attr_getsym(x, gensym("syntax"));
    if (!now || now == x->syntax)
        return;
    x->syntax = now;
    juce::String text = x->editor->document.getAllContent();
    if (x->frame)
        x->frame->deleteEditorComponents();
    delete x->editor;
    x->editor = new JedTextEditor(&x->ob);
    if (x->frame)
        x->frame->makeEditorComponents(x->editor);
    jed_setfont(x);
    x->editor->setText(text, false, true);
    jed_showerrors(x);
}

void jed_setname(t_jed *x, symbol *name, short path)
{
    x->filename = name;
    x->path = path;
    object_attr_setsym(x, _sym_title, x->filename);
}

long jed_filename(t_jed *x, const char *name, short path)
{
    if (!name)
        return -1;
    jed_setname(x, gensym(name), path);
    jed_updatesyntax(x);
    return 0;
}

// Writes the text as name in the folder: beside the old file and renamed
// over it, so a failed write keeps the old file whole; line breaks are LF.
long jed_savenamed(t_jed *x, symbol *name, long path)
{
    if (!name)
        return -1;
    std::string text = jedtext::normalize(x->editor->document.getAllContent()).toStdString();
    long err = 0;
    bool saved = false;
    static symbol *const s_edsave = gensym("edsave");
    if (method ed = x->owner ? zgetfn(x->owner, s_edsave) : nullptr) {
        char *copy = (char *)sysmem_newptrclear((t_ptr_size)text.size() + 1);
        if (!copy) {
            error("%s: error allocating memory to write file", name->name);
            return -1;
        }
        std::memcpy(copy, text.data(), text.size());
        saved = as_fn<long (*)(object *, char **, long, const char *, short)>(ed)(
                    x->owner, &copy, (long)text.size(), name->name, (short)path) != 0;
        sysmem_freeptr(copy);
    }
    if (!saved) {
        char full[4096] = "";
        if (path == 0)
            std::snprintf(full, sizeof full, "%s", name->name);
        else if (path_toabsolutesystempath((short)path, name->name, full) != 0 || !*full)
            err = -1;
        if (!err)
            err = replacefile_write(full, text);
        if (err)
            error("%s: error %ld writing file", name->name, err);
        saved = err == 0;
    }
    jed_setname(x, name, (short)path);
    if (saved)
        x->editor->markSaved();
    jed_updatesyntax(x);
    return saved ? 0 : (err ? err : -1);
}

// "saveto" (name, folder): the name is a C string, from the window and from
// any other caller alike.
long jed_saveto(t_jed *x, const char *name, long path)
{
    return name && *name ? jed_savenamed(x, gensym(name), path) : -1;
}

// The window saves through its owner's "rawsave": the editor's own file when
// it has one; otherwise the window goes on to its save-as dialog.
long jed_rawsave(t_jed *x, long *handled)
{
    if (handled)
        *handled = 0;
    if (x->filename == _sym_nothing)
        return -1;
    if (handled)
        *handled = 1;
    return jed_savenamed(x, x->filename, x->path);
}

// The save dialog's questions go to the owner when it has them. The window
// asks with nowhere to store the answer and takes the result itself, so
// without a place the answer is the result.
long jed_getdeftype(t_jed *x, t_fourcc *type)
{
    static symbol *const s = _sym_getdeftype;
    if (method fn = x->owner ? zgetfn(x->owner, s) : nullptr)
        return as_fn<long (*)(object *, t_fourcc *)>(fn)(x->owner, type);
    const t_fourcc text = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
    if (!type)
        return (long)text;
    *type = text;
    return 0;
}

void *jed_getdefext(t_jed *x, char *ext)
{
    static symbol *const s = _sym_getdefext;
    if (method fn = x->owner ? zgetfn(x->owner, s) : nullptr)
        return as_fn<void *(*)(object *, char *)>(fn)(x->owner, ext);
    static const char kText[] = ".txt";
    if (!ext)
        return (void *)kText;
    std::strcpy(ext, kText);
    return nullptr;
}

long jed_gettypelist(t_jed *x, short *count, t_fourcc **list)
{
    static symbol *const s = _sym_gettypelist;
    if (method fn = x->owner ? zgetfn(x->owner, s) : nullptr)
        return as_fn<long (*)(object *, short *, t_fourcc **)>(fn)(x->owner, count, list);
    if (!count || !list)
        return -1;
    *list = (t_fourcc *)sysmem_newptr(sizeof(t_fourcc));
    if (!*list)
        return -1;
    **list = FOUR_CHAR_CODE('T', 'E', 'X', 'T');
    *count = 1;
    return 0;
}

long jed_getpath(t_jed *x, short *path)
{
    if (!path)
        return -1;
    *path = x->path;
    return 0;
}

object *jed_getwind(t_jed *x, object **out)
{
    if (out)
        *out = x->wind;
    return x->wind;
}

long jed_seterror(t_jed *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    if (argc < 1 || !argv)
        return 0;
    auto *d = (t_dictionary *)atom_getobj(argv);
    if (!d || !object_classname_compare(d, _sym_dictionary))
        return 0;
    t_dictionary *copy = dictionary_clone(d);
    if (!copy)
        return 0;
    x->errors->push_back(copy);
    if (auto *stack = x->editor->annotationsIfMade())
        annotation_component_add_annotation_to_editor(stack, copy);
    return 0;
}

long jed_clearerrors(t_jed *x, symbol *, long, atom *, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    if (auto *stack = x->editor->annotationsIfMade())
        stack->clearAnnotations();
    for (t_dictionary *d : *x->errors)
        object_free(d);
    x->errors->clear();
    return 0;
}

void jed_geterrorstatus(t_jed *x, char **status)
{
    if (x->owner)
        object_method(x->owner, gensym("geterrorstatus"), status);
}

void jed_errorstatuschanged(t_jed *x)
{
    if (x->frame && x->frame->getStatusLine())
        x->frame->getStatusLine()->repaint();
}

// The frame for the window and for a look from outside (not the caller's).
void jed_getcomponent(t_jed *x, void **out)
{
    if (out)
        *out = x->frame;
}

// ---- find ---------------------------------------------------------------------

juce::String find_text(t_jed *x)
{
    FindComponent *bar = x->frame ? x->frame->getFindComponent() : nullptr;
    return bar ? bar->getFindText() : juce::String();
}

void select_match(t_jed *x, int at, int length)
{
    if (at < 0)
        return;
    x->editor->setCaretPosition(at + length);
    x->editor->setSelection(at, at + length);
    if (auto *e = x->editor->editorIfMade())
        if (e->isShowing())
            e->grabKeyboardFocus();
}

void jed_findnext(t_jed *x)
{
    const juce::String what = find_text(x);
    if (what.isEmpty())
        return;
    select_match(
        x,
        jedtext::find_next(x->editor->document.getAllContent(), what, x->editor->getCaretIndex()),
        what.length());
}

void jed_findprev(t_jed *x)
{
    const juce::String what = find_text(x);
    if (what.isEmpty())
        return;
    select_match(x,
                 jedtext::find_previous(x->editor->document.getAllContent(), what,
                                        x->editor->getCaretIndex()),
                 what.length());
}

void jed_finddone(t_jed *x)
{
    if (x->frame)
        x->frame->setFindVisible(false);
}

void jed_nothing(t_jed *) {}

// ---- attributes ------------------------------------------------------------------

long jed_set_title(t_jed *x, void *, long argc, atom *argv)
{
    x->title =
        argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    return 0;
}

// "visible" and "listwindow" are one byte: a shown editor is listed.
long jed_attrsetvisible(t_jed *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    if (atom_getlong(argv))
        jed_vis(x);
    else
        jed_invis(x);
    return 0;
}

long jed_get_filepath(t_jed *x, void *, long *argc, atom **argv)
{
    symbol *s = _sym_nothing;
    char full[4096] = "";
    if (x->filename != _sym_nothing) {
        if (x->path < 0 && path_topathname(x->path, x->filename->name, full) == 0 && *full)
            s = gensym(full);
        else
            s = x->filename;
    }
    return attr_answersym(s, argc, argv);
}

// The syntax worked out now: the owner's answer to "getsyntax", else that
// of the file name's suffix.
long jed_get_syntax(t_jed *x, void *, long *argc, atom **argv)
{
    symbol *s = nullptr;
    static symbol *const s_getsyntax = gensym("getsyntax");
    if (x->owner && zgetfn(x->owner, s_getsyntax))
        object_method(x->owner, s_getsyntax, &s, x);
    if (!s && x->filename && x->filename != _sym_nothing) {
        const char *dot = std::strrchr(x->filename->name, '.');
        s = dot ? jed_matchsyntax(gensym(dot)) : _sym_nothing;
    }
    return attr_answersym(s ? s : _sym_nothing, argc, argv);
}

// ---- life ------------------------------------------------------------------------

// Hands the final text to the owner; a text that cannot be copied still
// goes, uncopied, so that the owner never loses it.
void jed_tellclosed(t_jed *x)
{
    static symbol *const s_edclose = gensym("edclose");
    method ed = x->owner ? zgetfn(x->owner, s_edclose) : nullptr;
    if (!ed)
        return;
    std::string text = text_utf8(x);
    char *copy = (char *)sysmem_newptr((t_ptr_size)text.size() + 1);
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    else
        error("jed_free: error allocating memory");
    char *given = copy ? copy : text.data();
    as_fn<void (*)(object *, char **, long, object *)>(ed)(x->owner, &given, (long)text.size(),
                                                           &x->ob);
    if (copy)
        sysmem_freeptr(copy);
}

void jed_makewindow(t_jed *x)
{
    if (!display_available())
        return;
    if (g_jpatcher_hooks.windows_init)
        g_jpatcher_hooks.windows_init();
    x->frame = new JedFrameComponent(&x->ob, x->editor);
    x->frame->setSize((int)x->rect[2], (int)x->rect[3]);
    atom a;
    atom_setobj(&a, x);
    x->wind = (object *)object_new_typed(_sym_nobox, _sym_jwind, 1, &a);
}

// The class's constructor: (owner or null, flags); flag bit 1 keeps the new
// editor hidden.
void *jed_make(object *owner, long flags)
{
    t_jed *x = (t_jed *)object_alloc(g_class);
    if (!x)
        return nullptr;
    // The window observes its owner, which must be registered for that.
    object_register(_sym_nobox, symbol_unique(), x);
    object_attr_setchar(x, gensym("fontpanel_isfixedwidth"), 1);
    x->owner = owner;
    x->filename = _sym_nothing;
    x->title = _sym_nothing;
    x->errors = new std::vector<t_dictionary *>();
    x->syntax = _sym_nothing;
    x->editor = new JedTextEditor(&x->ob);
    x->syntax = object_attr_getsym(x, gensym("syntax"));
    const double rect[4] = {0, 0, 640, 480};
    std::memcpy(x->rect, rect, sizeof rect);
    jed_fontdefaults(&x->fontname, &x->fontsize);
    fontpanel_clientwindow_setfontinfo(&x->ob, x->fontname, 0, x->fontsize);
    jed_makewindow(x);
    jed_setfont(x);
    g_live.insert(x);
    if (!owner)
        g_ownerless.insert(x);
    if (!(flags & 1))
        jed_vis(x);
    return x;
}

void jed_free(t_jed *x)
{
    g_live.erase(x);
    g_ownerless.erase(x);
    jed_invis(x);
    jed_tellclosed(x);
    // The window shows the frame: it goes first.
    if (x->wind)
        object_free(x->wind);
    x->wind = nullptr;
    if (x->frame)
        x->frame->deleteEditorComponents();
    delete x->frame;
    x->frame = nullptr;
    delete x->editor;
    object_unregister(x);
    for (t_dictionary *d : *x->errors)
        object_free(d);
    delete x->errors;
}

template <typename F> void add(kivclass *c, F fn, const char *name, long type = ATOM_CANT)
{
    class_addmethod(c, as_method(fn), name, type, 0);
}

void add_attr(kivclass *c, const char *name, symbol *type, long flags, method get, method set,
              long offset)
{
    class_addattr(c, (object *)attr_offset_new(name, type, flags, get, set, offset));
}

// A new editor without owner showing text (UTF-8 when valid, else Mac Roman).
long jed_showtext(const char *text, long length, const char *name, short path, bool untitled)
{
    object *x = jed_new(nullptr, JED_NEW_HIDDEN);
    if (!x)
        return -1;
    if (untitled)
        object_attr_setsym(x, _sym_title,
                           g_jpatcher_hooks.nextuntitled ? g_jpatcher_hooks.nextuntitled()
                                                         : gensym("Untitled"));
    else if (name)
        jed_filename((t_jed *)x, name, path);
    std::string copy(text, (size_t)length);
    long err = jed_settext(
        (t_jed *)x, copy.c_str(),
        charset_isvalidutf8(copy.data(), (long)copy.size(), nullptr) ? _sym_utf_8 : _sym_macroman);
    jed_vis((t_jed *)x);
    return err;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void jed_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("jed", as_method(jed_make), as_method(jed_free), sizeof(t_jed), nullptr,
                            ATOM_CANT, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_jed, obex));
    add(c, jed_vis, "vis", 0);
    add(c, jed_invis, "invis", 0);
    add(c, jed_close, "close", 0);
    add(c, jed_wclose, "wclose", 0);
    add(c, jed_okclose, "okclose");
    add(c, jed_settext, "settext");
    add(c, jed_gettext, "gettext");
    add(c, jed_inserttext, "inserttext");
    add(c, jed_normalize, "normalize", 0);
    add(c, jed_selectline, "selectline");
    add(c, jed_scroll, "scroll", ATOM_CANT);
    add(c, jed_filename, "filename");
    add(c, jed_saveto, "saveto");
    add(c, jed_rawsave, "rawsave");
    add(c, jed_getdeftype, "getdeftype");
    add(c, jed_getdefext, "getdefext");
    add(c, jed_gettypelist, "gettypelist");
    add(c, jed_getpath, "getpath");
    add(c, jed_getwind, "getwind");
    add(c, jed_seterror, "seterror", ATOM_GIMMEBACK);
    add(c, jed_clearerrors, "clearerrors", ATOM_GIMMEBACK);
    add(c, jed_geterrorstatus, "geterrorstatus");
    add(c, jed_errorstatuschanged, "errorstatuschanged", 0);
    add(c, jed_getcomponent, "getcomponent");
    add(c, jed_findnext, "findnextclicked", 0);
    add(c, jed_findnext, "findreturnkeypressed", 0);
    add(c, jed_findprev, "findprevclicked", 0);
    add(c, jed_finddone, "finddoneclicked", 0);
    for (const char *name :
         {"findselectallclicked", "findtextchanged", "findresults1clicked", "findresults2clicked"})
        add(c, jed_nothing, name, 0);
    add_attr(c, "title", _sym_symbol, 0, nullptr, as_method(jed_set_title), offsetof(t_jed, title));
    add_attr(c, "filename", _sym_symbol, 0, nullptr, nullptr, offsetof(t_jed, filename));
    add_attr(c, "syntax", _sym_symbol, 0, as_method(jed_get_syntax), nullptr,
             offsetof(t_jed, syntax));
    add_attr(c, "scratch", _sym_char, 0, nullptr, nullptr, offsetof(t_jed, scratch));
    add_attr(c, "dirty", _sym_char, 0, nullptr, nullptr, offsetof(t_jed, dirty));
    add_attr(c, "visible", _sym_char, 0, nullptr, as_method(jed_attrsetvisible),
             offsetof(t_jed, visible));
    add_attr(c, "listwindow", _sym_char, 0, nullptr, nullptr, offsetof(t_jed, visible));
    add_attr(c, "wind", _sym_object, ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET, nullptr, nullptr,
             offsetof(t_jed, wind));
    add_attr(c, "filepath", _sym_symbol, ATTR_FLAG_NOSET | ATTR_FLAG_NOUSERSET,
             as_method(jed_get_filepath), nullptr, 0);
    jed_addwindowclass(c);
    testcontrol_addmethods(c);
    if (class_register(_sym_nobox, c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
    jed_initsyntax();
    codebox_initclass();
}

KIV_EXPORT object *jed_new(object *owner, long flags)
{
    jed_initclass();
    if (!g_class)
        return nullptr;
    return (object *)object_new(_sym_nobox, _sym_jed, owner, flags);
}

KIV_EXPORT long jed_openfile(const char *name, short path)
{
    if (!name)
        return -1;
    t_fourcc type = 0;
    path_getkivfiletype(name, path, &type);
    if (type == FOUR_CHAR_CODE('k', 'i', 'v', 'b')) {  // a binary patcher: its text
        t_binbuf *b = (t_binbuf *)binbuf_new();
        if (!b)
            return -1;
        if (long err = binbuf_read(b, name, path, 1)) {
            error("%s: read failed error %ld", name, err);
            object_free(b);
            return -1;
        }
        t_handle h = sysmem_newhandle(0);
        long length = 0;
        long err = -1;
        if (!h || binbuf_totext(b, h, &length) != 0)
            error("%s: out of memory", name);
        else
            // Saving it must not write text over the binary file.
            err =
                jed_showtext(*h, length, name, path,
                             !fileformat_suffixcouldmap(name, FOUR_CHAR_CODE('T', 'E', 'X', 'T')));
        if (h)
            sysmem_freehandle(h);
        object_free(b);
        return err;
    }
    char **h = nullptr;
    long size = 0;
    if (long err = readtohandle(name, path, &h, &size)) {
        error("%s: can't open, error %ld", name, err);
        return -1;
    }
    long err = h ? jed_showtext(*h, size, name, path, false) : -1;
    if (h)
        sysmem_freehandle(h);
    return err;
}

// Asks for a file (the dialog remembers its folder under "otxt") and opens
// it; the dialog's answer when the user cancels.
KIV_EXPORT long jed_open(void)
{
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, 1, &count);
    dialog_setkey(FOUR_CHAR_CODE('o', 't', 'x', 't'));
    char name[KIV_PATH_MAX] = "";
    short path = 0;
    t_fourcc type = 0;
    if (long cancelled = open_dialog(name, &path, &type, types, count))
        return cancelled;
    return jed_openfile(name, path);
}

KIV_EXPORT void jed_binbuf(void *buffer)
{
    t_binbuf *b = (t_binbuf *)buffer;
    t_handle h = sysmem_newhandle(0);
    long length = 0;
    if (!b || !h || binbuf_totext(b, h, &length) != 0) {
        if (b)
            binbuf_clear(b);
        error("jed: out of memory");
    } else {
        jed_showtext(*h, length, nullptr, 0, true);
    }
    if (h)
        sysmem_freehandle(h);
}

KIV_EXPORT void jed_freeownerless(void)
{
    // A closed one is already on its way out (its free is deferred), and is
    // no longer listed.
    while (!g_ownerless.empty())
        object_free(*g_ownerless.begin());
}

KIV_EXPORT long jed_haswindow(object *jed)
{
    // Shown means on screen: "listwindow" shares the visible byte without
    // showing anything.
    auto *x = (t_jed *)jed;
    return jed && object_class(jed) == g_class && x->wind && x->visible && x->frame &&
                   x->frame->isShowing()
               ? 1
               : 0;
}

KIV_END_C
