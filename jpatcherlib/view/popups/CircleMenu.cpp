// The circle menu's button and item rules. The popups themselves are built
// from the interface's "modifymenu" and "boxinletmenu" definitions; what
// every builder shares lives here so that ids mean the same in each.

#include "jpatcherlib/view/popups/CircleMenu.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/ZoomController.h"
#include "jpatcherlib/view/interface_hooks.h"

#include "kiv/atom.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcher_boxes.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

void CircleMenuComponent::paintLogoCircle(juce::Graphics &g, float s, bool hovered, bool pressed)
{
    juce::Colour fill = juce::Colours::lightgrey, mark = juce::Colours::darkgrey;
    jcolor_getjucecolor(gensym("patcher_circle_fill"), fill);
    jcolor_getjucecolor(gensym("patcher_circle_outline"), mark);
    if (hovered || pressed)
        mark = mark.darker(0.7f);
    juce::Path circle;
    circle.addCentredArc(s / 2, s / 2, s / 2, s / 2, 0.0f, 0.0f, juce::MathConstants<float>::twoPi,
                         true);
    g.setColour(fill);
    g.fillPath(circle);
    juce::Path triangle;
    triangle.addTriangle(0.35f * s, 0.25f * s, 0.75f * s, 0.5f * s, 0.35f * s, 0.75f * s);
    g.setColour(mark);
    g.fillPath(triangle);
}

bool CircleMenuComponent::isPointOverButton(const t_rect &r, double m, double cx, double cy)
{
    const double h = r.height;
    if (h < 8.0)
        return false;
    const double x = r.x + m, y = r.y + m, inner = h - 2 * m;
    return x <= cx && cx < x + 6.0 && y + 0.1 * h <= cy && cy < y + inner - 0.1 * h;
}

bool CircleMenuComponent::isPointOverButton(BoxComponent &box, juce::Point<int> p)
{
    double cx = 0, cy = 0;
    box.getZoomController().componentPositionToCanvas(box, p.x, p.y, cx, cy);
    t_rect r{};
    box.getBoundsCanvasRelative(r.x, r.y, r.width, r.height);
    return isPointOverButton(r, BoxComponent::getMargin(), cx, cy);
}

long CircleMenuComponent::addEnumeratedItems(t_jpopupmenu *popup, symbol *command, symbol *label,
                                             long menuItemId, long count, symbol **names,
                                             t_jsurface **icons)
{
    if (!popup || !names)
        return 0;
    long added = 0;
    for (long i = 0; i < count; i++) {
        if (!names[i])
            continue;
        const char *text = names[i]->name;
        if (std::strcmp(text, "-") == 0) {
            jpopupmenu_addseperator(popup);
            continue;
        }
        const bool ticked = text[0] == '!';
        if (ticked)
            text++;
        if (added == 0) {
            const std::string colourName = std::string(command ? command->name : "") + "_header";
            t_jrgba colour{};
            juce::Colour c;
            if (jcolor_getjucecolor(gensym(colourName.c_str()), c)) {
                colour = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
                jpopupmenu_setheadercolor(popup, &colour);
            }
            jpopupmenu_addheader(popup, label ? label->name : "");
        }
        jpopupmenu_additem(popup, (int)enumeratedItemId(menuItemId, i), text, nullptr,
                           ticked ? 1 : 0, 0, icons ? icons[i] : nullptr);
        added++;
    }
    return added;
}

char *CircleMenuComponent::getItemText(long itemId, t_jpopupmenu *popup)
{
    t_jpopupmenu_iteminfo info;
    for (long i = 0; popup && jpopupmenu_getitem(popup, i, &info) == 0; i++) {
        if (info.itemid != itemId || info.separator || info.header)
            continue;
        const size_t n = std::strlen(info.text);
        char *copy = (char *)sysmem_newptr((long)n + 1);
        if (copy)
            std::memcpy(copy, info.text, n + 1);
        return copy;
    }
    return nullptr;
}

// The circle menu's popups: the modify menu of a box and its inlet menu.
// Each is built from a menu of the interface definition (read through the
// view's interface hooks) and from what the patcher view answers for the
// commands' enumeration messages; while it is open the highlighted
// enumerated item is reported to the view ("enumitemtrack"), and the choice
// goes to the view as the command's message with (index, text, box, data).
// Main thread; the popups are modal.

namespace {

constexpr long kFlagNoOptionsDirty = 0x2, kFlagSubmenu = 0x8, kFlagHeader = 0x200,
               kFlagFillsPopup = 0x2000;

// One open menu: the box it is for, the view that answers, the command of
// each menu item id given while building, what is highlighted now and the
// data each command's enumeration returned.
struct MenuRecord {
    MenuRecord(object *b, object *v, t_jmenu *m) : box(b), view(v), menu(m) {}
    object *box;
    object *view;
    t_jmenu *menu;
    std::map<long, t_jcommand *> commands;
    t_jcommand *highlighted = nullptr;
    long highlightedId = 0;
    std::map<symbol *, object *> data;
};

// A row of a menu definition in the order shown: a separator, an item and
// its command, or an enumerated command, which has no item of its own until
// the menu is shown.
struct Row {
    t_jmenuitem *item;
    t_jcommand *command;
    bool separator;
};

std::vector<Row> rows_of(t_jmenu *menu)
{
    std::vector<Row> rows;
    const long n = viewif::menu_getitemcount(menu), enums = viewif::menu_getenumcount(menu);
    auto enumerated_before = [&](long row) {
        for (long i = 0; i < enums; i++) {
            long slot = -1;
            t_jcommand *c = viewif::menu_getenumcommand(menu, i, &slot);
            if (c && (row == n ? slot >= n : slot == row))
                rows.push_back({nullptr, c, false});
        }
    };
    for (long row = 0; row < n; row++) {
        enumerated_before(row);
        t_jmenuitem *item = viewif::menu_getitem(menu, row + 1);
        rows.push_back(
            {item, viewif::menuitem_getcommand(item), viewif::menuitem_getkind(item) == 3});
    }
    enumerated_before(n);
    return rows;
}

struct PopupDeleter {
    void operator()(t_jpopupmenu *p) const { jpopupmenu_destroy(p); }
};

using Popup = std::unique_ptr<t_jpopupmenu, PopupDeleter>;

Popup new_popup()
{
    Popup p(jpopupmenu_create());
    jpopupmenu_setstandardstyle(p.get(), 1, 0, 0);
    return p;
}

void track(MenuRecord &r, t_jcommand *command, const char *text, long index, long a, long b,
           void *component)
{
    symbol *name = viewif::command_getmessage(command);
    if (name && zgetfn(r.view, S("enumitemtrack")))
        object_method(r.view, S("enumitemtrack"), name, r.box, text, (void *)(intptr_t)index,
                      (void *)(intptr_t)a, (void *)(intptr_t)b, component);
}

// The highlight callback: only enumerated items are reported; the end of a
// highlight is reported with zeros.
void item_callback(void *arg, const char *text, long id, long a, long b, long, void *component)
{
    auto &r = *static_cast<MenuRecord *>(arg);
    const bool ended = !text || id == 0 || id == 0x4734a34f;
    if (!ended && (id & CircleMenuComponent::enumeratedBit)) {
        auto it = r.commands.find(CircleMenuComponent::menuItemIdOf(id));
        if (t_jcommand *command = it != r.commands.end() ? it->second : nullptr) {
            track(r, command, text, CircleMenuComponent::indexOf(id), a, b, component);
            r.highlighted = command;
            r.highlightedId = id;
        }
        return;
    }
    if (r.highlighted)
        track(r, r.highlighted, nullptr, 0, 0, 0, component);
    r.highlighted = nullptr;
    r.highlightedId = 0;
}

void end_highlight(MenuRecord &r)
{
    jpopupmenu_setitemcallback(nullptr, nullptr);
    if (r.highlighted)
        track(r, r.highlighted, nullptr, 0, 0, 0, nullptr);
    r.highlighted = nullptr;
}

// Asks the view for a command's enumerated items and adds them; the data
// the view returns is kept under the command's name.
long add_enumeration(MenuRecord &r, t_jpopupmenu *popup, t_jcommand *command, long itemId)
{
    symbol *message = viewif::command_getenummsg(command);
    long count = 0, keep = 0;
    symbol **names = nullptr;
    t_jsurface **icons = nullptr;
    object *data = nullptr;
    if (message && zgetfn(r.view, message))
        object_method(r.view, message, r.box, &count, &names, &icons, &data, &keep);
    const long added = CircleMenuComponent::addEnumeratedItems(
        popup, viewif::command_getmessage(command), viewif::command_getlabel(command), itemId,
        count, names, icons);
    if (!keep) {
        sysmem_freeptr(names);
        sysmem_freeptr(icons);
    }
    if (symbol *name = viewif::command_getmessage(command))
        r.data[name] = data;
    return added;
}

// The choice goes to the view as the command's message with (index, text,
// box, data); a command of the "kiv" receiver only marks the options dirty.
void handle_choice(MenuRecord &r, t_jpopupmenu *popup, long chosen)
{
    const long menuItemId = CircleMenuComponent::menuItemIdOf(chosen);
    auto it = r.commands.find(menuItemId);
    if (it == r.commands.end()) {
        debug_printf("no menu item found %ld %ld\n", menuItemId,
                     CircleMenuComponent::indexOf(chosen));
        return;
    }
    t_jcommand *command = it->second;
    // The text of an item in a submenu is not readable back: it goes as
    // the empty symbol.
    char *text = CircleMenuComponent::getItemText(chosen, popup);
    if (viewif::command_gettarget(command) == _sym_kiv) {
        if (!(viewif::command_getflags(command) & kFlagNoOptionsDirty))
            if (object *kiv = _sym_kiv->thing)
                object_method(kiv, _sym_optionsdirty);
    } else if (symbol *name = viewif::command_getmessage(command)) {
        atom a[4], result;
        atom_setlong(a, CircleMenuComponent::indexOf(chosen));
        atom_setsym(a + 1, S(text ? text : ""));
        atom_setobj(a + 2, r.box);
        atom_setobj(a + 3, r.data.count(name) ? r.data[name] : nullptr);
        object_method_typed(r.view, name, 4, a, &result);
    }
    sysmem_freeptr(text);
}

symbol *header_text(object *box)
{
    symbol *name = nullptr;
    if (zgetfn(box, S("getmenuclassname")))
        object_method(box, S("getmenuclassname"), &name);
    if (name)
        return name;
    object *o = jbox_get_object(box);
    return o ? object_classname(o) : _sym_nothing;
}

}  // namespace

void CircleMenuComponent::showModifyMenu(BoxComponent &bc, PatcherComponent &owner)
{
    object *box = bc.getObject();
    object *view = owner.getView();
    MenuRecord r(box, view, viewif::menu_lookup(S("modifymenu")));
    if (bc.isEditing())
        bc.endEdit();
    owner.setSelectedBoxes({box});
    if (!r.menu)
        return;
    jpopupmenu_setitemcallback(item_callback, &r);
    Popup popup = new_popup();
    t_jrgba header{};
    juce::Colour c;
    if (jcolor_getjucecolor(S("patcher_circle_fill"), c)) {
        header = {c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
        jpopupmenu_setheadercolor(popup.get(), &header);
    }
    jpopupmenu_addheader(popup.get(), header_text(box)->name);
    object_obex_storeflags(view, _sym_menu, box, 1);
    long nextId = firstModifyMenuItemId, added = 0, position = 0;
    for (const Row &row : rows_of(r.menu)) {
        const long at = position++;
        if (row.separator) {
            jpopupmenu_addseperator(popup.get());
            continue;
        }
        t_jcommand *command = row.command;
        if (!command) {
            debug_printf("item without a command index %ld\n", at);
            continue;
        }
        t_jmenuitem *item = row.item;
        const long flags = viewif::command_getflags(command);
        symbol *enummsg = viewif::command_getenummsg(command);
        const bool enumerated = enummsg && *enummsg->name;
        // An enumerated command has no item, so no id, of its own here: it
        // is numbered as a submenu is.
        long id = item ? viewif::menuitem_getid(item) : 0;
        if (id == 0 && (!item || (flags & (kFlagSubmenu | kFlagFillsPopup))))
            id = nextId++;
        r.commands[id] = command;
        symbol *label = viewif::command_getlabel(command);
        if (!enumerated) {
            object_obex_store(view, _sym_getname, nullptr);
            const long enabled = viewif::command_getenable(command, view);
            const long checked = viewif::menuitem_getcheck(item);
            object *named = nullptr;
            object_obex_lookup(view, _sym_getname, &named);
            const char *text = named ? ((symbol *)named)->name : label ? label->name : "";
            if (flags & kFlagHeader)
                jpopupmenu_addheader(popup.get(), label ? label->name : "");
            else
                jpopupmenu_additem(popup.get(), (int)commandItemId(id), text, nullptr,
                                   checked ? 1 : 0, enabled == 0 ? 1 : 0, nullptr);
            added++;
        } else if (flags & kFlagFillsPopup) {
            t_jpopupmenu *into = popup.get();
            object_method(view, enummsg, box, (void *)(intptr_t)enumeratedItemId(id, 0), &into);
            added++;
        } else if (flags & kFlagSubmenu) {
            Popup sub = new_popup();
            if (add_enumeration(r, sub.get(), command, id) > 0) {
                jpopupmenu_addsubmenu(popup.get(), label ? label->name : "", sub.get(), 0);
                added++;
            }
        } else {
            added += add_enumeration(r, popup.get(), command, id);
        }
    }
    if (added > 0) {
        int sx = 0, sy = 0;
        double x = 0, y = 0, w = 0, h = 0;
        bc.getBoundsCanvasRelative(x, y, w, h);
        owner.canvasToScreen(x, y, sx, sy);
        const long chosen = jpopupmenu_popup(popup.get(), {(double)sx, (double)(sy - 100)}, 0);
        end_highlight(r);
        if (chosen)
            handle_choice(r, popup.get(), chosen);
    }
    end_highlight(r);
}

void CircleMenuComponent::showInletMenu(BoxComponent &bc, object *view, long)
{
    MenuRecord r(bc.getObject(), view, viewif::menu_lookup(S("boxinletmenu")));
    if (!r.menu)
        return;
    Popup popup = new_popup();
    long position = 0;
    for (const Row &row : rows_of(r.menu)) {
        const long id = inletMenuItemId(position++);
        if (!row.command)
            continue;
        r.commands[id] = row.command;
        add_enumeration(r, popup.get(), row.command, id);
    }
    jpopupmenu_setitemcallback(item_callback, &r);
    // Above the box's top-left corner on the screen.
    t_rect box{};
    int sx = 0, sy = 0;
    if (jbox_get_rect_for_view(r.box, view, &box) == 0)
        bc.getPatcherComponent().canvasToScreen(box.x, box.y, sx, sy);
    const long chosen = jpopupmenu_popup_aboverect(popup.get(), {(double)sx, (double)sy, 1, 1}, 0);
    end_highlight(r);
    if (chosen)
        handle_choice(r, popup.get(), chosen);
}
