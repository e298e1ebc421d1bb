// DataTreeComponent: a data tree in one patcher view, a juce::TreeView whose
// items are DataTreeItemComponents, one per "jdatatreeitem". The tree view
// owns its root tree item and, through it, every item's tree item; deleting
// a tree item frees the item object it shows. Message thread.
#pragma once

#include "kiv/jdatatree.h"
#include "kiv/object.h"

#include <juce_gui_basics/juce_gui_basics.h>

struct _jdatatree {
    object ob;
    object *client;
    t_jdatatreeitem *root;
    class DataTreeComponent *component;
    jdatatree_openclose_fn openclose;
    jdatatree_click_fn click;
    jdatatree_click_fn dblclick;
    jdatatree_select_fn select;
    jdatatree_gettext_fn gettext;
    jdatatree_gettextstyle_fn gettextstyle;
    jdatatree_gettextcolor_fn gettextcolor;
    jdatatree_paint_fn paint;
    jdatatree_subitems_fn subitems;
};

class DataTreeItemComponent;

struct _jdatatreeitem {
    object ob;
    symbol *name;
    void *data;
    DataTreeItemComponent *component;
};

class DataTreeComponent : public juce::TreeView
{
public:
    explicit DataTreeComponent(t_jdatatree *tree);
    ~DataTreeComponent() override;

    t_jdatatree *getTree() const noexcept { return tree; }
    void patchervis(object *pv) { patcherView = pv; }
    void patcherinvis() {}
    // The item whose data is p, depth first from the root; null for none.
    t_jdatatreeitem *getitemownerforassoc(void *p);
    // The model is going away.
    void treeFreed() { tree = nullptr; }

private:
    t_jdatatree *tree;
    object *patcherView = nullptr;
};

class DataTreeItemComponent : public juce::TreeViewItem
{
public:
    DataTreeItemComponent(t_jdatatreeitem *item, symbol *name, void *association);
    ~DataTreeItemComponent() override;

    bool mightContainSubItems() override;
    void itemOpennessChanged(bool isNowOpen) override;
    int getItemWidth() const override { return -1; }
    int getItemHeight() const override { return 20; }
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;

    int getIndexInParent() const;
    t_jdatatreeitem *iterateitemsforassoc(void *p);
    t_jdatatreeitem *getItem() const noexcept { return item; }
    // The item object is being freed by other means: forget it.
    void forgetItem() noexcept { item = nullptr; }

private:
    t_jdatatree *treeOf() const;

    t_jdatatreeitem *item;
    symbol *name;
    void *association;
};

// The tree shown in c from now on, its items made by the client's
// "populate"; the root it had is let go of.
void jdatatree_showin(t_jdatatree *x, DataTreeComponent *c);
// Lets go of the root item: detached from it, not freed.
void jdatatree_forgetroot(t_jdatatree *x);
// The tree of a "jdatatreetest" sample box; null for another box.
t_jdatatree *jdatatreetest_tree(object *box);
