// The text window object "jed" (kiv/jed.h): its text, title and flags live
// in the object, so that an owner can give and take text with or without a
// display; with one, "vis" shows the text in a window with an editor of its
// own. Closing asks the owner "okclose" (4 keeps the window open) and tells
// it "edclose" with the text; a window without an owner frees itself. The class is registered with the first window
// of the program (or the first jed_new), so that a run without a display
// has no text windows at all. Main thread only.

#include "kiv/jed.h"
#include "kiv/commonsyms.h"

#include "core/objects/attranswer.h"
#include "core/objects/callcast.h"
#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/defer.h"
#include "jpatcherlib/shell/jwind.h"
#include "kiv/kivapplication.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

namespace {

class JedWindow;

struct t_jed {
    object ob;
    void *obex;
    object *owner;
    symbol *title;
    char scratch;
    char visible;  // read through its getter: whether the window shows
    std::string *text;
    JedWindow *window;
};

kivclass *g_class = nullptr;
// Text windows without an owner that are still open: nobody else frees them
// when the application's windows go.
std::set<t_jed *> g_ownerless;

void jed_closewindow(t_jed *x);

class JedWindow : public juce::DocumentWindow
{
public:
    explicit JedWindow(t_jed *owner)
        : juce::DocumentWindow(juce::String::fromUTF8(owner->title ? owner->title->name : ""),
                               juce::Colours::white, juce::DocumentWindow::allButtons),
          jed(owner)
    {
        editor.setMultiLine(true, true);
        editor.setReturnKeyStartsNewLine(true);
        editor.setScrollbarsShown(true);
        editor.setFont(
            juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
        editor.setText(juce::String::fromUTF8(owner->text->c_str()), false);
        editor.moveCaretToEnd();
        editor.setSize(480, 320);
        setContentNonOwned(&editor, true);
        setUsingNativeTitleBar(true);
        setResizable(true, false);
        centreWithSize(getWidth(), getHeight());
    }

    void closeButtonPressed() override { jed_closewindow(jed); }

    juce::TextEditor editor;

private:
    t_jed *jed;
};

bool display_available() { return jwind_canshow(); }

// What the user typed becomes the object's text.
void take_text(t_jed *x)
{
    if (x->window)
        *x->text = x->window->editor.getText().toStdString();
}

void jed_vis(t_jed *x)
{
    if (!display_available())
        return;
    if (!x->window)
        x->window = new JedWindow(x);
    x->window->setVisible(true);
    x->window->toFront(true);
}

void jed_selffree(t_jed *x, symbol *, short, atom *) { object_free(x); }

void jed_closewindow(t_jed *x)
{
    if (x->window && !x->window->isVisible())
        return;
    static symbol *const s_okclose = _sym_okclose, *const s_edclose = gensym("edclose");
    take_text(x);
    if (method ok = x->owner ? zgetfn(x->owner, s_okclose) : nullptr) {
        short answer = 0;
        as_fn<void (*)(object *, char *, short *)>(ok)(x->owner, nullptr, &answer);
        if (answer == 4)
            return;
    }
    if (x->window)
        x->window->setVisible(false);
    if (method ed = x->owner ? zgetfn(x->owner, s_edclose) : nullptr) {
        char *text = x->text->data();
        as_fn<void (*)(object *, char **, long)>(ed)(x->owner, &text, (long)x->text->size());
    }
    // Nobody else holds a text window without an owner: closed, it goes
    // (later, since its window's call is still running).
    if (!x->owner && x->window) {
        g_ownerless.erase(x);
        defer_low(x, as_method(jed_selffree), nullptr, 0, nullptr);
    }
}

void jed_wclose(t_jed *x) { jed_closewindow(x); }

void jed_settext(t_jed *x, const char *text, symbol *)
{
    *x->text = text ? text : "";
    if (x->window) {
        // Inserted text follows what was given.
        x->window->editor.setText(juce::String::fromUTF8(x->text->c_str()), false);
        x->window->editor.moveCaretToEnd();
    }
}

void jed_inserttext(t_jed *x, const char *text)
{
    if (!text)
        return;
    if (x->window) {
        x->window->editor.insertTextAtCaret(juce::String::fromUTF8(text));
        take_text(x);
    } else {
        *x->text += text;
    }
}

// The text as a new zero-terminated block the caller frees.
void jed_gettext(t_jed *x, long *size, char **text)
{
    take_text(x);
    if (size)
        *size = 0;
    if (!text)
        return;
    *text = (char *)sysmem_newptr((t_ptr_size)x->text->size() + 1);
    if (!*text)
        return;
    std::memcpy(*text, x->text->c_str(), x->text->size() + 1);
    if (size)
        *size = (long)x->text->size();
}

long jed_set_title(t_jed *x, void *, long argc, atom *argv)
{
    x->title =
        argc > 0 && argv && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    if (x->window)
        x->window->setName(juce::String::fromUTF8(x->title->name));
    return 0;
}

long jed_get_visible(t_jed *x, void *, long *argc, atom **argv)
{
    return attr_answerlong(x->window && x->window->isVisible() ? 1 : 0, argc, argv);
}

long jed_set_visible(t_jed *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    if (atom_getlong(argv))
        jed_vis(x);
    else if (x->window)
        x->window->setVisible(false);
    return 0;
}

void *jed_make(object *owner)
{
    t_jed *x = (t_jed *)object_alloc(g_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->title = _sym_nothing;
    x->text = new std::string();
    if (!owner)
        g_ownerless.insert(x);
    return x;
}

void jed_free(t_jed *x)
{
    g_ownerless.erase(x);
    delete x->window;
    x->window = nullptr;
    delete x->text;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void jed_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("jed", as_method(jed_make), as_method(jed_free), sizeof(t_jed), nullptr,
                            ATOM_OBJ, 0);
    if (!c)
        return;
    class_obexoffset_set(c, offsetof(t_jed, obex));
    class_addmethod(c, as_method(jed_vis), "vis", 0);
    class_addmethod(c, as_method(jed_wclose), "wclose", 0);
    class_addmethod(c, as_method(jed_settext), "settext", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_gettext), "gettext", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_inserttext), "inserttext", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("title", _sym_symbol, 0, nullptr,
                                               as_method(jed_set_title), offsetof(t_jed, title)));
    class_addattr(c, (object *)attr_offset_new("scratch", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_jed, scratch)));
    class_addattr(c,
                  (object *)attr_offset_new("visible", _sym_char, 0, as_method(jed_get_visible),
                                            as_method(jed_set_visible), offsetof(t_jed, visible)));
    if (class_register(_sym_nobox, c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
}

KIV_EXPORT object *jed_new(object *owner, const char *title)
{
    jed_initclass();
    if (!g_class)
        return nullptr;
    object *x = (object *)object_new(_sym_nobox, _sym_jed, owner);
    if (x && title)
        object_attr_setsym(x, _sym_title, gensym(title));
    return x;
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
    return jed && object_class(jed) == g_class && ((t_jed *)jed)->window &&
                   ((t_jed *)jed)->window->isVisible()
               ? 1
               : 0;
}

KIV_END_C
