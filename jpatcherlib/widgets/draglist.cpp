// The "draglist" object: for a patcher view it builds a PlaylistComponent,
// a tree without a visible root whose items are its owner's items 0 .. n-1;
// every paint, click, selection and tooltip of an item becomes a message to
// the owner. It keeps the components of the last "newpatcherview" and drops
// them on "freepatcherview", so "bgcolor", "size", "refresh" and
// "showview" never reach components a view has freed; it holds them
// through safe pointers as well. Row heights below one pixel are treated as
// one (DragListRows.h). The two-view form's picture grid comes from the
// maker the file browser's boxes register (DragListGridView.h); without one
// that form shows the list alone. Main thread.

#include "jpatcherlib/widgets/draglist.h"

#include "core/internal/callcast.h"
#include "core/internal/methodtable.h"
#include "jpatcherlib/widgets/DragListGridView.h"
#include "jpatcherlib/widgets/DragListRows.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/jbox.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

class PlaylistComponent;
class DoubleHolderComponent;

struct t_draglist {
    object ob;
    object *owner;
    object *view;
    long twoViews;
    juce::Component::SafePointer<PlaylistComponent> *list;        // owned holder
    juce::Component::SafePointer<DoubleHolderComponent> *holder;  // owned holder
    juce::Component::SafePointer<DragListGridView> *grid;         // owned holder
    double rowHeight;
};

kivclass *g_draglist_class = nullptr;
DragListGridMaker g_gridmaker = nullptr;

juce::Colour colour_of(const double c[4])
{
    return juce::Colour::fromFloatRGBA((float)c[0], (float)c[1], (float)c[2], (float)c[3]);
}

long owner_answer(object *owner, const char *message, long index)
{
    return (long)(intptr_t)object_method(owner, gensym(message), (void *)(intptr_t)index);
}

class PlaylistItem : public juce::TreeViewItem
{
public:
    PlaylistItem(PlaylistComponent &l, object *o, int i) : list(l), owner(o), index(i) {}
    bool mightContainSubItems() override { return index < 0; }
    int getItemHeight() const override;
    int getItemWidth() const override { return -1; }
    void paintItem(juce::Graphics &, int width, int) override { lastWidth = width; }
    void itemClicked(const juce::MouseEvent &e) override
    {
        double position[2] = {e.position.x, e.position.y};
        object_method(owner, gensym("itemclicked"), (void *)(intptr_t)index, position, &lastWidth,
                      nullptr);
    }
    void itemSelectionChanged(bool isNowSelected) override
    {
        owner_answer(owner, "itemselected", isNowSelected ? index : 0);
    }
    juce::String getTooltip() override
    {
        const char *hint = nullptr;
        object_method(owner, gensym("getitemhint"), (void *)(intptr_t)index, &hint);
        return hint ? juce::String::fromUTF8(hint) : juce::String();
    }

private:
    PlaylistComponent &list;
    object *owner;
    int index;
    double lastWidth = 0;
};

// The owner's items in a tree that shows no root; the list paints its
// background and row lines behind them.
class PlaylistComponent : public juce::Component
{
public:
    PlaylistComponent(object *view, t_draglist *d, object *o) : draglist(d), owner(o)
    {
        (void)view;
        double bg[4] = {1, 1, 1, 1}, el[4] = {0.8, 0.8, 0.8, 1};
        t_jrgba c{};
        if (object_attr_getcolor(owner, _sym_bgcolor, &c) == 0)
            bg[0] = c.red, bg[1] = c.green, bg[2] = c.blue, bg[3] = c.alpha;
        if (object_attr_getcolor(owner, gensym("elementcolor"), &c) == 0)
            el[0] = c.red, el[1] = c.green, el[2] = c.blue, el[3] = c.alpha;
        setBackground(bg);
        std::copy(el, el + 4, element);
        root = std::make_unique<PlaylistItem>(*this, owner, -1);
        tree.setIndentSize(0);
        tree.setOpenCloseButtonsVisible(false);
        tree.setDefaultOpenness(true);
        tree.setRootItem(root.get());
        tree.setRootItemVisible(false);
        tree.setMultiSelectEnabled(false);
        tree.setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colour(255, 69, 0));
        tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible(tree);
        root->setOpen(true);
        rebuild();
    }
    ~PlaylistComponent() override { tree.setRootItem(nullptr); }

    void setBackground(const double c[4]) { std::copy(c, c + 4, background); }
    void setRowHeight(double h)
    {
        rowHeight = h;
        root->treeHasChanged();
    }
    double getRowHeight() const noexcept { return rowHeight; }

    void rebuild()
    {
        root->clearSubItems();
        const long n = owner_answer(owner, "getnumitems", 0);
        for (long i = 0; i < n && i < 100000; ++i)
            root->addSubItem(new PlaylistItem(*this, owner, (int)i));
        root->treeHasChanged();
    }

    void paint(juce::Graphics &g) override
    {
        g.fillAll(colour_of(background));
        kivwidgets::paintRowLines(g, getWidth(), g.getClipBounds().getBottom(), rowHeight,
                                  colour_of(element));
    }
    void resized() override { tree.setBounds(getLocalBounds()); }
    bool keyPressed(const juce::KeyPress &) override { return false; }

private:
    t_draglist *draglist;
    object *owner;
    juce::TreeView tree;
    std::unique_ptr<PlaylistItem> root;
    double background[4] = {}, element[4] = {};
    double rowHeight = 30;
};

int PlaylistItem::getItemHeight() const { return kivwidgets::itemHeight(list.getRowHeight()); }

// Two children over the whole area, one shown at a time; not their owner.
class DoubleHolderComponent : public juce::Component
{
public:
    DoubleHolderComponent(juce::Component *a, juce::Component *b) : first(a), second(b)
    {
        for (juce::Component *c : {first, second})
            if (c) {
                addChildComponent(c);
            }
    }
    void resized() override
    {
        for (juce::Component *c : {first, second})
            if (c)
                c->setBounds(getLocalBounds());
    }
    juce::Component *first, *second;
};

PlaylistComponent *list_of(t_draglist *x) { return x->list ? x->list->getComponent() : nullptr; }
DragListGridView *grid_of(t_draglist *x) { return x->grid ? x->grid->getComponent() : nullptr; }

void drop_components(t_draglist *x)
{
    if (x->holder) {
        delete x->holder->getComponent();
        delete x->holder;
        x->holder = nullptr;
    }
    if (x->list) {
        delete x->list->getComponent();
        delete x->list;
        x->list = nullptr;
    }
    if (x->grid) {
        delete x->grid->getComponent();
        delete x->grid;
        x->grid = nullptr;
    }
}

void draglist_newpatcherview(t_draglist *x, object *view)
{
    drop_components(x);
    x->view = view;
    // The view writes its component through the out pointer: a call
    // without one lets it write through whatever the argument words hold.
    juce::Component *viewComponent = nullptr;
    if (view)
        object_method(view, _sym_getcomponent, &viewComponent);
    auto *list = new PlaylistComponent(view, x, x->owner);
    list->setRowHeight(x->rowHeight);
    list->setVisible(true);
    x->list = new juce::Component::SafePointer<PlaylistComponent>(list);
    juce::Component *shown = list;
    if (x->twoViews) {
        DragListGridView *grid = g_gridmaker ? g_gridmaker(&x->ob, x->owner, view) : nullptr;
        if (grid) {
            grid->setVisible(false);
            x->grid = new juce::Component::SafePointer<DragListGridView>(grid);
        }
        auto *holder = new DoubleHolderComponent(list, grid);
        list->setVisible(true);
        x->holder = new juce::Component::SafePointer<DoubleHolderComponent>(holder);
        shown = holder;
    }
    if (view)
        object_method(view, _sym_setcontainedcomponent, x->owner, shown);
}

void draglist_freepatcherview(t_draglist *x, object *)
{
    drop_components(x);
    x->view = nullptr;
}

void draglist_size(t_draglist *x, double h)
{
    if (h == x->rowHeight)
        return;
    x->rowHeight = h;
    if (PlaylistComponent *list = list_of(x))
        list->setRowHeight(h);
    if (x->owner)
        jbox_redraw((t_jbox *)x->owner);
}

void draglist_refresh(t_draglist *x)
{
    if (PlaylistComponent *list = list_of(x))
        list->rebuild();
    if (DragListGridView *grid = grid_of(x))
        grid->updateContent();
    if (x->owner)
        jbox_redraw((t_jbox *)x->owner);
}

void draglist_bgcolor(t_draglist *x, double *c)
{
    if (PlaylistComponent *list = list_of(x); list && c)
        list->setBackground(c);
}

void draglist_showview(t_draglist *x, long which)
{
    if (!x->twoViews || !x->holder || !x->holder->getComponent())
        return;
    DoubleHolderComponent *h = x->holder->getComponent();
    if (h->first)
        h->first->setVisible(which == 0);
    if (h->second)
        h->second->setVisible(which != 0);
}

void *draglist_new(object *owner, long twoViews)
{
    auto *x = (t_draglist *)object_alloc(g_draglist_class);
    if (!x)
        return nullptr;
    x->owner = owner;
    x->twoViews = twoViews;
    x->rowHeight = 30;
    return x;
}

// The components go with their view or with the object, whichever is first.
void draglist_free(t_draglist *x) { drop_components(x); }

}  // namespace

void draglist_setgridmaker(DragListGridMaker maker) { g_gridmaker = maker; }

KIV_EXPORT void draglist_initclass(void)
{
    if (g_draglist_class)
        return;
    kivclass *c = class_new("draglist", as_method(draglist_new), as_method(draglist_free),
                            sizeof(t_draglist), nullptr, ATOM_CANT, 0);
    if (!c)
        return;
    const class_methodentry messages[] = {
        {"newpatcherview", as_method(draglist_newpatcherview), ATOM_CANT},
        {"freepatcherview", as_method(draglist_freepatcherview), ATOM_CANT},
        {"size", as_method(draglist_size), ATOM_FLOAT},
        {"refresh", as_method(draglist_refresh), ATOM_NONE},
        {"bgcolor", as_method(draglist_bgcolor), ATOM_CANT},
        {"showview", as_method(draglist_showview), ATOM_CANT},
    };
    class_addmethods(c, messages);
    class_register(_sym_nobox, c);
    g_draglist_class = c;
}
