// QueryList (QueryList.h). Rows and headers are painted as the objects by
// category list paints its own, so the two lists look alike.

#include "jpatcherlib/explorer/QueryList.h"

#include "jpatcherlib/help/RefbarListModel.h"
#include "jpatcherlib/look/KivLookAndFeel.h"

#include "kiv/jdrag.h"
#include "kiv/symbol.h"

namespace {

// Answers a list box's questions about the shared query sections and hands selections and double
// clicks on to the querylist box. Each section travels through the list as an untyped pointer,
// which is turned back into a QueryListSection here, so only pointers from getSectionAtIndex may
// come in. Rows are numbered among the marked rows, and the open and show-all states live in the
// section itself, not in this model.
QueryListSection *section_of(void *s) { return static_cast<QueryListSection *>(s); }

}  // namespace

int QueryList::getNumSections() { return (int)querylist_sections().size(); }

void *QueryList::getSectionAtIndex(int index)
{
    const auto &all = querylist_sections();
    // An index outside the list gives null; a caller must test for it before asking about the
    // section.
    return index >= 0 && index < (int)all.size() ? all[(size_t)index] : nullptr;
}

bool QueryList::isSectionOpen(void *s) { return section_of(s)->open; }
void QueryList::sectionSetOpen(void *s, bool open) { section_of(s)->open = open; }
bool QueryList::sectionShowsAll(void *s) { return section_of(s)->showsAll; }
void QueryList::sectionSetShowsAll(void *s, bool all) { section_of(s)->showsAll = all; }
bool QueryList::isSectionHeaderVisible(void *s) { return section_of(s)->visible != 0; }
int QueryList::getNumRowsForSection(void *s) { return (int)section_of(s)->visible; }

juce::String QueryList::getSectionHeaderName(void *s)
{
    return juce::String::fromUTF8(section_of(s)->label->name);
}

juce::String QueryList::headerTitle(void *s)
{
    return getSectionHeaderName(s) + " (" + juce::String(getNumRowsForSection(s)) + ")";
}

void QueryList::getSectionItem(void *s, int row, juce::Image &icon, juce::String &title,
                               juce::String &detail)
{
    // Cleared first, so that a row number with no marked row behind it leaves blanks instead of
    // the previous row's icon and texts.
    icon = {};
    title = detail = {};
    t_objectinfo *r = refbar_getnthmarked(section_of(s), row);
    if (!r)
        return;
    title = juce::String::fromUTF8(r->name->name);
    if (r->digest)
        detail = juce::String::fromUTF8(r->digest->name);
    icon = RefbarListModel::iconOfKind(r->dragrole);
}

void QueryList::sectionItemClicked(void *s, int row, const juce::MouseEvent &)
{
    // A click takes the same path as a change of the selected rows, so the box hears of both
    // alike.
    selectedRowsChangedInSection(s, row);
}

void QueryList::sectionItemDoubleClicked(void *s, int row, const juce::MouseEvent &)
{
    querylist_fakedrag(querylist, section_of(s), row);
}

void QueryList::selectedRowsChangedInSection(void *s, int row)
{
    querylist_select(querylist, section_of(s), row);
}

bool QueryList::paintSectionRowItem(void *s, int row, juce::Graphics &g, int width, int height,
                                    bool selected)
{
    RefbarListModel::paintDarkRow(*this, s, row, g, width, height, selected);
    return true;
}

bool QueryList::paintSectionHeader(void *s, juce::Graphics &g, int width, int height, bool selected)
{
    KivLookAndFeel::getInstance().paintSectionHeader(
        g, width, height, selected, headerTitle(s), true, isSectionOpen(s), getSectionHeaderFont(s),
        sectionShowsMoreOrLess(s) ? getSectionHeaderShowMoreText(s) : juce::String(), true);
    return true;
}

juce::String QueryList::getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows)
{
    // Only the first row of the selection is described. An empty selection, a row that is no
    // longer marked or a failed jdrag_new ends in an empty string.
    t_objectinfo *r = rows.isEmpty() ? nullptr : refbar_getnthmarked(section_of(s), rows[0]);
    t_jdrag *drag = r ? jdrag_new() : nullptr;
    if (!drag)
        return {};
    jdrag_addsource(drag, &r->ob);
    return juce::String::fromUTF8(jdrag_tostring(drag));
}
