// The reference list's model (see RefbarListModel.h). Icons are those the
// file kinds keep, so painting a row never reads or leaks an image.

#include "jpatcherlib/help/RefbarListModel.h"

#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/look/KivLookAndFeel.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/commonsyms.h"
#include "kiv/filetypes.h"
#include "kiv/jdrag.h"
#include "kiv/symbol.h"

namespace {

// Answers a sectioned list's questions from the box's category array, handing out each category
// pointer as the opaque section handle that later calls cast back. Open and show-all flags are
// written straight into the categories, so that state lives there and not in this model. Painting,
// double clicks and drags find their record by section and row through the same lookup, while
// selection is passed on to the box as a row number.
RefbarCategory *category_of(void *section) { return static_cast<RefbarCategory *>(section); }

}  // namespace

juce::Image RefbarListModel::iconOfKind(symbol *kind)
{
    // A null kind or one with an empty name gives an empty image.
    if (!kind || !*kind->name)
        return {};
    // The two special kinds are swapped for the patcher's before either lookup below, so both see
    // the same name.
    if (kind == gensym("pfft_patcher") || kind == gensym("poly_patcher"))
        kind = _sym_patcher;
    if (!filekind_geticonfile(kind))
        return {};
    auto *surface = (t_jsurface *)filekind_nametoicon(kind);
    return surface ? jgraphics_image_from_surface(surface) : juce::Image();
}

int RefbarListModel::getNumSections() { return (int)refbar->categories->size(); }

void *RefbarListModel::getSectionAtIndex(int index)
{
    // An index outside the array answers null. The other section methods use their handle without
    // a check, so they need one obtained here for a valid index.
    auto &cats = *refbar->categories;
    return index >= 0 && index < (int)cats.size() ? cats[(size_t)index] : nullptr;
}

bool RefbarListModel::isSectionOpen(void *s) { return category_of(s)->open; }
void RefbarListModel::sectionSetOpen(void *s, bool open) { category_of(s)->open = open; }
bool RefbarListModel::sectionShowsAll(void *s) { return category_of(s)->showsAll; }
void RefbarListModel::sectionSetShowsAll(void *s, bool all) { category_of(s)->showsAll = all; }
// One count decides both header and rows: with visible at 0 the section has no header and no rows,
// with 5 it has a header and five rows.
bool RefbarListModel::isSectionHeaderVisible(void *s) { return category_of(s)->visible != 0; }
int RefbarListModel::getNumRowsForSection(void *s) { return (int)category_of(s)->visible; }

juce::String RefbarListModel::getSectionHeaderName(void *s)
{
    return juce::String::fromUTF8(category_of(s)->label->name);
}

juce::Font RefbarListModel::getSectionHeaderFont(void *) { return kivwidgets::systemFont(14); }

void RefbarListModel::getSectionItem(void *s, int row, juce::Image &icon, juce::String &title,
                                     juce::String &detail)
{
    // The outputs are cleared before the lookup, so a row without a record comes out blank instead
    // of keeping the caller's previous values.
    icon = {};
    title = detail = {};
    t_objectinfo *r = refbar_getnthmarked(category_of(s), row);
    if (!r)
        return;
    title = juce::String::fromUTF8(objectinfo_title(r)->name);
    if (r->digest)
        detail = juce::String::fromUTF8(r->digest->name);
    icon = iconOfKind(r->dragrole);
}

void RefbarListModel::sectionItemClicked(void *s, int row, const juce::MouseEvent &)
{
    // A click takes the same path as a change of selection, so it calls refbar_select even on a
    // row that is selected already.
    selectedRowsChangedInSection(s, row);
}

void RefbarListModel::sectionItemDoubleClicked(void *s, int row, const juce::MouseEvent &)
{
    t_objectinfo *r = refbar_getnthmarked(category_of(s), row);
    // Only a record with no class namespace, or with the box namespace, opens; a double click on
    // another kind does nothing.
    if (r && (!r->classnamespace || r->classnamespace == _sym_box))
        objectinfo_open(r);
}

void RefbarListModel::selectedRowsChangedInSection(void *s, int row)
{
    refbar_select(refbar, category_of(s), row);
}

void RefbarListModel::paintDarkRow(HierarchicalListBoxModel &model, void *s, int row,
                                   juce::Graphics &g, int width, int height, bool selected)
{
    juce::Image icon;
    juce::String title, detail;
    // The content comes from the model passed in, which lets other lists borrow this style without
    // being a RefbarListModel.
    model.getSectionItem(s, row, icon, title, detail);
    // Rows count from 0, so row 0 takes the second stripe colour and row 1 the first; selection
    // overrides both.
    const bool odd = (row & 1) != 0;
    g.setColour(selected ? kivwidgets::namedColour("inspector_selectedrow", juce::Colours::grey)
                : odd    ? kivwidgets::namedColour("inspector_background", juce::Colours::darkgrey)
                         : kivwidgets::namedColour("refbar_stripe2", juce::Colour(0xff3a3a3a)));
    KivLookAndFeel::getInstance().paintRowItem(
        g, width, height, selected, odd, model.getSectionItemFont(s, row), icon, title, detail);
}

bool RefbarListModel::paintSectionRowItem(void *s, int row, juce::Graphics &g, int width,
                                          int height, bool selected)
{
    paintDarkRow(*this, s, row, g, width, height, selected);
    return true;
}

bool RefbarListModel::paintSectionHeader(void *s, juce::Graphics &g, int width, int height,
                                         bool selected)
{
    const juce::Colour top =
        kivwidgets::namedColour("inspector_background", juce::Colours::darkgrey).brighter(0.1f);
    const juce::Colour bottom =
        kivwidgets::namedColour("refbar_stripe2", juce::Colour(0xff3a3a3a)).darker(0.1f);
    g.setGradientFill(juce::ColourGradient(top, 0, 0, bottom, 0, (float)height, false));
    g.fillRect(0, 0, width, height);
    drawDisclosureTriangle(s, g, width, height, category_of(s)->open, selected, false);
    g.setFont(getSectionHeaderFont(s));
    g.setColour(juce::Colours::white);
    // The name starts 26 pixels in, clear of the triangle at the left: a header 200 wide leaves
    // 174 for the text, cut with an ellipsis if it is longer.
    g.drawText(getSectionHeaderName(s), 26, 0, width - 26, height - 1,
               juce::Justification::centredLeft, true);
    return true;
}

juce::Colour RefbarListModel::getSectionHeaderBackgroundColour(void *, bool)
{
    return kivwidgets::namedColour("refbar_headerline", juce::Colour(0xff505050));
}

juce::String RefbarListModel::getSectionDragSourceDescription(void *s,
                                                              const juce::SparseSet<int> &rows)
{
    if (rows.isEmpty())
        return {};
    // Only the first selected row is dragged; the set is kept sorted, so rows 3 and 5 give the
    // record of row 3.
    t_objectinfo *r = refbar_getnthmarked(category_of(s), rows[0]);
    // The drag is made only once a record is found, so a stale row gives an empty description and
    // leaves no unused drag behind.
    t_jdrag *drag = r ? jdrag_new() : nullptr;
    if (!drag)
        return {};
    jdrag_addsource(drag, &r->ob);
    return juce::String::fromUTF8(jdrag_tostring(drag));
}
