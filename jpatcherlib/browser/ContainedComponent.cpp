// ContainedComponent (ContainedComponent.h): one view's icon palette tree.

#include "jpatcherlib/browser/ContainedComponent.h"

#include "jpatcherlib/browser/PaletteItem.h"
#include "jpatcherlib/browser/iconpalette.h"
#include "jpatcherlib/help/objectinfo.h"

#include "kiv/jgraphics.h"
#include "kiv/symbol.h"

namespace {

// Keeps a tree in which a category header holds a single grid of icons, so a header's grid is its
// child 0. regenerate() copies the box's categories into new items and restores their saved open
// state. Most later requests walk the headers through forEachHeader and find categories by title.
// Arrow keys arrive here first and are shared between the selected grid and the tree.
PaletteItem *paletteOf(juce::TreeViewItem *header)
{
    return header && header->getNumSubItems() > 0
               ? dynamic_cast<PaletteItem *>(header->getSubItem(0))
               : nullptr;
}

}  // namespace

ContainedComponent::ContainedComponent(t_iconpalette *b) : box(b)
{
    root = std::make_unique<ContainerItem>(box, "root", true);
    tree.setIndentSize(24);
    tree.setOpenCloseButtonsVisible(true);
    tree.setDefaultOpenness(true);
    tree.setRootItemVisible(false);
    tree.setMultiSelectEnabled(false);
    // The tree gives up keyboard focus and this component takes it, so keyPressed sees the arrows
    // before the tree does.
    tree.setWantsKeyboardFocus(false);
    tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    tree.setRootItem(root.get());
    root->setOpen(true);
    addAndMakeVisible(tree);
    setWantsKeyboardFocus(true);
    regenerate();
}

// root is declared after tree and so is destroyed first; the tree must let go of it before that.
ContainedComponent::~ContainedComponent() { tree.setRootItem(nullptr); }

template <typename Fn> void ContainedComponent::forEachHeader(Fn fn) const
{
    for (int i = 0; i < root->getNumSubItems(); i++)
        if (auto *h = dynamic_cast<ContainerItem *>(root->getSubItem(i)))
            fn(*h);
}

void ContainedComponent::regenerate()
{
    // Deletes the headers and grids, and the icon selection with them.
    root->clearSubItems();
    for (const CategoryInfo &info : box->categories->get()) {
        Category category;
        category.name = juce::String::fromUTF8(info.name->name);
        for (size_t i = 0; i < info.infos.size(); i++) {
            // infos and looks run in parallel, so one index serves both.
            const PaletteLook &look = info.looks[i];
            PaletteIcon icon;
            icon.caption = juce::String::fromUTF8(look.caption ? look.caption->name : "");
            icon.action = juce::String::fromUTF8(look.action ? look.action->name : "");
            if (info.infos[i]->digest)
                icon.digest = juce::String::fromUTF8(info.infos[i]->digest->name);
            // An icon without a picture of its own shows the generic object picture.
            jsvg_load_cached(look.pic ? look.pic : gensym("newobj.svg"), &icon.picture);
            category.icons.push_back(std::move(icon));
        }
        // The header copies the name here, before the category is moved into the grid item; after
        // the move the name could not be relied on.
        auto *header = new ContainerItem(box, category.name, false);
        root->addSubItem(header);
        header->addSubItem(new PaletteItem(box, std::move(category)));
    }
    forEachHeader([](ContainerItem &h) {
        // A negative state means nothing was saved, and the header keeps the tree's default, open.
        // Zero closes it and other values open it.
        const long state = iconpalette_disclosure(gensym(h.getTitle().toRawUTF8()));
        if (state >= 0)
            h.setOpen(state != 0);
    });
    root->treeHasChanged();
    tree.getViewport()->setViewPosition(0, 0);
    // The constructor's own regenerate() reaches this, so isJustBuilt() is true only during the
    // first build.
    justBuilt = false;
}

void ContainedComponent::refresh()
{
    root->treeHasChanged();
    tree.repaint();
}

void ContainedComponent::saveDisclosure()
{
    forEachHeader([](ContainerItem &h) {
        // Uses the untranslated title as the key, the same one regenerate() looks up.
        iconpalette_savedisclosure(gensym(h.getTitle().toRawUTF8()), h.isOpen());
    });
}

void ContainedComponent::discloseCategory(symbol *name)
{
    // A null name is treated like the empty one.
    const juce::String wanted = juce::String::fromUTF8(name ? name->name : "");
    ContainerItem *shown = nullptr;
    forEachHeader([&](ContainerItem &h) {
        const bool open = wanted.isEmpty() || h.getTitle() == wanted;
        h.setOpen(open);
        if (open && !wanted.isEmpty())
            shown = &h;
    });
    // Scrolling waits until the loop is done, because opening and closing headers moves the rows.
    if (shown)
        tree.scrollToKeepItemVisible(shown);
}

void ContainedComponent::scrollToCategory(symbol *name)
{
    const juce::String wanted = juce::String::fromUTF8(name ? name->name : "");
    forEachHeader([&](ContainerItem &h) {
        // The position is taken in the tree's content, not relative to what is visible, which is
        // what setViewPosition expects. An unknown name leaves the view where it is.
        if (h.getTitle() == wanted)
            tree.getViewport()->setViewPosition(0, h.getItemPosition(false).getY());
    });
}

long ContainedComponent::count() const
{
    long n = 0;
    forEachHeader([&n](ContainerItem &h) {
        if (h.isOpen())
            if (PaletteItem *p = paletteOf(&h))
                n += p->getNumIcons();
    });
    return n;
}

void ContainedComponent::clearOtherSelections(PaletteItem *keep)
{
    forEachHeader([keep](ContainerItem &h) {
        // A null keep matches no grid, so every grid is cleared; the headers use this when they
        // become selected.
        if (PaletteItem *p = paletteOf(&h); p && p != keep)
            p->clearSelection();
    });
}

void ContainedComponent::resized()
{
    tree.setBounds(getLocalBounds());
    // The grids' heights depend on the width, so the tree has to ask for them again.
    root->treeHasChanged();
}

bool ContainedComponent::keyPressed(const juce::KeyPress &key)
{
    using icongeometry::Key;
    // Keys other than the four arrows are reported as unused, so JUCE can offer them to the parent
    // component.
    Key k;
    if (key.getKeyCode() == juce::KeyPress::upKey)
        k = Key::up;
    else if (key.getKeyCode() == juce::KeyPress::downKey)
        k = Key::down;
    else if (key.getKeyCode() == juce::KeyPress::leftKey)
        k = Key::left;
    else if (key.getKeyCode() == juce::KeyPress::rightKey)
        k = Key::right;
    else
        return false;
    if (auto *palette = dynamic_cast<PaletteItem *>(tree.getSelectedItem(0))) {
        // The grid has first call on the key. When it cannot use it, the tree gets it and can move
        // on to a neighbouring row.
        if (palette->moveSelection(k))
            return true;
        return tree.keyPressed(key);
    }
    const bool used = tree.keyPressed(key);
    // The tree may just have moved from a header onto a grid; the same key press is then handed to
    // that grid too. The result reported is still the tree's.
    if (auto *palette = dynamic_cast<PaletteItem *>(tree.getSelectedItem(0)))
        palette->moveSelection(k);
    return used;
}
