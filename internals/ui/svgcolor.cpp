// The "svgcolor" box: an SVG file drawn as a button through five colour
// remapping tables (global, hovered, pressed, on, off), a toggle state, a
// pulse, and mouse notifications to its clients. Its view is an
// SvgButtonComponent, one for each patcher view that shows the box; each goes
// with its view ("freepatcherview"), and the box holds them through safe
// pointers, so no message ever reaches a component a view has freed.
// Main thread.

#include "internals/ui/svgcolor.h"
#include "internals/ui/uiclass.h"

#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/dictobj.h"
#include "kiv/jbox.h"
#include "kiv/jdrag.h"
#include "kiv/jgraphics.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace {

// Messages to the box write into t_svgcolor, and those that change the look also walk the
// component list so that open views follow. Painting goes the other way: a component reads the
// remap tables straight from the box, recolours a copy of the cached drawing and throws the copy
// away. Pointer events start in a component and leave as notifications sent in the box's name. The
// box must outlive its components, since they hold a plain pointer to it, and the component list
// must exist before attributes are processed.
constexpr int kTables = 5;
constexpr int kPairs = 8;
const char *const kTableNames[kTables] = {"remap_global", "remap_mouseover", "remap_mousedown",
                                          "remap_on", "remap_off"};
// These indexes must stay in the order of kTableNames: the message handlers find a table by its
// name's position, the painting code by these constants.
enum { tableGlobal, tableMouseOver, tableMouseDown, tableOn, tableOff };

// from[i] is replaced by to[i]. Entries below count are live, the rest may hold old colours; count
// stays between 0 and kPairs.
struct RemapTable {
    t_jrgba from[kPairs];
    t_jrgba to[kPairs];
    long count;
};

class SvgButtonComponent;

// The t_jbox must stay the first member, because a pointer to this struct is also used as a plain
// object pointer. Attributes write into the fields by offset, so a field without a setter can
// change with no component being told.
struct t_svgcolor {
    t_jbox box;
    ViewComponents<SvgButtonComponent> *components;  // owned; one for each view
    // A borrowed pointer to the view last made visible. It is cleared when that view is hidden or
    // reports that it is being freed.
    object *watchedView;
    symbol *filename;
    symbol *dataname;
    symbol *dragrole;
    long dataindex;
    long value;
    char togglemode;
    char draggable;
    char freesize;
    char pulsating;
    RemapTable tables[kTables];
    t_dictionary *dictionary;  // retained
};

kivclass *g_svgcolor_class = nullptr;

// Draws the box's SVG through the tables its state selects.
class SvgButtonComponent : public juce::Component, public juce::Timer
{
public:
    // Clicking the button leaves keyboard focus where it was. The box's filename is loaded at
    // once; the other held settings are pushed in by svgcolor_newpatcherview.
    SvgButtonComponent(t_svgcolor *b, object *v) : box(b), view(v)
    {
        setWantsKeyboardFocus(false);
        setMouseClickGrabsKeyboardFocus(false);
        loadFile(box->filename);
    }
    // The SVG is the cache's: every component showing that file shares it,
    // so none frees it.
    ~SvgButtonComponent() override { stopTimer(); }

    void loadFile(symbol *name)
    {
        // The old pointer is dropped first, so that an empty name leaves nothing to draw and paint
        // returns early.
        svg = nullptr;
        if (name && name != _sym_nothing)
            jsvg_load_cached(name, &svg);
        repaint();
    }

    void setState(long s)
    {
        // The comparison is with this component's own state, which a click in toggle mode may have
        // flipped since the box last sent a value.
        if (s == state)
            return;
        state = s;
        repaint();
    }
    long getState() const noexcept { return state; }
    void setToggleMode(bool on) { toggleMode = on; }
    void setKeepSquare(bool on) { keepSquare = on; }
    float getOpacity() const noexcept { return opacity; }

    void setPulsing(bool on)
    {
        // Both starting and stopping return to full opacity, so a pulse stopped halfway does not
        // leave the button faded.
        opacity = 1.0f;
        if (on) {
            pulseStep = 0.05f;
            startTimer(50);
        } else {
            stopTimer();
        }
        repaint();
    }

    void timerCallback() override
    {
        // With a step of 0.05 every 50 ms the opacity falls from 1 to about 0.5 in roughly half a
        // second, then the step changes sign and it climbs back.
        opacity -= pulseStep;
        if (opacity <= 0.5f || opacity >= 1.0f)
            pulseStep = -pulseStep;
        repaint();
    }

    // The state table: pressed, else hovered, else on, else off, each only
    // when it holds pairs.
    int chosenTable() const
    {
        // n is the pair count of the last table tried, and 0 lets the next candidate in. For
        // example, hovered but not pressed, with an empty hover table, state 1 and three pairs in
        // the "on" table: the hover step leaves n at 0, so the "on" table is taken.
        long n = 0;
        int table = tableOff;
        if (pressed) {
            table = tableMouseDown;
            n = box->tables[tableMouseDown].count;
        }
        if ((!pressed || n == 0) && mouseOver) {
            table = tableMouseOver;
            n = box->tables[tableMouseOver].count;
        }
        if ((n == 0 || !mouseOver) && state != 0) {
            table = tableOn;
            n = box->tables[tableOn].count;
        }
        // The "off" table is the last resort and may itself be empty; paint then adds the global
        // pairs alone.
        if (n == 0)
            table = tableOff;
        return table;
    }

    void paint(juce::Graphics &g) override
    {
        if (!svg)
            return;
        // The drawing is shared through the cache, so it is never recoloured in place: the remap
        // produces a separate copy, which this call owns and destroys at the end.
        t_jsvg_remap *remap = jsvg_remap_create(svg);
        if (!remap)
            return;
        // The global pairs are added first, then those of the state table. The tables are read
        // from the box at every paint, so a changed table needs nothing more than a repaint.
        for (int t : {(int)tableGlobal, chosenTable()}) {
            RemapTable &r = box->tables[t];
            for (long i = 0; i < r.count; ++i)
                jsvg_remap_addcolor(remap, &r.from[i], &r.to[i]);
        }
        t_jsvg *copy = nullptr;
        jsvg_remap_perform(remap, &copy);
        // The remap is destroyed before the copy is checked, so the early return does not leave it
        // behind.
        jsvg_remap_destroy(remap);
        if (!copy)
            return;
        double w = 0, h = 0;
        jsvg_get_size(copy, &w, &h);
        juce::Rectangle<float> area = getLocalBounds().toFloat();
        // The square takes the shorter side and is centred. In a 60 by 40 box it is 40 by 40 at x
        // 10, y 0, so a 20 by 20 drawing is scaled by 2 and moved 10 to the right.
        if (keepSquare) {
            const float s = juce::jmin(area.getWidth(), area.getHeight());
            area = juce::Rectangle<float>(s, s).withCentre(area.getCentre());
        }
        // A drawing with no width or height is skipped, as the scale below divides by both.
        if (w > 0 && h > 0) {
            juce::Graphics::ScopedSaveState saved(g);
            // The layer fades the finished drawing as a whole; fading shape by shape would let
            // overlapping shapes show through one another.
            g.beginTransparencyLayer(opacity);
            const juce::AffineTransform fit =
                juce::AffineTransform::scale(area.getWidth() / (float)w,
                                             area.getHeight() / (float)h)
                    .translated(area.getX(), area.getY());
            // The scaling comes before the translation, so the offsets are in component pixels and
            // are not scaled themselves.
            if (t_jgraphics *jg = jgraphics_create_internal(g, fit, w, h)) {
                jsvg_render(copy, jg);
                jgraphics_destroy(jg);
            }
            g.endTransparencyLayer();
        }
        jsvg_destroy(copy);
    }

    void mouseEnter(const juce::MouseEvent &) override
    {
        // Together with the check in mouseExit this pairs the notifications: clients get one
        // "mouseenter" for each stay, and a "mouseleave" only after it.
        if (mouseOver)
            return;
        object_notify(box, _sym_mouseenter, nullptr);
        mouseOver = true;
        repaint();
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        if (!mouseOver)
            return;
        mouseOver = false;
        repaint();
        object_notify(box, _sym_mouseleave, nullptr);
    }
    void mouseDown(const juce::MouseEvent &) override
    {
        pressed = true;
        repaint();
        object_notify(box, _sym_mousedown, nullptr);
    }
    // With "draggable" on, dragging the button drags the box: the drag
    // object holds it as its source, the image is the button itself.
    void mouseDrag(const juce::MouseEvent &) override
    {
        // One press starts at most one drag, as the flag holds until mouseUp. "draggable" is read
        // from the box here, so a change to it counts from the next movement.
        if (dragStarted || !box->draggable)
            return;
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
        if (!container || container->isDragAndDropActive())
            return;
        t_jdrag *drag = jdrag_new();
        if (!drag)
            return;
        jdrag_addsource(drag, (object *)box);
        // The drag object travels as text: this string is the drag's description, from which a
        // drop target learns what is being dragged.
        const juce::String description(jdrag_tostring(drag));
        // At least one pixel each way, because JUCE has no valid image of zero size.
        juce::Image image(juce::Image::ARGB, juce::jmax(1, getWidth()), juce::jmax(1, getHeight()),
                          true);
        {
            // The inner block ends the Graphics object, and with it the drawing into the image,
            // before the pixels are made translucent below.
            juce::Graphics g(image);
            g.fillAll(juce::Colour(83, 88, 95));
            paintEntireComponent(g, false);
        }
        image.multiplyAllAlphas(0.9f);
        // Set before the drag starts, so that the release which ends it is not reported as a
        // "mouseup".
        dragStarted = true;
        container->startDragging(description, this, juce::ScaledImage(image), true);
    }
    void mouseUp(const juce::MouseEvent &) override
    {
        // The flip comes before the notification, so a client that asks for the state on "mouseup"
        // gets the new one. It changes this component's state, not the box's value.
        if (toggleMode)
            state = state ? 0 : 1;
        pressed = false;
        repaint();
        if (!dragStarted)
            object_notify(box, _sym_mouseup, nullptr);
        dragStarted = false;
    }

private:
    t_svgcolor *box;
    object *view;
    t_jsvg *svg = nullptr;
    bool pressed = false, mouseOver = false, toggleMode = false, keepSquare = true;
    bool dragStarted = false;
    long state = 0;
    float opacity = 1.0f, pulseStep = 0.05f;
};

void repaint_component(t_svgcolor *x)
{
    // Needs the component list to exist; with no view open it does nothing.
    x->components->forEach([](SvgButtonComponent &c) { c.repaint(); });
}

// One handler serves the five table messages and tells them apart by the message name in s. The
// first four numbers are the colour to replace, the next four its replacement.
void svgcolor_remap(t_svgcolor *x, symbol *s, long argc, atom *argv)
{
    int table = 0;
    while (table < kTables && std::strcmp(kTableNames[table], s->name) != 0)
        table++;
    if (table == kTables)
        return;
    long numbers = 0;
    // Just the first eight arguments are checked, and further ones are ignored. A symbol among the
    // eight brings the number count below 8 and the message is refused with the table untouched.
    for (long i = 0; i < argc && i < 8; ++i)
        if (atom_gettype(argv + i) == ATOM_LONG || atom_gettype(argv + i) == ATOM_FLOAT)
            numbers++;
    if (argc < 8 || numbers < 8) {
        object_error(&x->box.b_ob, "%s requires 8 arguments", s->name);
        return;
    }
    const t_jrgba from{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                       atom_getfloat(argv + 3)};
    const t_jrgba to{atom_getfloat(argv + 4), atom_getfloat(argv + 5), atom_getfloat(argv + 6),
                     atom_getfloat(argv + 7)};
    RemapTable &r = x->tables[table];
    // A source colour already in the table gets its target replaced, so it occupies one entry. The
    // match is on exact bytes: 0.5 and 0.5001 are two different colours here.
    for (long i = 0; i < r.count; ++i)
        if (std::memcmp(&r.from[i], &from, sizeof from) == 0) {
            r.to[i] = to;
            repaint_component(x);
            return;
        }
    // Once eight source colours are held, a new one is dropped without a message, while those
    // already there can still be given another target.
    if (r.count < kPairs) {
        r.from[r.count] = from;
        r.to[r.count] = to;
        r.count++;
    }
    repaint_component(x);
}

void svgcolor_clear(t_svgcolor *x, symbol *, long argc, atom *argv)
{
    // Without arguments all five tables are emptied; with a table's name just that one. An unknown
    // name or a number empties nothing. Resetting count is enough, as entries beyond it are not
    // read.
    if (argc < 1) {
        for (RemapTable &t : x->tables)
            t.count = 0;
    } else if (atom_gettype(argv) == ATOM_SYM) {
        for (int i = 0; i < kTables; ++i)
            if (std::strcmp(kTableNames[i], atom_getsym(argv)->name) == 0)
                x->tables[i].count = 0;
    }
    repaint_component(x);
}

void svgcolor_int(t_svgcolor *x, long n)
{
    // The number is kept as given, and anything but 0 counts as on. Holding it in the box lets a
    // view opened later start from the same state.
    x->value = n;
    x->components->forEach([n](SvgButtonComponent &c) { c.setState(n); });
    jbox_redraw(&x->box);
}

void svgcolor_pulsate(t_svgcolor *x, long n)
{
    const char on = n != 0;
    // Repeating the current setting must not reach the components, because setPulsing would jump
    // back to full opacity in the middle of a pulse.
    if (on == x->pulsating)
        return;
    x->pulsating = on;
    x->components->forEach([on](SvgButtonComponent &c) { c.setPulsing(on); });
}

void svgcolor_dictionary(t_svgcolor *x, symbol *name)
{
    // The new dictionary is looked up and retained before the old one is released. An unknown name
    // therefore leaves the current one in place, and naming the same one again never gives up the
    // last reference in between.
    t_dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        object_error(&x->box.b_ob, "no dictionary named %s", name ? name->name : "");
        return;
    }
    if (x->dictionary)
        dictobj_release(x->dictionary);
    x->dictionary = d;
    x->dataname = name;
    x->dragrole = gensym("patcherdictionary");
}

// Either array may be null to skip that half. An array that is passed needs room for kPairs
// entries, since the count is not known to the caller beforehand.
void svgcolor_getremap(t_svgcolor *x, long table, long *count, t_jrgba *from, t_jrgba *to)
{
    if (table < 0 || table >= kTables || !count)
        return;
    const RemapTable &r = x->tables[table];
    *count = r.count;
    for (long i = 0; i < r.count; ++i) {
        if (from)
            from[i] = r.from[i];
        if (to)
            to[i] = r.to[i];
    }
}

void svgcolor_getname(t_svgcolor *x, symbol **out)
{
    if (out)
        *out = x->filename;
}

long svgcolor_notify(t_svgcolor *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Forgetting a freed view keeps svgcolor_free from detaching from a dead pointer. The message
    // is passed on to the box's own handler in every case.
    if (msg == _sym_free && sender == x->watchedView)
        x->watchedView = nullptr;
    return jbox_notify(&x->box, s, msg, sender, data);
}

void svgcolor_patcherview_vis(t_svgcolor *x, object *view)
{
    if (!view)
        return;
    // Attaching to the view is what brings its "free" message to svgcolor_notify.
    object_attach_byptr_register(x, view, _sym_nobox);
    x->watchedView = view;
}

void svgcolor_patcherview_invis(t_svgcolor *x, object *view)
{
    if (view)
        object_detach_byptr(x, view);
    // Another view may have become the remembered one meanwhile, so the pointer is cleared just
    // when it is this view.
    if (view == x->watchedView)
        x->watchedView = nullptr;
}

void svgcolor_newpatcherview(t_svgcolor *x, object *view)
{
    auto *c = x->components->replace(view, new SvgButtonComponent(x, view));
    c->setVisible(true);
    if (view)
        object_method(view, _sym_setcontainedcomponent, x, c);
    // A fresh component has its own defaults (state 0, no toggling, kept square), so the box's
    // values are handed to it here.
    c->setToggleMode(x->togglemode != 0);
    c->setState(x->value);
    c->setKeepSquare(!x->freesize);
}

// A view's component goes with that view: later messages find none of it.
void svgcolor_freepatcherview(t_svgcolor *x, object *view)
{
    // The list is null until svgcolor_new has made it and again at the end of svgcolor_free.
    if (x->components)
        x->components->drop(view);
}

long svgcolor_filename_set(t_svgcolor *x, void *, long argc, atom *argv)
{
    // No argument, or one that is not a symbol, means no file: the components then drop their
    // drawing and paint nothing.
    x->filename = argc > 0 && atom_gettype(argv) == ATOM_SYM ? atom_getsym(argv) : _sym_nothing;
    x->components->forEach([x](SvgButtonComponent &c) { c.loadFile(x->filename); });
    jbox_redraw(&x->box);
    return 0;
}

long svgcolor_togglemode_set(t_svgcolor *x, void *, long argc, atom *argv)
{
    // Stored as 0 or 1 whatever number comes in; an empty message turns the mode off.
    x->togglemode = argc > 0 ? (char)(atom_getlong(argv) != 0) : 0;
    x->components->forEach([x](SvgButtonComponent &c) { c.setToggleMode(x->togglemode != 0); });
    return 0;
}

void *svgcolor_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_svgcolor *)object_alloc(g_svgcolor_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, argc, argv);
    x->box.b_object = &x->box.b_ob;
    // Must come before attr_dictionary_process: the setters of "filename" and "togglemode" walk
    // this list while the saved attributes are applied.
    x->components = new ViewComponents<SvgButtonComponent>;
    // Defaults are set before the dictionary is processed, so that saved values win over them. A
    // box saved with "draggable" 0 thus ends up at 0, not 1.
    x->filename = x->dataname = _sym_nothing;
    x->dragrole = _sym_object;
    x->draggable = 1;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void svgcolor_free(t_svgcolor *x)
{
    // Done while the box is still whole; svgcolor_notify and svgcolor_patcherview_invis have
    // already cleared the pointer if the view went first.
    if (x->watchedView)
        object_detach_byptr(x, x->watchedView);
    if (x->dictionary)
        dictobj_release(x->dictionary);
    // The views hear of the box going first and give back their components
    // ("freepatcherview"), which the list must still be there to take.
    jbox_free(&x->box);
    delete x->components;
    x->components = nullptr;
}

using uiclass::add_attr;

}  // namespace

KIV_EXPORT void svgcolor_initclass(void)
{
    if (g_svgcolor_class)
        return;
    kivclass *c = class_new("svgcolor", as_method(svgcolor_new), as_method(svgcolor_free),
                            sizeof(t_svgcolor), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // The names registered here are the ones svgcolor_remap searches, so a table added to
    // kTableNames gets its message without further work.
    for (const char *name : kTableNames)
        class_addmethod(c, as_method(svgcolor_remap), name, ATOM_GIMME, 0);
    const class_methodentry messages[] = {
        {"clear", as_method(svgcolor_clear), ATOM_GIMME},
        {"int", as_method(svgcolor_int), ATOM_LONG},
        {"pulsate", as_method(svgcolor_pulsate), ATOM_LONG},
        {"dictionary", as_method(svgcolor_dictionary), ATOM_SYM},
        {"getremap", as_method(svgcolor_getremap), ATOM_CANT},
        {"getname", as_method(svgcolor_getname), ATOM_CANT},
        {"notify", as_method(svgcolor_notify), ATOM_CANT},
        {"patcherview_vis", as_method(svgcolor_patcherview_vis), ATOM_CANT},
        {"patcherview_invis", as_method(svgcolor_patcherview_invis), ATOM_CANT},
        {"newpatcherview", as_method(svgcolor_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(svgcolor_freepatcherview), ATOM_CANT},
    };
    class_addmethods(c, messages);
    const long off_filename = (long)offsetof(t_svgcolor, filename);
    add_attr(c, attr_offset_new("filename", _sym_symbol, 0, nullptr,
                                as_method(svgcolor_filename_set), off_filename));
    add_attr(c, attr_offset_new("dataname", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_svgcolor, dataname)));
    add_attr(c, attr_offset_new("dataindex", _sym_long, 0, nullptr, nullptr,
                                (long)offsetof(t_svgcolor, dataindex)));
    add_attr(c, attr_offset_new("togglemode", _sym_char, 0, nullptr,
                                as_method(svgcolor_togglemode_set),
                                (long)offsetof(t_svgcolor, togglemode)));
    add_attr(c, attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_svgcolor, dragrole)));
    // No setter is needed, as mouseDrag looks at the field itself.
    add_attr(c, attr_offset_new("draggable", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_svgcolor, draggable)));
    add_attr(c, attr_offset_new("freesize", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_svgcolor, freesize)));
    // "dragrole" and "freesize" are not in this list and so are not marked for saving here.
    for (const char *saved : {"filename", "dataname", "dataindex", "togglemode", "draggable"})
        class_attr_addattr_parse(c, gensym(saved), "save", _sym_long, 0, "1");
    class_attr_addattr_parse(c, gensym("draggable"), "style", _sym_symbol, 0, "onoff");
    class_attr_addattr_parse(c, gensym("draggable"), "label", _sym_symbol, 0, str_tr("Draggable"));
    class_register(_sym_box, c);
    // Set last: if class_new fails, the pointer stays null and a later call tries again.
    g_svgcolor_class = c;
}
