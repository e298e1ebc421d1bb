// The code box "codebox": source text kept in the patcher under "code",
// shown in every patcher view by a CodeBoxComponent with its own editor.
// The box's stored code follows every edit in any view and the other views
// follow it, so an edit in any view, or in a view closed before the patcher
// is saved, is kept. "compile" goes on to a compile target that the object
// embedding the box sets; errors and highlight ranges come from outside.
// Main thread only.

#include "kiv/codebox.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/codeedit/JedTextEditor.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/hashtab.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview.h"
#include "kiv/registry.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

class CodeBoxComponent;

// The vectors and the string are held by pointer because object_alloc knows only the class and
// runs no C++ constructors; codebox_new creates them and codebox_free deletes them. The box stays
// first, since a t_codebox pointer is also passed where the kiv calls expect an object.
struct t_codebox {
    t_jbox box;
    // Handed on through the owner's attribute, which a JedTextEditor reads when it is constructed,
    // so a new value picks the tokeniser for views made afterwards.
    symbol *syntax;
    int32_t margin;
    long insidebar;
    // In the order the views came; the first is the one colours and
    // highlights go to.
    std::vector<std::pair<object *, CodeBoxComponent *>> *views;
    // The components no view took over ("setcontainedcomponent" refused
    // them): the box deletes those itself.
    std::vector<CodeBoxComponent *> *kept;
    std::string *code;  // null until code is given
    object *target;
    // Clones owned by the box, freed by codebox_clearerrors or codebox_free. They are stored so
    // that a view opened after the errors came in can show them too.
    std::vector<t_dictionary *> *errors;
    char dirty;
    // When set, the box resizes itself to fill a view whose rect changes, and locking that view no
    // longer locks the editor.
    char drawermode;
    double textcolor[4];
    double bgcolor[4];
    // True while the box itself rewrites the views' documents. Their listeners still fire then,
    // and codebox_takecode uses this to ignore them.
    bool propagating;
};

kivclass *g_class = nullptr;

void codebox_takecode(t_codebox *x, CodeBoxComponent *from);

// One patcher view's face of the box: a painted frame around an editor stack that belongs to the
// text member. Edits leave through the document listener into codebox_takecode, and Command+Return
// or a click on the icon leaves as a "compile" message to the owner. The component is deleted by
// the view that accepted it, or by the box when it is in the kept list.
class CodeBoxComponent : public juce::Component,
                         public JedCodeEditorComponent::JedListener,
                         public juce::CodeDocument::Listener
{
public:
    explicit CodeBoxComponent(t_codebox *o) : owner(o), text(&o->box.b_ob)
    {
        JedCodeAnnotationComponent *stack = text.getAnnotationComponent();
        // The unzoomed height, taken before any zoom is applied; zoomTo scales from it.
        baseFontHeight = stack->getEditor()->getFont().getHeight();
        addAndMakeVisible(stack);
        stack->getEditor()->addJedListener(this);
        text.document.addListener(this);
        resized();
    }
    ~CodeBoxComponent() override
    {
        text.document.removeListener(this);
        if (auto *e = text.editorIfMade())
            e->removeJedListener(this);
    }

    void evaluate() override
    {
        // The message goes to the box and not straight to the target, so the key and the icon
        // share the path through codebox_compile.
        if (owner)
            object_method(&owner->box.b_ob, gensym("compile"));
    }
    void codeDocumentTextInserted(const juce::String &, int) override
    {
        codebox_takecode(owner, this);
    }
    void codeDocumentTextDeleted(int, int) override { codebox_takecode(owner, this); }

    void zoomTo(double z)
    {
        zoom = (float)z;
        auto *e = editor();
        // Scaling starts from the base height and not from the current font, so repeated zooming
        // does not accumulate: with a base of 12, zoom 1.5 gives 18 and a return to 1 gives 12
        // again.
        e->setFont(e->getFont().withHeight(zoom * baseFontHeight));
        resized();
    }

    void resized() override
    {
        // The editor gets what the frame leaves: the margin at the sides and a 16-unit strip above
        // and below, all scaled by the zoom. With margin 4 and zoom 1, a 200 by 200 component
        // places the editor at (4, 16) with size 192 by 168. In a sidebar the strips go and the
        // full height is used. jmax stops a component smaller than its frame from giving a
        // negative size: width 6 with margin 4 would be -2 and becomes 0.
        const int m = juce::roundToInt(margin * zoom), t = juce::roundToInt(16 * zoom);
        auto r = getLocalBounds();
        r = insideSidebar ? juce::Rectangle<int>(r.getX() + m, r.getY(),
                                                 juce::jmax(0, r.getWidth() - 2 * m), r.getHeight())
                          : juce::Rectangle<int>(r.getX() + m, r.getY() + t,
                                                 juce::jmax(0, r.getWidth() - 2 * m),
                                                 juce::jmax(0, r.getHeight() - 2 * t));
        text.getAnnotationComponent()->setBounds(r);
    }

    bool inCompileIcon(juce::Point<int> p) const
    {
        // The active area is somewhat larger than the drawn icon. At zoom 1, b is 17, so it runs
        // from x 10 to 23.6 and covers the bottom 13.6 pixels, while paint draws the icon only
        // 10.2 wide and high from the same corner. A change to the geometry here has to be matched
        // in paint.
        const float z = zoom, b = 16 * z + 1, H = (float)getHeight();
        return p.x >= 10 * z && p.x <= 10 * z + 0.8f * b && p.y >= H - 0.8f * b && p.y <= H;
    }

    void paint(juce::Graphics &g) override
    {
        if (insideSidebar)
            return;
        // b is one pixel more than the 16-unit strip that resized leaves free, and w below is one
        // more than the margin. The frame thus reaches slightly under the editor, which is a child
        // and painted later, so rounding opens no gap between them.
        const float W = (float)getWidth(), H = (float)getHeight(), z = zoom, b = 16 * z + 1,
                    r = 10 * z;
        juce::Path top;
        top.startNewSubPath(0, b);
        top.lineTo(0, r);
        top.quadraticTo(0, 0, r, 0);
        top.lineTo(W - r, 0);
        top.quadraticTo(W, 0, W, r);
        top.lineTo(W, b);
        top.closeSubPath();
        g.setColour(frameColour);
        g.fillPath(top);
        const float w = margin * z + 1;
        // The side strips start one zoom unit inside the top piece and end one inside the bottom
        // bar. At zoom 1 and height 200 they run from y 16 to 184, while the top piece ends at 17
        // and the bar begins at 183.
        g.fillRect(0.f, b - z, w, H - 2 * b + 2 * z);
        g.fillRect(W - w, b - z, w, H - 2 * b + 2 * z);
        g.fillRect(0.f, H - b, W, b);
        juce::Path outline;
        outline.startNewSubPath(0, H);
        outline.lineTo(0, r);
        outline.quadraticTo(0, 0, r, 0);
        outline.lineTo(W - r, 0);
        outline.quadraticTo(W, 0, W, r);
        outline.lineTo(W, H);
        // Closing the path draws the bottom edge from (W, H) back to (0, H), so the lower corners
        // stay square while the upper ones are rounded.
        outline.closeSubPath();
        g.setColour(juce::Colour(85, 85, 85).withAlpha(0.7f));
        g.strokePath(outline, juce::PathStrokeType(z, juce::PathStrokeType::mitered,
                                                   juce::PathStrokeType::butt));
        juce::Font font(juce::Font::getDefaultMonospacedFontName(), 12.5f * z, juce::Font::bold);
        g.setFont(font);
        const juce::String title = TRANS("CodeBox");
        const int tw = font.getStringWidth(title);
        g.setColour(juce::Colour(235, 234, 238));
        // The text rectangle is as tall as the component but shifted up so that its middle falls
        // at 8 * z, the middle of the top strip: with H 200 and zoom 1 it starts at y -92 and is
        // centred on 8. Its right edge ends 5 * z before the frame's.
        g.drawText(title, juce::roundToInt(W - tw - 5 * z), juce::roundToInt((16 * z - H) / 2), tw,
                   (int)H, juce::Justification::centredLeft, true);
        if (hover) {
            g.setColour(juce::Colours::white.withAlpha(0.8f));
            g.fillRoundedRectangle(10 * z - 2, H - 0.8f * b - 2, 0.6f * b + 4, 0.6f * b + 4, 6);
        }
        // The icon, "compile.svg" on the search path, read once for the run;
        // the corner stays empty when none is found.
        const float x0 = 10 * z, y0 = H - 0.8f * b, s = 0.6f * b;
        if (const juce::Drawable *d = jg::svg_drawable_on_searchpath("compile.svg"))
            d->drawWithin(g, {x0, y0, s, s}, juce::RectanglePlacement::centred, 1.0f);
        if (hover && pressed) {
            g.setColour(juce::Colours::black.withAlpha(0.2f));
            g.fillRoundedRectangle(x0, y0, s, s, 0.6f);
        }
    }

    void mouseMove(const juce::MouseEvent &e) override
    {
        if (insideSidebar)
            return;
        bool over = inCompileIcon(e.getPosition());
        // Repaints only when the pointer crosses the icon's border, not for each movement.
        if (over != hover) {
            hover = over;
            repaint();
        }
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        if (hover) {
            hover = false;
            repaint();
        }
    }
    // A press on the frame (not the icon) selects and drags the box like any
    // other: the patcher takes the keyboard and the box component around
    // this one gets the press, the drags and the release.
    void mouseDown(const juce::MouseEvent &e) override
    {
        if (insideSidebar)
            return;
        if (inCompileIcon(e.getPosition())) {
            // Only arms the icon; the compile waits for a release that is also on it, so dragging
            // off before letting go cancels it.
            pressed = true;
            repaint();
            return;
        }
        if (auto *patcher = findParentComponentOfClass<PatcherComponent>())
            patcher->grabKeyboardFocus();
        // Remembers that this gesture belongs to the surrounding box, so the drags and the release
        // follow the press there. Positions are converted to the box's coordinates each time.
        forwarding = true;
        if (auto *box = findParentComponentOfClass<BoxComponent>())
            box->mouseDown(e.getEventRelativeTo(box));
    }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        if (!forwarding)
            return;
        if (auto *box = findParentComponentOfClass<BoxComponent>())
            box->mouseDrag(e.getEventRelativeTo(box));
    }
    void mouseUp(const juce::MouseEvent &e) override
    {
        // Tested before the sidebar check, so a press that was passed on gets its release even if
        // insideSidebar was switched on during the drag.
        if (forwarding) {
            if (auto *box = findParentComponentOfClass<BoxComponent>())
                box->mouseUp(e.getEventRelativeTo(box));
            forwarding = false;
            return;
        }
        if (insideSidebar)
            return;
        const bool in = inCompileIcon(e.getPosition());
        if (in && pressed && owner)
            object_method(&owner->box.b_ob, gensym("compile"));
        // The toolkit sends no mouseMove while a button is down, so a release off the icon has to
        // clear the hover state itself.
        if (!in)
            hover = false;
        pressed = false;
        repaint();
    }

    JedCodeEditorComponent *editor() { return text.getAnnotationComponent()->getEditor(); }

    t_codebox *owner;
    JedTextEditor text;
    juce::Colour frameColour{125, 127, 132};
    int margin = 0;
    float zoom = 1.f, baseFontHeight = 12.f;
    bool hover = false, pressed = false, insideSidebar = false, forwarding = false;
};

// A linear search that returns null for a null or unknown view. The per-view handlers rely on that
// to ignore views the box is not shown in.
CodeBoxComponent *view_of(t_codebox *x, object *pv)
{
    for (auto &[v, c] : *x->views)
        if (v == pv)
            return c;
    return nullptr;
}

// The view that has been open longest, since new ones are appended; when it closes, the next
// oldest takes its place. Null while no view is open.
CodeBoxComponent *first_view(t_codebox *x)
{
    return x->views->empty() ? nullptr : x->views->front().second;
}

// One stored error shown in one view's editor stack; the two orders suit
// a walk over the views (seterror) and a walk over the stored errors (a new
// view).
void add_annotation_to_codebox_components(CodeBoxComponent *c, t_dictionary *d)
{
    if (c && d)
        annotation_component_add_annotation_to_editor(c->text.getAnnotationComponent(), d);
}

void addall_annotations_to_codebox_components(t_dictionary *d, CodeBoxComponent *c)
{
    add_annotation_to_codebox_components(c, d);
}

// Every edit reaches the stored code, and the other views take it, so no
// view's text is lost when views differ in which is "first".
void codebox_takecode(t_codebox *x, CodeBoxComponent *from)
{
    if (!x || x->propagating)
        return;
    // replaceAllContent deletes the old text and then inserts the new, and each step calls the
    // listeners. Without this flag the deletion in another view would come back here and store an
    // empty text over the code just taken. The editing view is left out below, which also keeps
    // its caret and undo history untouched.
    x->propagating = true;
    std::string text = from->text.document.getAllContent().toStdString();
    if (!x->code)
        x->code = new std::string();
    *x->code = text;
    for (auto &[v, c] : *x->views)
        if (c != from)
            c->text.document.replaceAllContent(juce::String::fromUTF8(text.c_str()));
    x->propagating = false;
}

void codebox_setallviews(t_codebox *x)
{
    // Guards the stored code while the views are filled from it; see codebox_takecode.
    x->propagating = true;
    for (auto &[v, c] : *x->views)
        c->text.document.replaceAllContent(juce::String::fromUTF8(x->code ? x->code->c_str() : ""));
    x->propagating = false;
}

// Builds and registers the component for one view. A null view or one already listed is ignored,
// so a repeated message makes no second component.
void codebox_newpatcherview(t_codebox *x, object *pv)
{
    if (!pv || view_of(x, pv))
        return;
    // Attaching makes the view's attribute changes arrive in codebox_notify, which is how zoom,
    // lock and drawer size reach the component. codebox_freepatcherview and codebox_free undo it.
    object_attach_byptr(x, pv);
    auto *c = new CodeBoxComponent(x);
    x->views->emplace_back(pv, c);
    c->setVisible(true);
    c->margin = x->margin;
    // The constructor laid the editor out with a margin of 0, so the layout is repeated once the
    // box's margin is known.
    c->resized();
    c->insideSidebar = x->insidebar != 0;
    c->editor()->setEditLock(x->insidebar != 0);
    static symbol *const s_set = _sym_setcontainedcomponent;
    // A null answer means that the view took the component and will delete it. If the view has no
    // such method or answers anything else, the component goes into the kept list and the box must
    // delete it.
    if (!zgetfn(pv, s_set) || object_method(pv, s_set, x, c) != nullptr)
        x->kept->push_back(c);
    if (x->code) {
        // Loading the text is not an edit, so it must not travel back into the stored code and the
        // other views.
        x->propagating = true;
        c->text.document.replaceAllContent(juce::String::fromUTF8(x->code->c_str()));
        x->propagating = false;
    }
    for (t_dictionary *d : *x->errors)
        addall_annotations_to_codebox_components(d, c);
    const double zoom = patcherview_get_zoomfactor(pv);
    // The component starts at zoom 1, so that value needs no work; zero or less is not applied, as
    // it would give the font no usable height.
    if (zoom > 0 && zoom != 1.0)
        c->zoomTo(zoom);
}

// Deletes c when no view owns it.
void codebox_release(t_codebox *x, CodeBoxComponent *c)
{
    // A component that is missing from the list belongs to its view, and nothing is done.
    for (auto it = x->kept->begin(); it != x->kept->end(); ++it)
        if (*it == c) {
            x->kept->erase(it);
            delete c;
            return;
        }
}

// The view deletes the component it holds; its text is already in the
// stored code, which every edit refreshed.
void codebox_freepatcherview(t_codebox *x, object *pv)
{
    for (auto it = x->views->begin(); it != x->views->end(); ++it)
        if (it->first == pv) {
            // The pointer is read out before erase, which invalidates the iterator; for the same
            // reason the loop is left by return. The entry goes before the component is released,
            // so no walk over the views can meet a deleted one.
            CodeBoxComponent *c = it->second;
            x->views->erase(it);
            object_detach_byptr(x, pv);
            codebox_release(x, c);
            return;
        }
}

void codebox_updatecode(t_codebox *x)
{
    // With no view open the stored code is left as it is, and that is what keeps the text of a box
    // that is saved unseen.
    if (CodeBoxComponent *c = first_view(x)) {
        if (!x->code)
            x->code = new std::string();
        *x->code = c->text.document.getAllContent().toStdString();
    }
}

void codebox_jsave(t_codebox *x, t_dictionary *d)
{
    codebox_updatecode(x);
    // The key is left out when no code was ever given and no view is open. With a view open the
    // code exists by now, even if empty, and is written.
    if (x->code && d)
        dictionary_appendstring(d, gensym("code"), x->code->c_str());
}

void codebox_setcode(t_codebox *x, t_string *s)
{
    // A null string object or null text counts as empty, so this also clears the box and its
    // views.
    const char *text = s ? string_getptr(s) : nullptr;
    if (!x->code)
        x->code = new std::string();
    *x->code = text ? text : "";
    codebox_setallviews(x);
}

void codebox_compile(t_codebox *x)
{
    // Without a target the message ends here without effect.
    if (x->target)
        object_method(x->target, gensym("compile"));
}

long codebox_clearerrors(t_codebox *x, symbol *, long, atom *, atom *result)
{
    for (auto &[v, c] : *x->views)
        c->text.getAnnotationComponent()->clearAnnotations();
    for (t_dictionary *d : *x->errors)
        object_free(d);
    x->errors->clear();
    if (result)
        atom_setlong(result, 0);
    return 0;
}

long codebox_seterror(t_codebox *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    auto *d = argc > 0 && argv ? (t_dictionary *)atom_getobj(argv) : nullptr;
    // Anything but a dictionary object is ignored, still with 0 as the answer.
    if (!d || !object_classname_compare(d, _sym_dictionary))
        return 0;
    // The caller keeps its own dictionary; the box holds a clone that outlives the call.
    t_dictionary *copy = dictionary_clone(d);
    if (!copy)
        return 0;
    for (auto &[v, c] : *x->views)
        add_annotation_to_codebox_components(c, copy);
    x->errors->push_back(copy);
    return 0;
}

long codebox_highlight_range(t_codebox *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    CodeBoxComponent *c = first_view(x);
    // Takes exactly four numbers: start line, start index, end line, end index, with lines from 0.
    // Ranges are not stored in the box, so with no view open they are dropped, and a view opened
    // later does not show them.
    if (argc != 4 || !argv || !c)
        return 0;
    c->editor()->addHighlightRange((int)atom_getlong(argv), (int)atom_getlong(argv + 1),
                                   (int)atom_getlong(argv + 2), (int)atom_getlong(argv + 3));
    return 0;
}

void codebox_clear_highlights(t_codebox *x)
{
    for (auto &[v, c] : *x->views)
        c->editor()->clearHighlights();
}

void codebox_repaint(t_codebox *x)
{
    for (auto &[v, c] : *x->views)
        c->repaint();
}

long codebox_wantsunlockedinteraction(t_codebox *x, object *pv, double px, double py)
{
    t_rect r{};
    jbox_get_rect_for_view(&x->box.b_ob, pv, &r);
    // True over the editor area only, in unzoomed units that match resized at zoom 1. For a 200 by
    // 200 box with margin 4 that is x above 4 and below 196, and y from 16 up to but not including
    // 184.
    return py >= 16 && py < r.height - 16 && px > x->margin && px < r.width - x->margin;
}

long codebox_continuousfocus(t_codebox *) { return 1; }

// The copy and select commands of one patcher view go to that view's editor.
void codebox_cancopy_forview(t_codebox *x, object *pv, long *can)
{
    CodeBoxComponent *c = view_of(x, pv);
    // Answers 1 only for a known view whose editor has a non-empty selection; otherwise the
    // caller's value is set to 0.
    if (can)
        *can = c && !c->editor()->getHighlightedRegion().isEmpty() ? 1 : 0;
}

void codebox_copy_forview(t_codebox *x, object *pv)
{
    if (CodeBoxComponent *c = view_of(x, pv))
        c->editor()->copyToClipboard();
}

void codebox_selectall_forview(t_codebox *x, object *pv)
{
    if (CodeBoxComponent *c = view_of(x, pv))
        c->editor()->selectAll();
}

// Into the editor the atom names (one of this box's), else the first view's.
long codebox_paste(t_codebox *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result)
        atom_setlong(result, 0);
    JedCodeEditorComponent *into = nullptr;
    void *named = argc > 0 && argv && atom_gettype(argv) == ATOM_OBJ ? atom_getobj(argv) : nullptr;
    // With a named editor only an exact match counts, so a name that belongs to no view here
    // pastes nothing. Without one, !into holds just for the first entry, which selects the first
    // view.
    for (auto &[v, c] : *x->views)
        if (named ? (void *)c->editor() == named : !into)
            into = c->editor();
    if (into)
        into->handlePaste();
    return 0;
}

// The box component of a view hands its wheel to the editor instead of
// scrolling the patcher.
void codebox_mousewheeldirect(t_codebox *x, object *pv, const juce::MouseEvent *e, double dx,
                              double dy)
{
    CodeBoxComponent *c = view_of(x, pv);
    if (!c || !e || (dx == 0 && dy == 0))
        return;
    // Empty braces zero the remaining fields, so the wheel event carries the two deltas and no
    // reversed, smooth or inertial flags.
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = (float)dx;
    wheel.deltaY = (float)dy;
    c->editor()->mouseWheelMove(e->getEventRelativeTo(c->editor()), wheel);
}

void codebox_nothing(t_codebox *, object *) {}

juce::Colour colour_of(const double *c)
{
    return juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]);
}

// The colours reach the view that is first now: its editor's text and its
// frame; views made later keep their own.
long codebox_setcolor(t_codebox *x, void *attr, long argc, atom *argv)
{
    if (argc < 4 || !argv)
        return -1;
    // Both colour attributes share this setter, and the attribute's own name tells which one is
    // being set. The four values are stored before a view is looked for, so they are kept even
    // when none is open.
    const bool text = (symbol *)object_method(attr, _sym_getname) == _sym_textcolor;
    double *into = text ? x->textcolor : x->bgcolor;
    for (int i = 0; i < 4; i++)
        into[i] = atom_getfloat(argv + i);
    CodeBoxComponent *first = first_view(x);
    if (!first)
        return 0;
    if (text) {
        first->editor()->setColour(juce::CodeEditorComponent::defaultTextColourId, colour_of(into));
    } else {
        first->frameColour = colour_of(into);
    }
    first->repaint();
    return 0;
}

long codebox_setmargin(t_codebox *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    int32_t m = (int32_t)atom_getlong(argv);
    if (m == x->margin)
        return 0;
    x->margin = m;
    for (auto &[v, c] : *x->views) {
        c->margin = m;
        c->resized();
    }
    return 0;
}

long codebox_setinsidebar(t_codebox *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv)
        return -1;
    long on = atom_getlong(argv) ? 1 : 0;
    if (on == x->insidebar)
        return 0;
    x->insidebar = on;
    for (auto &[v, c] : *x->views)
        c->insideSidebar = on != 0;
    return 0;
}

void codebox_notifyzoom(t_codebox *x, object *pv)
{
    if (CodeBoxComponent *c = view_of(x, pv))
        c->zoomTo(patcherview_get_zoomfactor(pv));
}

// For a change in a view, sender is the view and data the attribute, which is asked for its name.
// Senders that are not among this box's views are left alone. The notification goes on to
// jbox_notify in either case.
long codebox_notify(t_codebox *x, symbol *s, symbol *msg, void *sender, void *data)
{
    static symbol *const s_attr_modified = _sym_attr_modified,
                         *const s_zoomfactor = _sym_zoomfactor, *const s_locked = _sym_locked,
                         *const s_getname = _sym_getname;
    if (msg == s_attr_modified && data && sender) {
        auto *name = (symbol *)object_method(data, s_getname);
        CodeBoxComponent *c = view_of(x, (object *)sender);
        if (c && name == s_zoomfactor)
            codebox_notifyzoom(x, (object *)sender);
        else if (c && name == s_locked)
            c->editor()->setEditLock(patcherview_get_locked((object *)sender) && !x->drawermode);
        else if (c && name == _sym_rect && x->drawermode) {
            // In a drawer the box fills whatever view shows it.
            t_rect r{};
            patcherview_get_rect((object *)sender, &r);
            // The view's position is dropped and only its size used: a view of 300 by 500 gives
            // the box the rect 0, 0, 300, 500.
            const t_rect filled = {0, 0, r.width, r.height};
            jbox_set_rect_for_view(&x->box.b_ob, (object *)sender, &filled);
        }
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *codebox_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_codebox *)object_alloc(g_class);
    if (!x)
        return nullptr;
    long err = jbox_new(&x->box, 0x43, argc, argv);
    x->box.b_object = &x->box.b_ob;
    const char *code = nullptr;
    if (dictionary_getstring(d, gensym("code"), &code) == 0 && code)
        x->code = new std::string(code);
    // These must exist before attr_dictionary_process below, because the setters for margin,
    // sidebar and colours walk or query the views.
    x->views = new std::vector<std::pair<object *, CodeBoxComponent *>>();
    x->kept = new std::vector<CodeBoxComponent *>();
    x->errors = new std::vector<t_dictionary *>();
    x->syntax = gensym(".js");
    x->margin = 4;
    // The same grey as the component's initial frameColour: 0.4902, 0.4980 and 0.5176 times 255
    // are 125, 127 and 132.
    const double bg[4] = {0.49019607843137, 0.49803921568627, 0.51764705882353, 1.};
    std::memcpy(x->bgcolor, bg, sizeof bg);
    // Runs after the defaults are in place, so values saved in the dictionary replace them.
    attr_dictionary_process(x, d);
    x->dirty = 0;
    if (err == 0)
        jbox_ready(&x->box);
    return x;
}

void codebox_free(t_codebox *x)
{
    delete x->code;
    // Only the attachment is undone here. Components that a view accepted are that view's to
    // delete; the kept ones are deleted below.
    for (auto &[v, c] : *x->views)
        object_detach_byptr(x, v);
    for (CodeBoxComponent *c : *x->kept)
        delete c;
    delete x->kept;
    delete x->views;
    jbox_free(&x->box);
    for (t_dictionary *d : *x->errors)
        object_free(d);
    delete x->errors;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT void codebox_initclass(void)
{
    // Makes repeated calls harmless. g_class is set last, after registration, so a failed
    // class_new leaves it null and a later call tries again.
    if (g_class)
        return;
    kivclass *c = class_new("codebox", as_method(codebox_new), as_method(codebox_free),
                            sizeof(t_codebox), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0x40000);
    // The casts hide the signatures, so nothing checks them at compile time. ATOM_GIMMEBACK
    // handlers take the symbol, the count, the atoms and a result atom; ATOM_CANT ones take their
    // own C arguments, which a caller must pass exactly as declared.
    const class_methodentry messages[] = {
        {"notify", as_method(codebox_notify), ATOM_CANT},
        {"newpatcherview", as_method(codebox_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(codebox_freepatcherview), ATOM_CANT},
        {"updatecode", as_method(codebox_updatecode), ATOM_CANT},
        {"notifyzoom", as_method(codebox_notifyzoom), ATOM_CANT},
        {"jsave", as_method(codebox_jsave), ATOM_CANT},
        {"setcode", as_method(codebox_setcode), ATOM_CANT},
        {"compile", as_method(codebox_compile), ATOM_CANT},
        {"clearerrors", as_method(codebox_clearerrors), ATOM_GIMMEBACK},
        {"seterror", as_method(codebox_seterror), ATOM_GIMMEBACK},
        {"highlight_range", as_method(codebox_highlight_range), ATOM_GIMMEBACK},
        {"clear_highlights", as_method(codebox_clear_highlights), ATOM_CANT},
        {"repaint", as_method(codebox_repaint), ATOM_CANT},
        {"wantsunlockedinteraction", as_method(codebox_wantsunlockedinteraction), ATOM_CANT},
        {"unlockedinteraction_continuousfocus", as_method(codebox_continuousfocus), ATOM_CANT},
        {"cancopy_forview", as_method(codebox_cancopy_forview), ATOM_CANT},
        {"copy_forview", as_method(codebox_copy_forview), ATOM_CANT},
        {"selectall_forview", as_method(codebox_selectall_forview), ATOM_CANT},
        {"mousewheeldirect", as_method(codebox_mousewheeldirect), ATOM_CANT},
        {"patcherview_vis", as_method(codebox_nothing), ATOM_CANT},
        {"patcherview_invis", as_method(codebox_nothing), ATOM_CANT},
        {"paste", as_method(codebox_paste), ATOM_GIMMEBACK},
    };
    class_addmethods(c, messages);
    // Pasting is the editor's own; it is not a message for patchers to send.
    if (object *pasting = class_method_object(c, _sym_paste))
        object_addattr_parse(pasting, "undocumented", _sym_long, 0, "1");
    class_addattr(c, (object *)attr_offset_new("syntax", _sym_symbol, 0, nullptr, nullptr,
                                               offsetof(t_codebox, syntax)));
    class_addattr(c, (object *)attr_offset_new("margin", _sym_int32, 0, nullptr,
                                               as_method(codebox_setmargin),
                                               offsetof(t_codebox, margin)));
    class_addattr(c, (object *)attr_offset_new("insidebar", _sym_long, 0, nullptr,
                                               as_method(codebox_setinsidebar),
                                               offsetof(t_codebox, insidebar)));
    class_addattr(c, (object *)attr_offset_new("dirty", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_codebox, dirty)));
    class_addattr(c, (object *)attr_offset_new("drawermode", _sym_char, 0, nullptr, nullptr,
                                               offsetof(t_codebox, drawermode)));
    // One setter serves both names, so only the offset of the four doubles differs.
    for (const char *name : {"textcolor", "bgcolor"})
        class_addattr(c, (object *)attr_offset_array_new(
                             name, _sym_float64, 4, 0, nullptr, as_method(codebox_setcolor), 0,
                             std::strcmp(name, "textcolor") == 0 ? offsetof(t_codebox, textcolor)
                                                                 : offsetof(t_codebox, bgcolor)));
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    class_register(_sym_box, c);
    g_class = c;
}

KIV_END_C
