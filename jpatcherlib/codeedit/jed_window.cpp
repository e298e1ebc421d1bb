// The window side of the text editor object "jed": its menu commands (each
// offered to the owner first), the menus' "updatecommand", the editor and
// window rectangles (the owner may answer them), and its font, whose last
// choice becomes the default of the next editor and the "jed_fontname" and
// "jed_fontsize" preferences. Main thread only.

#include "core/internal/attranswer.h"
#include "core/internal/callcast.h"
#include "jpatcherlib/codeedit/JedFrameComponent.h"
#include "jpatcherlib/codeedit/JedTextEditor.h"
#include "jpatcherlib/codeedit/jed_internal.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commands.h"
#include "kiv/commonsyms.h"
#include "kiv/eventcontext.h"
#include "kiv/fontpanel.h"
#include "kiv/jgraphics.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/preferences.h"
#include "kiv/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <set>

namespace {

// The editor's font once checked to be fixed-width. Checking measures text,
// which loads every installed font; a name the settings file gives at
// start-up waits in g_fontname_asked until an editor first needs the font,
// so a run that never opens one never pays for the font scan.
const char *const kBuiltinFont = "Lucida Grande";
symbol *g_fontname = nullptr;
symbol *g_fontname_asked = nullptr;
bool g_taking_saved_font = false;
double g_fontsize = 12.0;

// ---- commands ----------------------------------------------------------------

void selection(t_jed *x, int &start, int &end) { x->editor->getSelection(start, end); }

bool has_selection(t_jed *x)
{
    int start = 0, end = 0;
    selection(x, start, end);
    return end > start;
}

void delete_selection(t_jed *x)
{
    int start = 0, end = 0;
    selection(x, start, end);
    if (end <= start)
        return;
    x->editor->document.newTransaction();
    x->editor->document.deleteSection(start, end);
    x->editor->setCaretPosition(start);
}

void copy_selection(t_jed *x)
{
    int start = 0, end = 0;
    selection(x, start, end);
    if (end > start)
        juce::SystemClipboard::copyTextToClipboard(x->editor->document.getTextBetween(
            juce::CodeDocument::Position(x->editor->document, start),
            juce::CodeDocument::Position(x->editor->document, end)));
}

long cmd_cut(t_jed *x, symbol *, long, atom *, atom *)
{
    copy_selection(x);
    delete_selection(x);
    return 0;
}
long cmd_copy(t_jed *x, symbol *, long, atom *, atom *)
{
    copy_selection(x);
    return 0;
}
long cmd_paste(t_jed *x, symbol *, long, atom *, atom *)
{
    if (auto *e = x->editor->editorIfMade())
        e->handlePaste();
    else
        x->editor->insertTextAtCaret(juce::SystemClipboard::getTextFromClipboard());
    return 0;
}
long cmd_clr(t_jed *x, symbol *, long, atom *, atom *)
{
    delete_selection(x);
    return 0;
}
long cmd_selectall(t_jed *x, symbol *, long, atom *, atom *)
{
    x->editor->setSelection(0, x->editor->document.getNumCharacters());
    return 0;
}
long cmd_windsave(t_jed *x, symbol *, long, atom *, atom *)
{
    if (x->wind)
        object_method(x->wind, _sym_save);
    return 0;
}
long cmd_windsaveas(t_jed *x, symbol *, long, atom *, atom *)
{
    if (x->wind)
        object_method(x->wind, _sym_saveas);
    return 0;
}
long cmd_undo(t_jed *x, symbol *, long, atom *, atom *)
{
    x->editor->document.undo();
    return 0;
}
long cmd_redo(t_jed *x, symbol *, long, atom *, atom *)
{
    x->editor->document.redo();
    return 0;
}
long cmd_find(t_jed *x, symbol *, long, atom *, atom *)
{
    if (x->frame)
        x->frame->setFindVisible(true);
    return 0;
}
long cmd_findnext(t_jed *x, symbol *, long, atom *, atom *)
{
    object_method(x, _sym_findnextclicked);
    return 0;
}
long cmd_findprev(t_jed *x, symbol *, long, atom *, atom *)
{
    object_method(x, _sym_findprevclicked);
    return 0;
}

long en_selection(t_jed *x, symbol *) { return has_selection(x) ? 1 : 0; }
long en_always(t_jed *, symbol *) { return 1; }
// The clipboard is the display's: without one there is nothing to paste.
long en_paste(t_jed *x, symbol *)
{
    return x->wind && juce::SystemClipboard::getTextFromClipboard().isNotEmpty() ? 1 : 0;
}
long en_undo(t_jed *x, symbol *) { return x->editor->document.getUndoManager().canUndo(); }
long en_redo(t_jed *x, symbol *) { return x->editor->document.getUndoManager().canRedo(); }

struct Command {
    const char *name;
    method handler, enabler;
};

// Every command, its action and when the menus offer it.
const Command kCommands[] = {
    {"cut", as_method(cmd_cut), as_method(en_selection)},
    {"copy", as_method(cmd_copy), as_method(en_selection)},
    {"paste", as_method(cmd_paste), as_method(en_paste)},
    {"clr", as_method(cmd_clr), as_method(en_selection)},
    {"selectall", as_method(cmd_selectall), as_method(en_always)},
    {"windsave", as_method(cmd_windsave), as_method(en_always)},
    {"windsaveas", as_method(cmd_windsaveas), as_method(en_always)},
    {"undo", as_method(cmd_undo), as_method(en_undo)},
    {"redo", as_method(cmd_redo), as_method(en_redo)},
    {"find", as_method(cmd_find), as_method(en_always)},
    {"findnext", as_method(cmd_findnext), as_method(en_always)},
    {"findprev", as_method(cmd_findprev), as_method(en_always)},
};

// Every command's message: the owner may take it over (a typed call of its
// method of that name answering a nonzero integer); otherwise the editor's
// own action runs, as an event of the owner's top patcher when it has one.
long jed_command(t_jed *x, symbol *s, long argc, atom *argv, atom *result)
{
    atom scratch;
    if (!result)
        result = &scratch;
    atom_setlong(result, 0);
    bool context = false;
    if (x->owner) {
        object *patcher = nullptr;
        object_obex_lookup(x->owner, _sym_pound_P, &patcher);
        if (object *top = patcher ? jpatcher_get_toppatcher(patcher) : nullptr)
            context = eventcontext_begin(EVENTCONTEXT_CLASS_UI, EVENTCONTEXT_VARIANT_COMMAND, 0,
                                         top) != nullptr;
    }
    bool handled = false;
    if (x->owner && zgetfn(x->owner, s)) {
        atom answer;
        atom_setlong(&answer, 0);
        handled = object_method_typed(x->owner, s, argc, argv, &answer) == 0 &&
                  atom_gettype(&answer) == ATOM_LONG && atom_getlong(&answer) != 0;
        if (handled)
            *result = answer;
    }
    if (!handled)
        object_handlecommand(x, s, argc, argv, result);
    if (context)
        eventcontext_end();
    return 0;
}

// The menus ask before they show: the owner's answer when it gives one,
// else the command's enabler.
long jed_updatecommand(t_jed *x, symbol *command, long *handled)
{
    if (handled)
        *handled = 1;
    if (x->owner) {
        long decided = 0;
        long answer =
            (long)(intptr_t)object_method(x->owner, _sym_updatecommand, command, &decided);
        if (decided)
            return answer;
    }
    return object_commandenabled(x, command);
}

// ---- rectangles ----------------------------------------------------------------

// The owner's "getrect"-like answer (nonzero: it answered or applied).
bool owner_rect(t_jed *x, symbol *message, double *r)
{
    method fn = x->owner ? zgetfn(x->owner, message) : nullptr;
    return fn && as_fn<long (*)(object *, object *, double *)>(fn)(x->owner, &x->ob, r) != 0;
}

bool window_rect(t_jed *x, double *r)
{
    long count = 0;
    atom *atoms = nullptr;
    bool ok =
        x->wind && object_attr_getvalueof(x->wind, _sym_rect, &count, &atoms) == 0 && count >= 4;
    for (int i = 0; ok && i < 4; ++i)
        r[i] = atom_getfloat(atoms + i);
    if (atoms)
        sysmem_freeptr(atoms);
    return ok;
}

long answer_rect(const double *r, long *argc, atom **argv)
{
    char alloc = 0;
    if (atom_alloc_array(4, argc, argv, &alloc))
        return -1;
    for (int i = 0; i < 4; ++i)
        atom_setfloat(*argv + i, r[i]);
    *argc = 4;
    return 0;
}

void jed_getrect(t_jed *x, double *r)
{
    static symbol *const s_getrect = _sym_getrect;
    if (owner_rect(x, s_getrect, r) || window_rect(x, r))
        return;
    std::memcpy(r, x->rect, sizeof x->rect);
}

bool read_rect(long argc, atom *argv, double *r)
{
    if (argc < 4 || !argv)
        return false;
    for (int i = 0; i < 4; ++i)
        r[i] = atom_getfloat(argv + i);
    return true;
}

long jed_get_rect(t_jed *x, void *, long *argc, atom **argv)
{
    double r[4];
    jed_getrect(x, r);
    return answer_rect(r, argc, argv);
}

long jed_set_rect(t_jed *x, void *, long argc, atom *argv)
{
    static symbol *const s_setrect = _sym_setrect;
    double r[4];
    if (!read_rect(argc, argv, r))
        return -1;
    if (owner_rect(x, s_setrect, r))
        std::memcpy(x->rect, r, sizeof r);
    else if (x->wind)
        object_method(x->wind, s_setrect, r);
    else
        std::memcpy(x->rect, r, sizeof r);
    return 0;
}

long jed_get_windowrect(t_jed *x, void *, long *argc, atom **argv)
{
    static symbol *const s_getwindowrect = _sym_getwindowrect;
    double r[4];
    if (!owner_rect(x, s_getwindowrect, r))
        jed_getrect(x, r);
    return answer_rect(r, argc, argv);
}

long jed_set_windowrect(t_jed *x, void *, long argc, atom *argv)
{
    static symbol *const s_setwindowrect = _sym_setwindowrect, *const s_setrect = _sym_setrect;
    double r[4];
    if (!read_rect(argc, argv, r))
        return -1;
    if (owner_rect(x, s_setwindowrect, r))
        return 0;
    if (x->wind)
        object_method(x->wind, s_setrect, r);
    else
        std::memcpy(x->rect, r, sizeof r);
    return 0;
}

// ---- fonts ---------------------------------------------------------------------

// A font this machine lacks would fall back to a proportional face; code
// reads in the toolkit's fixed-width one instead.
juce::String typeface_for(symbol *name)
{
    static const juce::StringArray installed = juce::Font::findAllTypefaceNames();
    juce::String wanted = juce::String::fromUTF8(name ? name->name : "");
    return installed.contains(wanted) ? wanted : juce::Font::getDefaultMonospacedFontName();
}

void jed_fontinfochanged(t_jed *x)
{
    symbol *name = nullptr;
    double size = 0;
    char face = 0;
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    if (name && *name->name)
        x->fontname = name;
    if (size > 0)
        x->fontsize = size;
    x->fontface = face;
    jed_setfont(x);
}

long pref_fontname_get(object *, void *, long *argc, atom **argv)
{
    // A name not yet checked is answered as asked (the built-in one when none
    // was): the next start reads it back and checks it the same way.
    symbol *name = g_fontname ? g_fontname : g_fontname_asked;
    return attr_answersym(name ? name : gensym(kBuiltinFont), argc, argv);
}

long pref_fontname_set(object *, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM)
        return -1;
    if (g_taking_saved_font) {
        g_fontname_asked = atom_getsym(argv);
        g_fontname = nullptr;
    } else {
        g_fontname_asked = nullptr;
        g_fontname = fontpanel_enforce_fixedwidth(atom_getsym(argv));
    }
    return 0;
}

long pref_fontsize_get(object *, void *, long *argc, atom **argv)
{
    return attr_answerfloat(g_fontsize, argc, argv);
}

long pref_fontsize_set(object *, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_getfloat(argv) <= 0)
        return -1;
    g_fontsize = atom_getfloat(argv);
    return 0;
}

}  // namespace

void jed_fontdefaults(symbol **name, double *size)
{
    // The default passes the rule the preference's setter applies, so that
    // the name written at quit is the name read back at the next start.
    if (!g_fontname)
        g_fontname = fontpanel_enforce_fixedwidth(g_fontname_asked ? g_fontname_asked
                                                                   : gensym(kBuiltinFont));
    if (name)
        *name = g_fontname;
    if (size)
        *size = g_fontsize;
}

// The editor's font, applied when its stack exists; either way the last
// font chosen becomes the default of the next editor.
void jed_setfont(t_jed *x)
{
    if (auto *e = x->editor->editorIfMade()) {
        const int style = (x->fontface == 1 || x->fontface == 3 ? juce::Font::bold : 0) |
                          (x->fontface == 2 || x->fontface == 3 ? juce::Font::italic : 0);
        e->setFont(juce::Font(typeface_for(x->fontname),
                              (float)(x->fontsize * jgraphics_getfontscale()), style));
    }
    g_fontsize = x->fontsize;
    g_fontname = x->fontname;
    g_fontname_asked = nullptr;
}

void jed_addwindowclass(kivclass *c)
{
    class_addmethod(c, as_method(jed_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_fontinfochanged), "fontinfochanged", 0);
    for (const Command &command : kCommands)
        class_addcommand(c, command.handler, command.enabler, as_method(jed_command), command.name);
    class_addattr(c, (object *)attribute_new("rect", _sym_float64, 0, as_method(jed_get_rect),
                                             as_method(jed_set_rect)));
    class_addattr(c, (object *)attribute_new("windowrect", _sym_float64, 0,
                                             as_method(jed_get_windowrect),
                                             as_method(jed_set_windowrect)));
    fontpanel_clientwindow_initclass(c);
    g_taking_saved_font = true;
    preferences_define("jed_fontname", "symbol", "Text Editor Font", "font", "Font", 0,
                       as_method(pref_fontname_get), as_method(pref_fontname_set), 1);
    g_taking_saved_font = false;
    preferences_define("jed_fontsize", "float64", "Text Editor Font Size", nullptr, "Font", 0,
                       as_method(pref_fontsize_get), as_method(pref_fontsize_set), 1);
}
