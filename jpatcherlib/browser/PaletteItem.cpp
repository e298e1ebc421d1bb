// PaletteItem (PaletteItem.h): the grid of one category's icons.

#include "jpatcherlib/browser/PaletteItem.h"

#include "jpatcherlib/browser/ContainedComponent.h"
#include "jpatcherlib/browser/iconpalette.h"
#include "jpatcherlib/graphics/jgraphics_bridge.h"

#include "kiv/commonsyms.h"
#include "kiv/jdrag.h"
#include "kiv/objdata.h"
#include "kiv/symbol.h"

namespace {

// Paints one category's icons in a grid and turns clicks and arrow keys into a selection the box
// is told about. Painting, hit testing and key moves all take their columns from getGrid(), which
// prefers the width last painted, so a click lands on the icon drawn there. Clicks and keys change
// the selection through select(), which repaints, has the other items drop theirs and then informs
// the box.
juce::Font captionFont(double height)
{
    return juce::Font("Arial", (float)juce::jmax(1.0, height), juce::Font::bold);
}

// Without stretch the smaller scale wins: a 20 by 20 picture in a 40 by 20 area is drawn at scale
// 1 and moved 10 to the right. A picture without a size is skipped, which also keeps the divisions
// below from dividing by zero.
void drawSvg(juce::Graphics &g, t_jsvg *svg, juce::Rectangle<float> area, bool stretch)
{
    double w = 0, h = 0;
    jsvg_get_size(svg, &w, &h);
    if (w <= 0 || h <= 0 || area.isEmpty())
        return;
    float sx = area.getWidth() / (float)w, sy = area.getHeight() / (float)h;
    float x = area.getX();
    if (!stretch) {
        // Centred across, against the top, never out of proportion.
        sx = sy = juce::jmin(sx, sy);
        x += (area.getWidth() - (float)w * sx) / 2;
    }
    const auto fit = juce::AffineTransform::scale(sx, sy).translated(x, area.getY());
    if (t_jgraphics *jg = jgraphics_create_internal(g, fit, w, h)) {
        jsvg_render(svg, jg);
        jgraphics_destroy(jg);
    }
}

juce::Rectangle<float> toRect(const icongeometry::Box &b)
{
    return {(float)b.x, (float)b.y, (float)b.width, (float)b.height};
}

}  // namespace

PaletteItem::PaletteItem(t_iconpalette *b, Category c) : box(b), category(std::move(c)) {}

icongeometry::Grid PaletteItem::getGrid() const
{
    // The empty grid has no columns, which makes drawIcon return, iconAt miss and moveSelection
    // report the key as unused.
    if (!getOwnerView())
        return {};
    // Until the first paint the whole tree view's width serves as an estimate; paintItem replaces
    // it with the item's real width.
    const int width = paintedWidth > 0 ? paintedWidth : getOwnerView()->getWidth();
    return icongeometry::grid(width, (int)box->xsize, getNumIcons());
}

// The 8 pixels are spare room under the last row: 3 rows of 64 give 200.
int PaletteItem::getItemHeight() const { return getGrid().rows * (int)box->ysize + 8; }

// The index is not checked here. hit() asks only after its own range test, and paintItem passes
// drawIcon only indices of existing icons.
double PaletteItem::captionWidth(int index) const
{
    const auto f = captionFont(icongeometry::params().fontSize * (double)box->ysize);
    return f.getStringWidthFloat(category.icons[(size_t)index].caption);
}

int PaletteItem::iconAt(juce::Point<int> p) const
{
    return icongeometry::hit(p.x, p.y, getGrid(), (int)box->xsize, (int)box->ysize, getNumIcons(),
                             [this](int i) { return captionWidth(i); });
}

void PaletteItem::drawIcon(juce::Graphics &g, int index, bool isSelected) const
{
    const auto grid = getGrid();
    if (grid.columns <= 0)
        return;
    const int W = (int)box->xsize, H = (int)box->ysize;
    const PaletteIcon &icon = category.icons[(size_t)index];
    const double left = (index % grid.columns) * W, top = (index / grid.columns) * H;
    // Only the selected icon's caption may run past its cell: in a cell 80 wide, a caption of 100
    // is cut to 76 unless selected. That is why paintItem draws the selected icon last, over its
    // neighbours. iconAt uses the clamped width throughout, so the overhang does not count as a
    // hit on this icon.
    const auto c = icongeometry::cell(left, top, W, H, captionWidth(index), !isSelected);
    const auto &p = icongeometry::params();
    juce::Colour text(60, 60, 60);
    if (isSelected) {
        const float pi = (float)(p.iconBorder * W), pt = (float)(p.textBorder * W);
        const auto iconArea = toRect(c.icon).expanded(pi);
        const auto textArea = toRect(c.caption).expanded(pt);
        // The gradient runs from the top of the icon's area to the bottom of the caption's, so the
        // two shapes share one continuous shading.
        g.setGradientFill(juce::ColourGradient(juce::Colour(179, 189, 220), 0, iconArea.getY(),
                                               juce::Colour(70, 70, 88), 0, textArea.getBottom(),
                                               false));
        g.fillRoundedRectangle(iconArea, 2 * pi);
        g.fillRoundedRectangle(textArea, 2 * pt);
        text = juce::Colour(169, 236, 0);
    }
    if (icon.picture)
        drawSvg(g, icon.picture, toRect(c.icon), false);
    g.setColour(text);
    g.setFont(captionFont(c.fontHeight));
    g.drawText(icon.caption, toRect(c.caption), juce::Justification::centred, false);
    // The badge is looked up by the caption, not by the action.
    if (symbol *badge = objdata_classcategorybadge(gensym(icon.caption.toRawUTF8()))) {
        t_jsvg *svg = nullptr;
        jsvg_load_cached(badge, &svg);
        if (svg) {
            // The badge's circle ends at the icon's right edge: for an icon 60 wide it starts 39
            // in and is 21 across.
            const float s = (float)c.icon.width, d = 0.35f * s;
            const float x0 = (float)c.icon.x, y0 = (float)c.icon.y;
            g.setColour(juce::Colours::black.withAlpha(0.3f));
            g.fillEllipse(x0 + 0.65f * s - 2, y0 + 2, d, d);
            g.setColour(juce::Colours::white);
            g.drawEllipse(x0 + 0.65f * s, y0, d, d, 3);
            drawSvg(
                g, svg,
                {x0 + 0.65f * s + 0.5f, y0 + 0.5f, juce::jmax(0.f, d - 1), juce::jmax(0.f, d - 1)},
                true);
        }
    }
}

void PaletteItem::paintItem(juce::Graphics &g, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // The item's height depends on its width, so a new width can make the height the tree holds
    // out of date. The tree is told later, not in the middle of its own painting, and only when
    // the width differs, so repaints do not trigger one another endlessly. The callback holds a
    // SafePointer to the tree and nothing of this item, since either may be gone by the time it
    // runs.
    if (width != paintedWidth) {
        paintedWidth = width;
        // The rows follow the width: the tree asks for the height again.
        juce::MessageManager::callAsync(
            [tree = juce::Component::SafePointer<juce::TreeView>(getOwnerView())] {
                if (tree && tree->getRootItem())
                    tree->getRootItem()->treeHasChanged();
            });
    }
    g.fillAll(juce::Colour(232, 232, 232));
    for (int i = 0; i < getNumIcons(); i++)
        if (i != selected)
            drawIcon(g, i, false);
    if (selected >= 0 && selected < getNumIcons())
        drawIcon(g, selected, true);
}

void PaletteItem::clearSelection()
{
    if (selected < 0)
        return;
    selected = -1;
    repaintItem();
}

void PaletteItem::select(int index)
{
    selected = index;
    repaintItem();
    // The other items are cleared before the box is told, so its new selection does not overlap
    // with an old one. An index of -1 reaches the box as a null symbol.
    if (box->component)
        box->component->clearOtherSelections(this);
    const bool any = index >= 0 && index < getNumIcons();
    iconpalette_setselected(box, any ? gensym(category.icons[(size_t)index].action.toRawUTF8())
                                     : nullptr);
}

void PaletteItem::itemClicked(const juce::MouseEvent &e)
{
    const int hit = iconAt(e.getPosition());
    if (hit >= 0) {
        // Pressing the icon already selected does not tell the box again, but the alt message
        // below goes out either way.
        if (hit != selected)
            select(hit);
        if (e.mods.isAltDown())
            iconpalette_tell(box, gensym("iconaltclicked"),
                             gensym(category.icons[(size_t)hit].action.toRawUTF8()));
    } else if (selected >= 0) {
        select(-1);
    }
}

void PaletteItem::itemDoubleClicked(const juce::MouseEvent &e)
{
    const int hit = iconAt(e.getPosition());
    // The first click of the pair has normally selected the icon through itemClicked.
    if (hit >= 0 && hit == selected)
        iconpalette_tell(box, _sym_action, gensym("makeone"));
}

juce::var PaletteItem::getDragSourceDescription()
{
    // JUCE's TreeView starts no drag for a void description, so an item without a selection cannot
    // be dragged.
    if (selected < 0)
        return {};
    t_jdrag *drag = jdrag_new();
    if (!drag)
        return {};
    jdrag_addsource(drag, &box->box.b_ob);
    const char *text = jdrag_tostring(drag);
    return juce::String::fromUTF8(text ? text : "");
}

bool PaletteItem::moveSelection(icongeometry::Key key)
{
    const auto m = icongeometry::move(key, selected, getGrid(), getNumIcons());
    // A used key selects even when the index stays the same, as with left at the start of a row,
    // so the box is told again.
    if (m.used)
        select(m.index);
    return m.used;
}
