// ObjectsByCategory (ObjectsByCategory.h). Rows are painted as the
// reference list paints its own, so that both lists of classes look alike.

#include "jpatcherlib/browser/ObjectsByCategory.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/help/RefbarListModel.h"
#include "jpatcherlib/help/objectinfo.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/commonsyms.h"
#include "kiv/filetypes.h"
#include "kiv/jdrag.h"
#include "kiv/symbol.h"
#include "kiv/translation.h"

namespace {

// Feeds the list straight from the box's categories and keeps no copy of them. A section handle is
// the address of a CategoryInfo inside the box's own container, so it is good only while that
// container keeps the element in place. The open and showsAll flags live in that element too, so
// lists over the same box share them. Changes to either flag are written there first and then
// announced with "countchanged", while selection and clicks go back through obc_setselected and
// obc_tell.
CategoryInfo *category_of(void *section) { return static_cast<CategoryInfo *>(section); }

// Gives null for a null section or a row outside infos; the methods that fetch a row through it
// test for that and then do nothing or return empty results.
t_objectinfo *info_at(void *section, int row)
{
    CategoryInfo *c = category_of(section);
    return c && row >= 0 && row < (int)c->infos.size() ? c->infos[(size_t)row] : nullptr;
}

}  // namespace

int ObjectsByCategory::getNumSections() { return (int)obc->categories->get().size(); }

void *ObjectsByCategory::getSectionAtIndex(int index)
{
    auto &cats = obc->categories->get();
    return index >= 0 && index < (int)cats.size() ? &cats[(size_t)index] : nullptr;
}

bool ObjectsByCategory::isSectionOpen(void *s) { return category_of(s)->open; }

void ObjectsByCategory::sectionSetOpen(void *s, bool open)
{
    category_of(s)->open = open;
    // Sent on each call, even when the flag already had this value, so setting several sections in
    // a loop sends one message per section.
    obc_tell(obc, gensym("countchanged"), nullptr);
}

bool ObjectsByCategory::sectionShowsAll(void *s) { return category_of(s)->showsAll; }

void ObjectsByCategory::sectionSetShowsAll(void *s, bool all)
{
    category_of(s)->showsAll = all;
    obc_tell(obc, gensym("countchanged"), nullptr);
}

// An empty category has no header, yet getNumSections still counts it.
// ObjectsByCategoryComponent::count relies on this when it subtracts only the visible headers.
bool ObjectsByCategory::isSectionHeaderVisible(void *s) { return !category_of(s)->infos.empty(); }

int ObjectsByCategory::getNumRowsForSection(void *s) { return (int)category_of(s)->infos.size(); }

juce::String ObjectsByCategory::getSectionHeaderName(void *s)
{
    return juce::String::fromUTF8(category_of(s)->name->name);
}

juce::String ObjectsByCategory::headerTitle(void *s)
{
    const int n = getNumRowsForSection(s);
    const int shown = getSectionDefaultShowingItemCount(s);
    juce::String count(n);
    // Depends on showsAll and the row count, not on whether the section is open, so a closed
    // section of 25 rows can still read "10 of 25".
    if (!sectionShowsAll(s) && n > shown)
        count = juce::String(shown) + juce::String::fromUTF8(str_tr(" of ")) + juce::String(n);
    return getSectionHeaderName(s) + " (" + count + ")";
}

void ObjectsByCategory::getSectionItem(void *s, int row, juce::Image &icon, juce::String &title,
                                       juce::String &detail)
{
    // Cleared before the lookup, so a bad row or a class without a digest does not leave the
    // caller with values from an earlier row.
    icon = {};
    title = detail = {};
    t_objectinfo *r = info_at(s, row);
    if (!r)
        return;
    title = juce::String::fromUTF8(r->name->name);
    if (r->digest)
        detail = juce::String::fromUTF8(r->digest->name);
    // Rows all share this one kind, so the icon does not depend on the class; it stays empty when
    // the kind has no icon file or no surface comes back.
    static symbol *const kind = _sym_object;
    if (filekind_geticonfile(kind))
        if (auto *surface = (t_jsurface *)filekind_nametoicon(kind))
            icon = jgraphics_image_from_surface(surface);
}

void ObjectsByCategory::sectionItemClicked(void *s, int row, const juce::MouseEvent &e)
{
    // The selection goes first, so the box already has the new class when "iconaltclicked" is
    // sent.
    selectedRowsChangedInSection(s, row);
    t_objectinfo *r = info_at(s, row);
    if (r && e.mods.isAltDown())
        obc_tell(obc, gensym("iconaltclicked"), r->name);
}

void ObjectsByCategory::sectionItemDoubleClicked(void *, int, const juce::MouseEvent &)
{
    // The message carries no class name; the box was given the class earlier, through
    // selectedRowsChangedInSection.
    obc_tell(obc, _sym_action, gensym("makeone"));
}

void ObjectsByCategory::selectedRowsChangedInSection(void *s, int row)
{
    // A row that finds no class leaves the box's previous selection as it was; nothing is sent to
    // clear it.
    if (t_objectinfo *r = info_at(s, row))
        obc_setselected(obc, r->name);
}

bool ObjectsByCategory::paintSectionRowItem(void *s, int row, juce::Graphics &g, int width,
                                            int height, bool selected)
{
    // The reference list's dark rows: the look's row painter draws light text.
    RefbarListModel::paintDarkRow(*this, s, row, g, width, height, selected);
    return true;
}

bool ObjectsByCategory::paintSectionHeader(void *s, juce::Graphics &g, int width, int height,
                                           bool selected)
{
    const bool open = isSectionOpen(s);
    KivLookAndFeel::getInstance().paintSectionHeader(
        g, width, height, selected, headerTitle(s), true, open, getSectionHeaderFont(s),
        sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String(),
        getNumRowsForSection(s) > 0 && open);
    return true;
}

juce::String ObjectsByCategory::getSectionDragSourceDescription(void *s,
                                                                const juce::SparseSet<int> &rows)
{
    // A SparseSet is kept in ascending order, so rows[0] is the topmost selected row; it alone
    // becomes the drag's source.
    t_objectinfo *r = rows.isEmpty() ? nullptr : info_at(s, rows[0]);
    t_jdrag *drag = r ? jdrag_new() : nullptr;
    if (!drag)
        return {};
    jdrag_addsource(drag, &r->ob);
    return juce::String::fromUTF8(jdrag_tostring(drag));
}
