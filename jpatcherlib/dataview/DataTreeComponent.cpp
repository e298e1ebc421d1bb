// The data tree's view and its items. Items ask the tree's callbacks for
// what to show and report what the user did; a callback that is not set
// leaves the default (the item's name, black, plain, left).

#include "jpatcherlib/dataview/DataTreeComponent.h"

#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

DataTreeComponent::DataTreeComponent(t_jdatatree *t) : juce::TreeView(""), tree(t)
{
    setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
}

DataTreeComponent::~DataTreeComponent()
{
    // The root is detached before it is deleted, so the view never holds a pointer to a freed
    // item. setRootItem does not delete the old root, which is why that is done here.
    juce::TreeViewItem *root = getRootItem();
    setRootItem(nullptr);
    delete root;
    // Clears the back pointer only if it still names this view; one that already points to another
    // component is kept.
    if (tree && tree->component == this)
        tree->component = nullptr;
}

t_jdatatreeitem *DataTreeComponent::getitemownerforassoc(void *p)
{
    auto *root = dynamic_cast<DataTreeItemComponent *>(getRootItem());
    return root ? root->iterateitemsforassoc(p) : nullptr;
}

DataTreeItemComponent::DataTreeItemComponent(t_jdatatreeitem *i, symbol *n, void *a)
    : item(i), name(n), association(a)
{
    setLinesDrawnForSubItems(true);
}

// Deleting a tree item frees the item object it shows; the toolkit deletes
// the sub-items with it, so a whole subtree goes at once.
DataTreeItemComponent::~DataTreeItemComponent()
{
    if (t_jdatatreeitem *i = item) {
        // Both links are cut before free_cb is sent, so nothing that message runs can reach this
        // half-destroyed component through the item object.
        item = nullptr;
        i->component = nullptr;
        object_method(i, gensym("free_cb"));
    }
}

t_jdatatree *DataTreeItemComponent::treeOf() const
{
    // An item outside a view has no owner view, so this gives null and the callers below skip
    // their callbacks.
    auto *view = dynamic_cast<DataTreeComponent *>(getOwnerView());
    return view ? view->getTree() : nullptr;
}

bool DataTreeItemComponent::mightContainSubItems()
{
    t_jdatatree *t = treeOf();
    if (t && t->subitems && item) {
        // A set callback decides alone, whatever sub-items exist, so a branch can show as openable
        // before it is filled. A callback that writes nothing means no sub-items.
        char has = 0;
        t->subitems(t, item, &has);
        return has != 0;
    }
    return getNumSubItems() > 0;
}

void DataTreeItemComponent::itemOpennessChanged(bool isNowOpen)
{
    t_jdatatree *t = treeOf();
    if (t && t->openclose && item)
        t->openclose(t, item, isNowOpen ? 1 : 0);
}

void DataTreeItemComponent::itemClicked(const juce::MouseEvent &e)
{
    t_jdatatree *t = treeOf();
    if (t && t->click && item)
        t->click(t, item, e.x, e.y);
}

void DataTreeItemComponent::itemDoubleClicked(const juce::MouseEvent &e)
{
    t_jdatatree *t = treeOf();
    if (t && t->dblclick && item)
        t->dblclick(t, item, e.x, e.y);
}

void DataTreeItemComponent::itemSelectionChanged(bool isNowSelected)
{
    t_jdatatree *t = treeOf();
    if (t && t->select && item)
        t->select(t, item, isNowSelected ? 1 : 0);
}

void DataTreeItemComponent::paintItem(juce::Graphics &g, int width, int height)
{
    t_jdatatree *t = treeOf();
    if (!t || t->paint || !item)
        return;
    char *text = nullptr;
    long len = 0, style = DATATREEITEM_STYLE_PLAIN, align = DATATREEITEM_ALIGN_LEFT;
    t_jrgba colour = {0, 0, 0, 1};
    if (t->gettextcolor)
        t->gettextcolor(t, item, &colour);
    if (t->gettextstyle)
        t->gettextstyle(t, item, &style, &align);
    // The text handed back becomes this method's to free, so it must be sysmem memory. It is read
    // up to its terminating zero; len plays no part.
    if (t->gettext)
        t->gettext(t, item, &text, &len);
    // Only the low three bits reach the font, as JUCE's bold (1), italic (2) and underlined (4): a
    // style of 11 gives 3, bold italic.
    juce::Font font("Lato", 14.f, (int)(style & 7));
    juce::String shown = text ? juce::String::fromUTF8(text) : juce::String::fromUTF8(name->name);
    int w = getItemPosition(false).getWidth();
    juce::ignoreUnused(width);
    if (getRowNumberInTree() & 1)
        g.setColour(juce::Colour(240, 255, 240).withAlpha(0.5f)), g.fillRect(0, 0, w, 20);
    // Drawn after the stripe of odd rows and half transparent, so a selected odd row blends both
    // tints.
    if (isSelected())
        g.setColour(juce::Colour(176, 224, 230).withAlpha(0.5f)), g.fillRect(0, 0, w, 20);
    g.setColour(juce::Colour::fromFloatRGBA((float)colour.red, (float)colour.green,
                                            (float)colour.blue, (float)colour.alpha));
    g.setFont(font);
    // The alignment is passed on unconverted, so a callback must answer with JUCE justification
    // flags.
    g.drawText(shown, 0, 0, w, height, juce::Justification((int)align), true);
    sysmem_freeptr(text);
}

int DataTreeItemComponent::getIndexInParent() const
{
    juce::TreeViewItem *parent = getParentItem();
    if (!parent)
        return -1;
    for (int i = 0; i < parent->getNumSubItems(); i++)
        if (parent->getSubItem(i) == this)
            return i;
    return -1;
}

// Searches depth first, the item before its sub-items: if a parent and a descendant share an
// association, the parent is found. A null p matches the first item without one.
t_jdatatreeitem *DataTreeItemComponent::iterateitemsforassoc(void *p)
{
    if (association == p)
        return item;
    for (int i = 0; i < getNumSubItems(); i++)
        if (auto *sub = dynamic_cast<DataTreeItemComponent *>(getSubItem(i)))
            if (t_jdatatreeitem *found = sub->iterateitemsforassoc(p))
                return found;
    return nullptr;
}
