// The "colorwell" box: one colour or fill shown as a round swatch, which
// opens the colour popup when clicked, hands colours to and from the colour
// panel and drags out as a colour. The format palette makes one per colour
// attribute; the data views make a hidden one for each colour popup their
// colour cells open. Its clients hear "colorchange" (data: its fill record)
// and the transaction brackets of the colour panel and the popup. Main thread.

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/styles/ColorWellComponent.h"
#include "jpatcherlib/styles/colorpopup_internal.h"
#include "jpatcherlib/widgets/ViewComponents.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/colorpanel.h"
#include "kiv/commonsyms.h"
#include "kiv/jdrag.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/patcherview_attrs.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysdate.h"

namespace {

// Keeps one fill record, x->fill, as the state behind the swatches, the popup and the colour
// panel. The colour attributes are offsets into that record, so a popup that sets "color1" changes
// it directly; "updatecolor" then repaints the swatches, passes the record to clients and gives
// the colour to the panel. Colours travel back from the panel through "pickercolor", whose change
// notice the popup answers by writing its current colour. The popup pointer is set when the popup
// is opened and cleared by its "free" notice, which also releases the panel. The class must be
// registered before a well can be made.
kivclass *g_class = nullptr;

// Does nothing once colorwell_free has cleared the pointer, so late notices can still go through
// refresh and set_active.
template <class Function> void each_component(t_colorwell *x, Function f)
{
    if (x->components)
        x->components->forEach(f);
}

// Pushes the well's background and fill to its components. Code that changes x->fill other than
// through an attribute has to call this or setRecord itself, as colorwell_set does.
void refresh(t_colorwell *x)
{
    const juce::Colour bg = juce::Colour::fromFloatRGBA((float)x->bgcolor[0], (float)x->bgcolor[1],
                                                        (float)x->bgcolor[2], (float)x->bgcolor[3]);
    each_component(x, [&](ColorWellComponent &c) {
        c.setBackground(bg);
        c.setRecord(x->fill);
    });
}

void set_active(t_colorwell *x, bool on)
{
    each_component(x, [&](ColorWellComponent &c) { c.setActive(on); });
}

// The colour panel's events: 1 a gesture began, 3 it ended, 4 the panel
// went; every colour it sends lands in "pickercolor", which the popup hears.
void picker_event(void *data, long phase, t_jrgba *c)
{
    auto *x = (t_colorwell *)data;
    // The panel is gone, so this returns before the colour is looked at: nothing is written to
    // "pickercolor" in this phase.
    if (phase == 4) {
        object_notify(x, S("colorwell_stop"), nullptr);
        set_active(x, false);
        return;
    }
    // The begin notice goes out before the colour below is stored, so clients see that first
    // change inside the transaction.
    if (phase == 1)
        object_notify(x, S("colorwell_begintransaction"), nullptr);
    else if (phase == 3)
        object_notify(x, S("colorwell_endtransaction"), nullptr);
    if (c)
        object_attr_setjrgba(x, S("pickercolor"), c);
}

// The proxy is made on first use and kept until stop_picker. The popup passes show 1 when its
// picker control is clicked and 0 when it only hands over a new current colour. A null colour, as
// sent while a gradient is being edited, falls back to the fill's plain colour.
void colorwell_picker(t_colorwell *x, long show, t_jrgba *c)
{
    if (!x->proxy)
        x->proxy = colorproxy_new(picker_event, x);
    t_jrgba colour = c ? *c : x->fill.color;
    colorproxy_enable(x->proxy, &colour, show);
    set_active(x, true);
}

// The panel lets go of the well when the well was its client.
void stop_picker(t_colorwell *x)
{
    if (!x->proxy)
        return;
    object *proxy = x->proxy;
    // Cleared before the calls below, so that if they lead back here the proxy is not released
    // twice.
    x->proxy = nullptr;
    colorproxy_enable(proxy, nullptr, 0);
    object_free(proxy);
}

// Does not store c: the popup has already written the colour through the attributes, or the record
// through "set". Clients get a pointer to the well's own record, not a copy, so they see the
// values as they are after that write.
void colorwell_updatecolor(t_colorwell *x, t_jrgba *c)
{
    refresh(x);
    object_notify(x, S("colorchange"), &x->fill);
    colorwell_picker(x, 0, c);
}

void colorwell_set(t_colorwell *x, t_jfill *f, long store, long notify)
{
    if (!f)
        return;
    // With store 0 this is a preview only: the components show f while x->fill keeps its old
    // value, which the next refresh brings back.
    each_component(x, [&](ColorWellComponent &c) { c.setRecord(*f); });
    if (store)
        x->fill = *f;
    // An open popup answers this by reading the well's attributes again, so it has to follow the
    // store. The popup itself passes notify 0 and sends "updatecolor" afterwards.
    if (notify)
        object_notify(x, S("colorchanged"), nullptr);
}

void colorwell_get(t_colorwell *x, t_jfill *out)
{
    if (out)
        *out = x->fill;
}

// Lets the popup speak in the well's name: clients are attached to the well, so the popup's
// transaction brackets must come from it.
void colorwell_colornotify(t_colorwell *x, symbol *message)
{
    if (message)
        object_notify(x, message, nullptr);
}

void colorwell_vis(t_colorwell *x, object *view)
{
    // Only one view is followed at a time. The old one is let go first, or its changes would go on
    // arriving here.
    if (x->view && x->view != view)
        object_detach_byptr(x, x->view);
    x->view = view;
    if (view)
        object_attach_byptr_register(x, view, _sym_nobox);
}

void colorwell_invis(t_colorwell *x, object *view)
{
    // A view other than the followed one may go out of sight without disturbing the attachment.
    if (view && view == x->view) {
        object_detach_byptr(x, view);
        x->view = nullptr;
    }
}

// Components are kept by view, so one well can be shown in several views. Without a view the
// component is still made, but is handed to no one.
void colorwell_newpatcherview(t_colorwell *x, object *view)
{
    auto *c = x->components->replace(view, new ColorWellComponent(x));
    c->setVisible(true);
    if (view)
        object_method(view, _sym_setcontainedcomponent, (object *)x, (juce::Component *)c);
}

void colorwell_freepatcherview(t_colorwell *x, object *view) { x->components->drop(view); }

// The well's rectangle in the view, moved to the screen.
t_rect screen_rect(t_colorwell *x, object *view)
{
    t_rect r{};
    jbox_get_rect_for_view((object *)x, view, &r);
    // The canvas position, cut to whole numbers, is the starting value that
    // patcherview_canvas_to_screen replaces. Only the position is converted; width and height stay
    // as the view gave them.
    long sx = (long)r.x, sy = (long)r.y;
    patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy);
    return {(double)sx, (double)sy, r.width, r.height};
}

// Runs while the popup is already being freed, so it only forgets the pointer and must not free
// it. The close time is in milliseconds and can be read as "popupclosetime".
void popup_gone(t_colorwell *x)
{
    x->popup = nullptr;
    x->popupclosetime = (double)systime_datetime_milliseconds();
    stop_picker(x);
}

long colorwell_notify(t_colorwell *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // The sender is the well itself because colorwell_new attaches it to itself; without that,
    // attribute changes would not repaint the swatches.
    if (msg == _sym_attr_modified && sender == x) {
        refresh(x);
    } else if (msg == _sym_attr_modified && x->popup && sender == x->view) {
        symbol *name = (symbol *)object_method(data, _sym_getname);
        if (name == _sym_rect || name == _sym_visiblecanvasrect) {
            t_rect r{};
            jbox_get_rect_for_view((object *)x, x->view, &r);
            if (r.x != x->lastrect.x) {
                x->lastrect = r;
                colorpopup_place(x->popup, screen_rect(x, x->view));
            }
        }
    } else if ((msg == _sym_free || msg == S("popuphiding")) && sender && sender == x->popup) {
        // Matching the sender against x->popup means that a popup the well has already forgotten,
        // as in colorwell_free, does not run this a second time.
        popup_gone(x);
    }
    // This undoes the active mark set by colorwell_showpopup, since popup_gone leaves it alone.
    if (msg == _sym_free)
        set_active(x, false);
    // The box gets the messages handled above as well, so no branch returns early.
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *colorwell_new(symbol *, long argc, atom *argv)
{
    auto *d = (t_dictionary *)object_dictionaryarg(argc, argv);
    if (!d)
        return nullptr;
    auto *x = (t_colorwell *)object_alloc(g_class);
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, argc, argv);
    x->box.b_object = &x->box.b_ob;
    x->fill = {};
    // Opaque black, so that a colour missing from the dictionary is still visible.
    x->fill.color = x->fill.color1 = x->fill.color2 = {0, 0, 0, 1};
    x->colorattrname = _sym_color;
    // Pixels between the well's bottom edge and the popup: a well at y 100 and 20 high opens it at
    // 100 + 20 + 4 = 124.
    x->popupoffset = 4;
    x->popupclosetime = 0;
    x->preview = x->dragrole = x->captiontext = x->stylemapname = _sym_nothing;
    x->draggable = x->isfillattr = 0;
    for (int i = 0; i < 4; ++i)
        x->bgcolor[i] = x->pickercolor[i] = i == 3 ? 1 : 0;
    x->captionview = x->popup = x->view = x->proxy = nullptr;
    x->caption = (object *)object_new(_sym_nobox, _sym_caption);
    x->lastrect = {};
    x->components = new ViewComponents<ColorWellComponent>;
    // Comes after the defaults, so the dictionary's values win over them, and before the well
    // attaches to itself, so loading does not count as a change to repaint.
    attr_dictionary_process(x, d);
    // The well hears its own attribute changes to repaint its swatches.
    object_attach_byptr_register(x, x, _sym_nobox);
    jbox_ready(&x->box);
    return x;
}

// The order matters. The panel goes first, since its callback holds a pointer to the well. The
// popup is freed while the well is still whole, because its own free sends a notice through the
// well.
void colorwell_free(t_colorwell *x)
{
    stop_picker(x);
    if (x->view)
        object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (object *popup = x->popup) {
        // Cleared first, so the popup's "free" notice does not reach popup_gone in a well that is
        // going away.
        x->popup = nullptr;
        object_free(popup);
    }
    if (x->caption)
        object_free(x->caption);
    x->caption = nullptr;
    jbox_free(&x->box);
    // The components go last, as notices sent by the steps above can still reach them.
    delete x->components;
    x->components = nullptr;
}

// Ownership passes to the class when class_addattr returns 0; otherwise the attribute is still
// ours and is freed here. A null attribute is skipped.
void add_attr(kivclass *c, t_attr *a)
{
    if (a && class_addattr(c, (object *)a) != 0)
        object_free(a);
}

// The attribute covers four float64 values in a row from the offset, so the field must be an array
// of four doubles or a t_jrgba.
void add_colour(kivclass *c, const char *name, long offset)
{
    add_attr(c, attr_offset_array_new(name, _sym_float64, 4, 0, nullptr, nullptr, 0, offset));
    class_attr_addattr_parse(c, S(name), "paint", _sym_long, 0, "1");
    class_attr_addattr_parse(c, S(name), "style", _sym_symbol, 0, "rgba");
}

}  // namespace

// Works as a toggle: a call while the popup is open closes it and opens nothing.
void colorwell_showpopup(t_colorwell *x)
{
    if (object *open = x->popup) {
        object_free(open);  // its "free" tells the well it has gone
        x->popup = nullptr;
        return;
    }
    object *patcher = jbox_get_patcher((object *)x);
    object *view = patcher ? jpatcher_get_firstview(patcher) : nullptr;
    // The flags are sums of ColorPopupFlags: 3 is header (1) and dark (2), and 11 adds fill (8),
    // which gives the popup its gradient controls.
    object *popup = colorpopup_new(x, x->popupoffset, x->isfillattr ? 11 : 3);
    if (!popup)
        return;
    // Stored before "show", so that notices arriving while the popup opens are matched to it.
    x->popup = popup;
    // Without a view (a patcher not shown) the popup opens at the well's
    // patching rectangle.
    t_rect r{};
    if (view) {
        // Kept in view coordinates as the starting point that colorwell_notify compares with when
        // the view changes.
        jbox_get_rect_for_view((object *)x, view, &x->lastrect);
        r = screen_rect(x, view);
    } else {
        jbox_get_patching_rect((object *)x, &r);
    }
    object_method(popup, _sym_show, view, x->captionview ? x->captionview : view, &r);
    object_notify(x, S("popupshowing"), nullptr);
    set_active(x, true);
}

// The caption names the colour the well stands for, in the view the well
// was given (else the one it is in), along the well and down to the view's
// bottom.
void colorwell_showcaption(t_colorwell *x)
{
    object *view = x->captionview ? x->captionview : x->view;
    if (!x->caption || !view || !x->captiontext || !*x->captiontext->name)
        return;
    t_rect box{}, in{};
    jbox_get_patching_rect((object *)x, &box);
    patcherview_get_rect(view, &in);
    // The height runs from the well's top to the view's bottom: a well at y 40 in a view 300 high
    // gives 260.
    double rect[4] = {box.x + in.x, box.y + in.y, box.width, in.height - box.y};
    juce::Colour named;
    const bool has = jcolor_getjucecolor(S("formatpalette_background"), named) != 0;
    const t_jrgba background = jg::jrgba_from_colour(named);
    // Passes no background when the named colour is not found, rather than the unset one.
    object_method(x->caption, _sym_show, view, rect, x->captiontext->name, nullptr,
                  has ? &background : nullptr, (long)1, (long)1);
}

void colorwell_hidecaption(t_colorwell *x)
{
    if (x->caption)
        object_method(x->caption, _sym_hide);
}

std::string colorwell_dragdescription(t_colorwell *x)
{
    if (!x->draggable)
        return {};
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, (object *)x);
    const char *text = jdrag_tostring(drag);
    // The text is copied into the returned string. A null result becomes empty, as std::string
    // cannot be built from a null pointer.
    return text ? text : "";
}

// Later calls return at once. If class_new fails, g_class stays null and the next call tries
// again.
void colorwell_initclass(void)
{
    if (g_class)
        return;
    kivclass *c = class_new("colorwell", as_method(colorwell_new), as_method(colorwell_free),
                            sizeof(t_colorwell), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    c->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
    jbox_initclass(c, 0);
    // The popup sends "picker", "updatecolor", "set" and "colornotify" by name, so a changed
    // parameter list here must be matched in its calls.
    const class_methodentry messages[] = {
        {"notify", as_method(colorwell_notify), ATOM_CANT},
        {"patcherview_vis", as_method(colorwell_vis), ATOM_CANT},
        {"patcherview_invis", as_method(colorwell_invis), ATOM_CANT},
        {"newpatcherview", as_method(colorwell_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(colorwell_freepatcherview), ATOM_CANT},
        {"showpopup", as_method(colorwell_showpopup), ATOM_CANT},
        {"picker", as_method(colorwell_picker), ATOM_CANT},
        {"updatecolor", as_method(colorwell_updatecolor), ATOM_CANT},
        {"set", as_method(colorwell_set), ATOM_CANT},
        {"get", as_method(colorwell_get), ATOM_CANT},
        {"colornotify", as_method(colorwell_colornotify), ATOM_CANT},
        {"showcaption", as_method(colorwell_showcaption), ATOM_CANT},
        {"hidecaption", as_method(colorwell_hidecaption), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_attr_addattr_parse(c, _sym_patching_rect, "default", _sym_float64, 0, "0. 0. 200. 200.");
    const long color = (long)offsetof(t_colorwell, colorattrname);
    add_attr(c, attr_offset_new("colorattrname", _sym_symbol, 0, nullptr, nullptr, color));
    // A second name for the field behind "colorattrname": setting either one changes both, and the
    // popup picks its palette by that value.
    add_attr(c, attr_offset_new("label", _sym_symbol, 0, nullptr, nullptr, color));
    add_attr(c, attr_offset_new("popupoffset", _sym_long, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, popupoffset)));
    add_attr(c, attr_offset_new("popupclosetime", _sym_float64, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, popupclosetime)));
    add_attr(c, attr_offset_new("preview", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, preview)));
    add_colour(c, "bgcolor", (long)offsetof(t_colorwell, bgcolor));
    add_attr(c, attr_offset_new("draggable", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, draggable)));
    add_attr(c, attr_offset_new("dragrole", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, dragrole)));
    add_attr(c, attr_offset_new("filltype", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, fill.type)));
    add_attr(c, attr_offset_new("isfillattr", _sym_char, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, isfillattr)));
    add_colour(c, "pickercolor", (long)offsetof(t_colorwell, pickercolor));
    add_colour(c, "color", (long)offsetof(t_colorwell, fill.color));
    add_colour(c, "color1", (long)offsetof(t_colorwell, fill.color1));
    add_colour(c, "color2", (long)offsetof(t_colorwell, fill.color2));
    add_attr(c, attr_offset_new("proportion", _sym_float64, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, fill.proportion)));
    add_attr(c, attr_offset_new("angle", _sym_float64, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, fill.angle)));
    add_attr(c, attr_offset_new("captiontext", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, captiontext)));
    add_attr(c, attr_offset_new("captionview", _sym_object, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, captionview)));
    add_attr(c, attr_offset_new("popup", _sym_object, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, popup)));
    add_attr(c, attr_offset_new("stylemapname", _sym_symbol, 0, nullptr, nullptr,
                                (long)offsetof(t_colorwell, stylemapname)));
    class_register(_sym_box, c);
    g_class = c;
    colorpopup_initclass();
}
