// For the tests: the reference list's rows, clicks and drags, the tab menu,
// the operator help popup's texts and the documentation window's texts
// (the probes are declared in tests/probes/probes.h).

#include "jpatcherlib/help/RefbarListModel.h"
#include "jpatcherlib/help/refbar.h"
#include "jpatcherlib/help/tabmenu.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/symbol.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/textfield.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>
#include <string>
#include <vector>

namespace {

// Drives the help parts without a user: a fresh list model is laid over a reference list's box for
// each question, a tab menu is filled and chosen from unseen or shown and pictured from a timer,
// and the help texts are read back. Text goes out through one helper that copies what fits and
// returns the full length, so a result not below the buffer's size means the text was cut. A null
// buffer only measures. -1 stands for something that was not found.
long answer(const std::string &s, char *out, long size)
{
    if (out && size > 0)
        snprintf(out, (size_t)size, "%s", s.c_str());
    return (long)s.size();
}

t_refbar *refbar_of(object *o) { return o ? (t_refbar *)jbox_get_object(o) : nullptr; }

}  // namespace

// Writes one line per section, "# label (3)" followed by its three rows as
// "title|detail|dragrole", or "- label" alone when the header is hidden, in which case its rows
// are not listed.
KIV_EXPORT long refbar_rowsprobe(object *box, char *report, long size)
{
    t_refbar *x = refbar_of(box);
    if (!x)
        return -1;
    RefbarListModel model(x);
    std::string s;
    for (int i = 0; i < model.getNumSections(); i++) {
        void *section = model.getSectionAtIndex(i);
        const std::string label = model.getSectionHeaderName(section).toStdString();
        if (!model.isSectionHeaderVisible(section)) {
            s += "- " + label + "\n";
            continue;
        }
        const int rows = model.getNumRowsForSection(section);
        s += "# " + label + " (" + std::to_string(rows) + ")\n";
        for (int r = 0; r < rows; r++) {
            juce::Image icon;
            juce::String title, detail;
            model.getSectionItem(section, r, icon, title, detail);
            // The model's section handles are RefbarCategory pointers, which is what lets the
            // record behind a row be looked up here. A row with no record or no drag role ends in
            // an empty third field.
            t_objectinfo *record = refbar_getnthmarked((RefbarCategory *)section, r);
            s += "  " + title.toStdString() + "|" + detail.toStdString() + "|" +
                 (record && record->dragrole ? record->dragrole->name : "") + "\n";
        }
    }
    return answer(s, report, size);
}

KIV_EXPORT long refbar_clickprobe(object *box, long section, long row)
{
    t_refbar *x = refbar_of(box);
    if (!x)
        return -1;
    RefbarListModel model(x);
    void *s = model.getSectionAtIndex((int)section);
    // The handler's outcome is not looked at, so the row is checked beforehand; otherwise a row
    // past the end would answer 0 like a real one.
    if (!s || !refbar_getnthmarked((RefbarCategory *)s, (int)row))
        return -1;
    // A click selects the row as moving the selection onto it does.
    model.selectedRowsChangedInSection(s, (int)row);
    return 0;
}

KIV_EXPORT long refbar_dragprobe(object *box, long section, long row, char *text, long size)
{
    t_refbar *x = refbar_of(box);
    if (!x)
        return -1;
    RefbarListModel model(x);
    juce::SparseSet<int> rows;
    // The range is half open: row 2 adds 2 up to but not including 3. A negative row leaves the
    // set empty, which asks for the drag text of no rows.
    if (row >= 0)
        rows.addRange({(int)row, (int)row + 1});
    return answer(model.getSectionDragSourceDescription(model.getSectionAtIndex((int)section), rows)
                      .toStdString(),
                  text, size);
}

KIV_EXPORT long tabmenu_popupprobe(object *view, const char *choose, char *shown, long size)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    std::vector<TabmenuEntry> entries;
    std::vector<t_linklist *> lists;
    tabmenu_build(view, menu, entries, lists);
    std::string s;
    long chosen = 0;
    t_jpopupmenu_iteminfo info;
    for (long i = 0; jpopupmenu_getitem(menu, i, &info) == 0; i++) {
        s += info.separator ? std::string("-") : (info.header ? "#" : "") + std::string(info.text);
        s += "\n";
        // The first item with the text wins: if ids 3 and 7 share it, 3 is kept. Separators and
        // headers cannot be chosen.
        if (!info.separator && !info.header && choose && !strcmp(info.text, choose) && !chosen)
            chosen = info.itemid;
    }
    // Runs even when nothing matched, with id 0. The entries and lists from the build are kept
    // until the choice is done, and the lists are then freed here.
    tabmenu_choose(view, entries, chosen);
    jpopupmenu_destroy(menu);
    tabmenu_freelists(lists);
    return answer(s, shown, size);
}

namespace {

// The toolkit's menu window on the desktop, topmost first.
juce::Component *shown_menu()
{
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        // The toolkit's menu window class is private to it, so it is known by its run-time type
        // name. That name may be mangled, hence the search for a part of it.
        if (c && c->isVisible() &&
            std::string(typeid(*c).name()).find("MenuWindow") != std::string::npos)
            return c;
    }
    return nullptr;
}

bool write_with_menu(juce::Component *window, juce::Component *menu, const char *file)
{
    const juce::Rectangle<int> area = window->getScreenBounds().getUnion(menu->getScreenBounds());
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        for (juce::Component *c : {window, menu}) {
            // Places each component relative to the joint area's corner. With the window at 100,
            // 100 and the menu at 90, 300, the area starts at 90, 100, so they are drawn at 10, 0
            // and 0, 200. The menu comes second and so lies on top.
            const juce::Point<int> at = c->getScreenPosition() - area.getPosition();
            g.drawImageAt(c->createComponentSnapshot(c->getLocalBounds(), true, 1.0f), at.x, at.y);
        }
    }
    return probes::write_png(image, file) == 0;
}

}  // namespace

namespace {

// Looks for the shown menu every 50 ms while the menu's modal loop runs (a
// loaded machine may take a while to show it), pictures it with the window
// and dismisses it; gives up after 20 s.
class MenuShot : public juce::Timer
{
public:
    MenuShot(juce::Component *w, std::string f) : window(w), file(std::move(f)) {}
    void timerCallback() override
    {
        juce::Component *menu = shown_menu();
        // Only ticks without a menu are counted: 399 of them return early and the 400th falls
        // through to the dismissal with nothing written.
        if (!menu && ++ticks < 400)
            return;
        if (menu && window && write_with_menu(window.getComponent(), menu, file.c_str()))
            written = 0;
        stopTimer();
        // Ends the modal loop, which lets the call that opened the menu return. The timer is
        // stopped first, so at most one picture is taken.
        juce::PopupMenu::dismissAllActiveMenus();
    }
    // Stays -1 unless a picture was written, which makes it 0; read once the menu's loop is over.
    long written = -1;

private:
    // Turns null if the window is deleted while the menu's loop runs, and then no picture is
    // tried.
    juce::Component::SafePointer<juce::Component> window;
    std::string file;
    int ticks = 0;
};

}  // namespace

KIV_EXPORT long tabmenu_shownprobe(object *view, long x, long y, const char *file)
{
    juce::Component *c = nullptr;
    object_method(view, gensym("getcomponent"), &c);
    // The menu is modal: the shot runs inside its loop, once it has shown.
    MenuShot shot(c ? c->getTopLevelComponent() : nullptr, file ? file : "");
    // Has to start before the popup call, which holds control until the menu closes. The stop
    // afterwards covers a menu that went away before a tick saw it.
    shot.startTimer(50);
    tabmenu_popup(view, x, y);
    shot.stopTimer();
    return shot.written;
}

KIV_EXPORT const char *helpover_filenameprobe(const char *name)
{
    return map_objectname_to_filename(name);
}

KIV_EXPORT double helpover_heightprobe(long lines, double lineheight)
{
    return helpover_height(lines, lineheight);
}

KIV_EXPORT long helpover_textprobe(const char *name, const char *description, char *text, long size)
{
    return answer(helpover_markuptext(name, description), text, size);
}

// Goes from window to view to patcher by attributes, then walks the boxes in order and answers
// from the first comment for "title", or from the first markup box for any other name. A box found
// without text gives length 0, not -1.
KIV_EXPORT long refbarwindow_textprobe(object *window, const char *which, char *text, long size)
{
    object *view = window ? (object *)object_attr_getobj(window, gensym("view")) : nullptr;
    object *patcher = view ? (object *)object_attr_getobj(view, gensym("patcher")) : nullptr;
    if (!patcher)
        return -1;
    const bool title = !strcmp(which, "title");
    for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        symbol *cls = object_classname(jbox_get_object(b));
        if (title && cls == gensym("comment")) {
            auto *field = (t_textfield *)jbox_get_textfield(b);
            const char *t = field ? textfield_getptr(field) : nullptr;
            return answer(t ? t : "", text, size);
        }
        if (!title && cls == gensym("markup")) {
            long count = 0;
            atom *atoms = nullptr;
            // Count and pointer start empty so that the call supplies the atoms, which are freed
            // below once the text has been copied into the string.
            object_attr_getvalueof(jbox_get_object(b), gensym("text"), &count, &atoms);
            std::string t;
            if (count > 0 && atoms[0].type == ATOM_OBJ)
                t = string_getptr((t_string *)atom_getobj(atoms));
            sysmem_freeptr(atoms);
            return answer(t, text, size);
        }
    }
    return -1;
}
