// The calendar stream's tree (see CalendarStreamComponent.h).

#include "jpatcherlib/browser/CalendarStreamComponent.h"

#include "jpatcherlib/browser/calendarstream.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/filetypes.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

namespace {

// Shows a data model's categories and files as a JUCE tree and passes mouse clicks back to the
// model as messages. rebuild() asks the model for its categories and their item counts, then makes
// a header and rows that keep only a category symbol and an index. Painting looks names and kinds
// up in the model again, so rows copy no item data, but a change in the counts needs another
// rebuild(). The colours come from the box's attributes at paint time, so a repaint is enough to
// show new ones.
juce::Colour stripe(object *box, const char *name)
{
    // Opaque dark grey is the starting value; a component that the attribute read does not write
    // keeps it.
    double c[4] = {0.3, 0.3, 0.3, 1};
    object_attr_getdouble_array(box, gensym(name), 4, c);
    return juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]);
}

void fill_header(juce::Graphics &g, object *box, int width, int height)
{
    // The gradient runs straight down from y 0 to the given height, so callers painting parts of
    // one row must pass the same height for the shades to meet.
    g.setGradientFill(juce::ColourGradient(stripe(box, "stripe1").brighter(0.1f), 0, 0,
                                           stripe(box, "stripe2").darker(0.1f), 0, (float)height,
                                           false));
    g.fillRect(0, 0, width, height);
}

class RootItem : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
};

class CalendarItem : public juce::TreeViewItem
{
public:
    CalendarItem(CalendarStreamComponent &c, symbol *cat, int i) : owner(c), category(cat), index(i)
    {}

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override { return juce::roundToInt(calendarstream_rowheight()); }
    bool customComponentUsesTreeViewMouseHandler() const override { return true; }

    void paintItem(juce::Graphics &g, int width, int height) override
    {
        // The model may no longer have an item at this index. The row then stays blank until the
        // next rebuild.
        const CalendarStreamItem *item = calendarstream_item(owner.model, category, index);
        if (!item || item->name.empty())
            return;
        // The index starts at 0 under each header, so the first row of a category has stripe1, the
        // second stripe2. Selection overrides both.
        g.fillAll(isSelected()
                      ? kivwidgets::namedColour("inspector_selectedrow", juce::Colour(0xff3b5b8a))
                      : stripe(owner.box, index % 2 ? "stripe2" : "stripe1"));
        // An item with no kind, or a kind with an empty name, takes the icon of the general file
        // kind.
        symbol *kind = item->kind && *item->kind->name ? item->kind : _sym_file;
        if (auto *surface = (t_jsurface *)filekind_nametoicon(kind))
            g.drawImageAt(jgraphics_image_from_surface(surface), 12, 4);
        g.setColour(juce::Colour(233, 233, 233));
        g.setFont(kivwidgets::systemFont(13.0f));
        g.drawText(juce::String::fromUTF8(item->name.c_str()), 32, 0, width - 32, height,
                   juce::Justification::centredLeft, true);
    }

    void itemClicked(const juce::MouseEvent &) override
    {
        // The index travels in a pointer-sized argument, so the receiver must read it as an
        // integer, not as an address.
        object_method(owner.model, gensym("categoryitemclicked"), category,
                      (void *)(intptr_t)index);
    }

    void itemDoubleClicked(const juce::MouseEvent &) override
    {
        object_method(owner.model, gensym("categoryitemdoubleclicked"), category,
                      (void *)(intptr_t)index);
    }

private:
    CalendarStreamComponent &owner;
    symbol *category;
    int index;
};

class CalendarStreamHeaderItem : public juce::TreeViewItem
{
public:
    CalendarStreamHeaderItem(CalendarStreamComponent &c, symbol *cat) : owner(c), category(cat) {}

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 24; }
    bool canBeSelected() const override { return false; }

    void paintItem(juce::Graphics &g, int width, int height) override
    {
        fill_header(g, owner.box, width, height);
        // Stays null if the model supplies no name; the row then shows just its background.
        const char *text = nullptr;
        object_method(owner.model, gensym("getcategoryheadername"), category, &text);
        if (!text)
            return;
        g.setColour(juce::Colours::white);
        g.setFont(kivwidgets::systemFont(15.0f, juce::Font::bold));
        // Clear of the open-close triangle drawn at the row's left.
        g.drawText(juce::String::fromUTF8(text), 18, 0, width - 18, height - 1,
                   juce::Justification::centredLeft, true);
    }

    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                              bool) override
    {
        // Uses the full row height, not the area's, so the gradient matches the one paintItem
        // drew. With a height of 24 the open triangle points down from y 8 to 16, and the closed
        // one points right from y 7.5 to 16.5.
        const float h = (float)getItemHeight();
        fill_header(g, owner.box, (int)area.getRight(), (int)h);
        juce::Path p;
        if (isOpen())
            p.addTriangle(9, h / 2 - 4, 13.5f, h / 2 + 4, 18, h / 2 - 4);
        else
            p.addTriangle(10, h / 2 - 4.5f, 17, h / 2, 10, h / 2 + 4.5f);
        g.setColour(juce::Colours::white);
        g.fillPath(p);
    }

private:
    CalendarStreamComponent &owner;
    symbol *category;
};

}  // namespace

CalendarStreamComponent::CalendarStreamComponent(object *b, object *m)
    : box(b), model(m), root(new RootItem)
{
    tree.setRootItemVisible(false);
    tree.setIndentSize(0);
    tree.setOpenCloseButtonsVisible(true);
    // New items start open, so headers made by a rebuild show their rows even if the user had
    // closed the old ones.
    tree.setDefaultOpenness(true);
    tree.setMultiSelectEnabled(false);
    tree.setRootItem(root.get());
    addAndMakeVisible(tree);
    rebuild();
}

// The tree does not own its root item. Since root is declared after tree it is destroyed first,
// and the tree would be left pointing at a deleted item without this.
CalendarStreamComponent::~CalendarStreamComponent() { tree.setRootItem(nullptr); }

void CalendarStreamComponent::rebuild()
{
    // Deletes the old headers and their rows, so pointers to them are invalid from here on.
    root->clearSubItems();
    const long count = (long)(intptr_t)object_method(model, gensym("getnumcategories"));
    for (long c = 0; c < count; ++c) {
        auto *category = (symbol *)object_method(model, gensym("getcategoryreference"), (void *)c);
        const long items =
            (long)(intptr_t)object_method(model, gensym("getnumitemsforcategory"), category);
        // Empty categories get no header, so header numbers can differ from the model's category
        // numbers: with item counts 3, 0 and 2, header 1 stands for category 2.
        if (items <= 0)
            continue;
        auto *header = new CalendarStreamHeaderItem(*this, category);
        header->setDrawsInLeftMargin(false);
        root->addSubItem(header);
        for (long i = 0; i < items; ++i)
            header->addSubItem(new CalendarItem(*this, category, (int)i));
    }
    root->treeHasChanged();
}

void CalendarStreamComponent::relayout()
{
    // The tree asks the items for their heights again. The items themselves stay, and with them
    // their open state and selection.
    root->treeHasChanged();
    repaint();
}

int CalendarStreamComponent::getNumHeaders() const { return root->getNumSubItems(); }

int CalendarStreamComponent::getNumRowsUnder(int header) const
{
    // JUCE returns null for an index out of range, which counts as no rows.
    juce::TreeViewItem *h = root->getSubItem(header);
    return h ? h->getNumSubItems() : 0;
}

void CalendarStreamComponent::resized() { tree.setBounds(getLocalBounds()); }
