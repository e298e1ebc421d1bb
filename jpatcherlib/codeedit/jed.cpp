// The text window object "jed" (kiv/jed.h): its text lives in a code
// document that exists with or without a display, so that an owner can give
// and take text, errors and selections headless; with a display, "vis"
// shows the text in a window holding the editor frame: the syntax-coloured
// editor with its gutter and error annotations over a status line. Closing
// asks the owner "okclose" (4 keeps the window open) and tells it "edclose"
// with the text; a window without an owner frees itself. Main thread only.

#include "kiv/jed.h"
#include "kiv/codebox.h"
#include "kiv/commonsyms.h"

#include "core/files/replacefile.h"
#include "core/objects/attranswer.h"
#include "core/objects/callcast.h"
#include "jpatcherlib/codeedit/JedTextEditor.h"
#include "jpatcherlib/codeedit/jedtext.h"
#include "jpatcherlib/document/jpatcher_hooks.h"
#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/charset.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/defer.h"
#include "kiv/dictionary.h"
#include "kiv/fileops.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class JedWindow;
class JedFrameComponent;

struct t_jed {
    object ob;
    void *obex;
    object *owner;
    symbol *title;
    symbol *filename;
    symbol *syntax;
    short path;
    char scratch;
    char visible;  // read through its getter: whether the window shows
    char dirty;
    JedTextEditor *editor;
    std::vector<t_dictionary *> *errors;
    JedWindow *window;
};

kivclass *g_class = nullptr;
// Text windows without an owner that are still open: nobody else frees them
// when the application's windows go.
std::set<t_jed *> g_ownerless;

void jed_closewindow(t_jed *x);

// The status line: the line under the mouse and the caret's line (from 1),
// and at the right the owner's error status, which, naming a line, takes
// the editor there when clicked.
class JedLineComponent : public juce::Component, public juce::ChangeListener
{
public:
    JedLineComponent(t_jed *o, JedCodeEditorComponent &e) : jed(o), editor(e)
    {
        editor.addMouseListener(this, false);
        editor.addChangeListener(this);
        getCaretPosition();
    }
    ~JedLineComponent() override
    {
        editor.removeMouseListener(this);
        editor.removeChangeListener(this);
    }

    bool getCaretPosition()
    {
        int line = editor.getCaretPos().getLineNumber();
        if (line == caretLine)
            return false;
        caretLine = line;
        return true;
    }

    juce::String getErrorStatus() const
    {
        char *status = nullptr;
        if (jed->owner)
            object_method(jed->owner, gensym("geterrorstatus"), &status);
        return status ? juce::String::fromUTF8(status) : juce::String();
    }

    static juce::Font statusFont() { return juce::Font("Arial", 12.5f, juce::Font::bold); }

    int errorStatusWidth(const juce::String &status) const
    {
        int w = statusFont().getStringWidth(status) + 15;
        return w > getWidth() / 2 ? getWidth() : w;
    }

    bool mouseOverErrorStatus(const juce::MouseEvent &e) const
    {
        juce::String status = getErrorStatus();
        return status.containsIgnoreCase("line") && e.x > getWidth() - errorStatusWidth(status);
    }

    void selectErrorStatusLine()
    {
        long n = jedtext::error_status_line(getErrorStatus().toRawUTF8());
        if (n != -1)
            object_method(&jed->ob, gensym("selectline"), n);
    }

    void mouseMove(const juce::MouseEvent &e) override
    {
        if (e.eventComponent == this) {
            bool over = mouseOverErrorStatus(e);
            if (over != overErrorStatus) {
                overErrorStatus = over;
                repaint();
            }
            setMouseCursor(over ? juce::MouseCursor::PointingHandCursor
                                : juce::MouseCursor::NormalCursor);
            return;
        }
        auto local = e.getEventRelativeTo(&editor);
        int line = editor.getPositionAt(local.x, local.y).getLineNumber();
        if (line != cursorLine) {
            cursorLine = line;
            repaint();
        }
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        if (overErrorStatus) {
            overErrorStatus = false;
            repaint();
        }
        if (cursorLine != -1) {
            cursorLine = -1;
            repaint();
        }
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        if (e.eventComponent != this) {
            if (getCaretPosition())
                repaint();
            return;
        }
        if (mouseOverErrorStatus(e))
            selectErrorStatusLine();
    }
    void changeListenerCallback(juce::ChangeBroadcaster *) override
    {
        if (getCaretPosition())
            repaint();
    }

    // The text of the left part, as painted.
    juce::String lineText() const
    {
        juce::String text;
        if (cursorLine != -1)
            text << TRANS("Cursor Line") << ": " << (cursorLine + 1) << "   ";
        if (caretLine != -1)
            text << TRANS("Insertion Point Line") << ": " << (caretLine + 1);
        return text;
    }

    void paint(juce::Graphics &g) override
    {
        const int W = getWidth(), H = getHeight();
        g.fillAll(juce::Colour(210, 210, 210));
        g.setColour(juce::Colour(83, 83, 83));
        g.drawLine(0.f, 0.f, (float)W, 0.f);
        juce::Font font = statusFont();
        g.setFont(font);
        g.setColour(juce::Colours::black);
        juce::String text = lineText();
        if (text.isNotEmpty())
            g.drawText(text, 10, 0, font.getStringWidth(text) + 5, H,
                       juce::Justification::centredLeft, true);
        juce::String status = getErrorStatus();
        if (status.isNotEmpty()) {
            int w = errorStatusWidth(status);
            if (overErrorStatus)
                g.setFont(font.withStyle(juce::Font::bold | juce::Font::underlined));
            g.drawText(status, W - w, 0, w - 15, H, juce::Justification::centredRight, true);
        }
    }

    int cursorLine = -1, caretLine = -1;
    bool overErrorStatus = false;

private:
    t_jed *jed;
    JedCodeEditorComponent &editor;
};

// The window's content: the editor stack above a 20-pixel status line.
class JedFrameComponent : public juce::Component
{
public:
    explicit JedFrameComponent(t_jed *o) : jed(o) { makeEditorComponents(); }
    ~JedFrameComponent() override { deleteEditorComponents(); }

    void makeEditorComponents()
    {
        JedCodeAnnotationComponent *stack = jed->editor->getAnnotationComponent();
        addAndMakeVisible(stack);
        stack->getEditor()->setFont(
            juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
        for (t_dictionary *d : *jed->errors)
            annotation_component_add_annotation_to_editor(stack, d);
        status = std::make_unique<JedLineComponent>(jed, *stack->getEditor());
        addAndMakeVisible(*status);
        resized();
    }
    void deleteEditorComponents()
    {
        status.reset();
        if (auto *stack = jed->editor->annotationsIfMade())
            removeChildComponent(stack);
    }
    void resized() override
    {
        const int W = getWidth(), H = getHeight();
        if (auto *stack = jed->editor->annotationsIfMade())
            stack->setBounds(0, 0, W, juce::jmax(0, H - 20));
        if (status)
            status->setBounds(0, H - 20, W, 20);
    }

    std::unique_ptr<JedLineComponent> status;

private:
    t_jed *jed;
};

class JedWindow : public juce::DocumentWindow
{
public:
    explicit JedWindow(t_jed *owner)
        : juce::DocumentWindow(juce::String::fromUTF8(owner->title ? owner->title->name : ""),
                               juce::Colours::white, juce::DocumentWindow::allButtons),
          frame(owner), jed(owner)
    {
        frame.setSize(640, 480);
        setContentNonOwned(&frame, true);
        setUsingNativeTitleBar(true);
        setResizable(true, false);
        centreWithSize(getWidth(), getHeight());
    }

    void closeButtonPressed() override { jed_closewindow(jed); }

    JedFrameComponent frame;

private:
    t_jed *jed;
};

// Asked of the window layer above, through its hook.
bool display_available()
{
    return g_jpatcher_hooks.windows_canshow && g_jpatcher_hooks.windows_canshow();
}

std::string text_utf8(t_jed *x) { return x->editor->document.getAllContent().toStdString(); }

void jed_vis(t_jed *x)
{
    if (!display_available())
        return;
    if (!x->window)
        x->window = new JedWindow(x);
    x->window->setVisible(true);
    x->window->toFront(true);
    if (auto *e = x->editor->editorIfMade())
        e->grabKeyboardFocus();
}

void jed_selffree(t_jed *x, symbol *, short, atom *) { object_free(x); }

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
    as_fn<void (*)(object *, char **, long)>(ed)(x->owner, &given, (long)text.size());
    if (copy)
        sysmem_freeptr(copy);
}

void jed_closewindow(t_jed *x)
{
    if (x->window && !x->window->isVisible())
        return;
    static symbol *const s_okclose = _sym_okclose;
    if (method ok = x->owner ? zgetfn(x->owner, s_okclose) : nullptr) {
        short answer = x->scratch ? 3 : 0;
        as_fn<void (*)(object *, char *, short *)>(ok)(x->owner, nullptr, &answer);
        if (answer == 4)
            return;
    }
    if (x->window)
        x->window->setVisible(false);
    jed_tellclosed(x);
    // Nobody else holds a text window without an owner: closed, it goes
    // (later, since its window's call is still running).
    if (!x->owner && x->window) {
        g_ownerless.erase(x);
        defer_low(x, as_method(jed_selffree), nullptr, 0, nullptr);
    }
}

void jed_wclose(t_jed *x) { jed_closewindow(x); }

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
        encoding = charset_isvalidutf8(text, length, nullptr) ? _sym_utf_8 : gensym("macroman");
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
long jed_gettext(t_jed *x, long *size, char **text)
{
    if (size)
        *size = 0;
    if (!text)
        return -1;
    std::string all = text_utf8(x);
    *text = (char *)sysmem_newptrclear((t_ptr_size)all.size() + 1);
    if (!*text)
        return -1;
    std::memcpy(*text, all.c_str(), all.size());
    if (size)
        *size = (long)all.size();
    return 0;
}

void jed_normalize(t_jed *x) { x->editor->normalize(); }

void jed_selectline(t_jed *x, long n) { x->editor->selectLine(n); }

// A new syntax needs a new editor stack (its tokeniser is made with it): the
// text moves over without its history and the stored errors show again.
void jed_updatesyntax(t_jed *x)
{
    symbol *now = object_attr_getsym(x, gensym("syntax"));
    if (!now || now == x->syntax)
        return;
    x->syntax = now;
    juce::String text = x->editor->document.getAllContent();
    if (x->window)
        x->window->frame.deleteEditorComponents();
    delete x->editor;
    x->editor = new JedTextEditor(&x->ob);
    x->editor->setText(text, false, true);
    if (x->window)
        x->window->frame.makeEditorComponents();
}

long jed_filename(t_jed *x, const char *name, short path)
{
    if (!name)
        return -1;
    x->filename = gensym(name);
    x->path = path;
    object_attr_setsym(x, _sym_title, x->filename);
    jed_updatesyntax(x);
    return 0;
}

// Written beside the old file and renamed over it, so a failed write keeps
// the old file whole; line breaks are LF.
long jed_saveto(t_jed *x, const char *name, short path)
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
            error("%s: error allocating memory to write file", name);
            return -1;
        }
        std::memcpy(copy, text.data(), text.size());
        saved = as_fn<long (*)(object *, char **, long, const char *, short)>(ed)(
                    x->owner, &copy, (long)text.size(), name, path) != 0;
        sysmem_freeptr(copy);
    }
    if (!saved) {
        char full[4096] = "";
        if (path == 0)
            std::snprintf(full, sizeof full, "%s", name);
        else if (path_topathname(path, name, full) != 0 || !*full)
            err = -1;
        if (!err)
            err = replacefile_write(full, text);
        if (err)
            error("%s: error %ld writing file", name, err);
        saved = err == 0;
    }
    jed_filename(x, name, path);
    if (saved)
        x->editor->markSaved();
    return saved ? 0 : (err ? err : -1);
}

void jed_adderrorview(t_jed *x, t_dictionary *d)
{
    if (auto *stack = x->editor->annotationsIfMade())
        annotation_component_add_annotation_to_editor(stack, d);
}

long jed_seterror(t_jed *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    if (argc < 1 || !argv)
        return 0;
    auto *d = (t_dictionary *)atom_getobj(argv);
    if (!d || !object_classname_compare(d, gensym("dictionary")))
        return 0;
    t_dictionary *copy = dictionary_clone(d);
    if (!copy)
        return 0;
    x->errors->push_back(copy);
    jed_adderrorview(x, copy);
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
    if (x->window && x->window->frame.status)
        x->window->frame.status->repaint();
}

// The frame for a picture or a look from outside (the caller does not own it).
void jed_getcomponent(t_jed *x, void **out)
{
    if (out)
        *out = x->window ? (void *)&x->window->frame : nullptr;
}

// The window's content painted into a PNG file (pictures of the window in
// tests and documentation); 0, or -1 without a window or when the file
// cannot be written.
long jed_snapshot(t_jed *x, const char *file)
{
    if (!x->window || !file)
        return -1;
    juce::Component &frame = x->window->frame;
    juce::Image shot = frame.createComponentSnapshot(frame.getLocalBounds());
    juce::MemoryOutputStream png;
    if (!juce::PNGImageFormat().writeImageToStream(shot, png))
        return -1;
    return replacefile_write(file, std::string((const char *)png.getData(), png.getDataSize())) ? -1
                                                                                                : 0;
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
    x->filename = _sym_nothing;
    x->syntax = _sym_nothing;
    x->errors = new std::vector<t_dictionary *>();
    x->editor = new JedTextEditor(&x->ob);
    x->syntax = object_attr_getsym(x, gensym("syntax"));
    if (!owner)
        g_ownerless.insert(x);
    return x;
}

void jed_free(t_jed *x)
{
    g_ownerless.erase(x);
    delete x->window;
    x->window = nullptr;
    delete x->editor;
    for (t_dictionary *d : *x->errors)
        object_free(d);
    delete x->errors;
}

// The syntax: the owner's "syntax" when it has one, else that of the file
// name's suffix.
long jed_get_syntax(t_jed *x, void *, long *argc, atom **argv)
{
    symbol *s = nullptr;
    if (x->owner)
        s = object_attr_getsym(x->owner, gensym("syntax"));
    if (!s || s == _sym_nothing) {
        const char *dot = x->filename ? std::strrchr(x->filename->name, '.') : nullptr;
        static const char *const known[] = {".cp", ".cpp", ".js", ".lua", ".morlexpr"};
        s = _sym_nothing;
        for (const char *k : known)
            if (dot && std::strcmp(dot, k) == 0)
                s = gensym(std::strcmp(k, ".cp") == 0 ? ".cpp" : k);
    }
    return attr_answersym(s, argc, argv);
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
    class_addmethod(c, as_method(jed_normalize), "normalize", 0);
    class_addmethod(c, as_method(jed_selectline), "selectline", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_filename), "filename", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_saveto), "saveto", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_seterror), "seterror", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(jed_clearerrors), "clearerrors", ATOM_GIMMEBACK, 0);
    class_addmethod(c, as_method(jed_geterrorstatus), "geterrorstatus", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_errorstatuschanged), "errorstatuschanged", 0);
    class_addmethod(c, as_method(jed_getcomponent), "getcomponent", ATOM_CANT, 0);
    class_addmethod(c, as_method(jed_snapshot), "snapshot", ATOM_CANT, 0);
    class_addattr(c, (object *)attr_offset_new("title", _sym_symbol, 0, nullptr,
                                               as_method(jed_set_title), offsetof(t_jed, title)));
    class_addattr(c, (object *)attr_offset_new("filename", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_jed, filename)));
    class_addattr(c, (object *)attr_offset_new("syntax", _sym_symbol, 0, as_method(jed_get_syntax),
                                               nullptr, offsetof(t_jed, syntax)));
    class_addattr(c, (object *)attr_offset_new("scratch", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_jed, scratch)));
    class_addattr(c, (object *)attr_offset_new("dirty", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_jed, dirty)));
    class_addattr(c,
                  (object *)attr_offset_new("visible", _sym_char, 0, as_method(jed_get_visible),
                                            as_method(jed_set_visible), offsetof(t_jed, visible)));
    if (class_register(_sym_nobox, c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
    codebox_initclass();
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

// A new editor without owner showing text (UTF-8 when valid, else Mac Roman).
static long jed_showtext(const char *text, long length, const char *name, short path, bool untitled)
{
    object *x = jed_new(nullptr, nullptr);
    if (!x)
        return -1;
    if (untitled)
        object_attr_setsym(x, _sym_title,
                           g_jpatcher_hooks.nextuntitled ? g_jpatcher_hooks.nextuntitled()
                                                         : gensym("Untitled"));
    else if (name)
        jed_filename((t_jed *)x, name, path);
    std::string copy(text, (size_t)length);
    long err = jed_settext((t_jed *)x, copy.c_str(),
                           charset_isvalidutf8(copy.data(), (long)copy.size(), nullptr)
                               ? _sym_utf_8
                               : gensym("macroman"));
    jed_vis((t_jed *)x);
    return err;
}

KIV_EXPORT long jed_openfile(const char *name, short path)
{
    if (!name)
        return -1;
    t_fourcc type = 0;
    path_getkivfiletype(name, path, &type);
    if (type == 0x6B697662) {  // 'kivb', a binary patcher: its text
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
            err = jed_showtext(*h, length, name, path,
                               !fileformat_suffixcouldmap(name, 0x54455854));  // 'TEXT'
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
    return jed && object_class(jed) == g_class && ((t_jed *)jed)->window &&
                   ((t_jed *)jed)->window->isVisible()
               ? 1
               : 0;
}

KIV_END_C
