// A draglist's picture grid and its content (see DragListGridComponent.h).

#include "jpatcherlib/browser/DragListGridComponent.h"

#include "jpatcherlib/browser/DragListPhotoComponent.h"
#include "jpatcherlib/browser/PhotoGridGeometry.h"

#include "core/internal/callcast.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/jpatcher.h"
#include "kiv/locatefile.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

#include <cstdio>

namespace {

// The cell width the grid's columns are made of.
constexpr long kItemSize = 80;
// More items than any owner means: a bad count fills no more than this.
constexpr long kMostItems = 100000;

// The owner paints every item itself when it says so.
bool owner_paints(object *owner)
{
    // An owner without this method counts as not painting. The typed call brings the answer back
    // as a plain long.
    method m = zgetfn(owner, gensym("photomanagecontent"));
    return m && as_fn<long (*)(object *)>(m)(owner) != 0;
}

}  // namespace

DragListGridContentComponent::DragListGridContentComponent(object *l, object *o, object *v)
    : list(l), owner(o), view(v)
{}

// Runs before the members are destroyed, so the children are detached while the items still exist.
DragListGridContentComponent::~DragListGridContentComponent() { removeAllChildren(); }

DragListPhotoComponent *DragListGridContentComponent::getItem(int index) const
{
    // Any index outside the list, including the -1 that means no selection, gives null; select()
    // relies on this.
    return index >= 0 && index < (int)items.size() ? items[(size_t)index].get() : nullptr;
}

// A refill starts empty: appending to the items of the last fill would show
// each one again.
void DragListGridContentComponent::fill()
{
    // Children are detached before the items that own them are freed, and the selection goes too,
    // since its index meant an item of the old list.
    removeAllChildren();
    items.clear();
    selected = -1;
    if (owner) {
        const long n = (long)(intptr_t)object_method(owner, gensym("getnumitems"));
        const bool ownerPaints = owner_paints(owner);
        for (long i = 0; i < n && i < kMostItems; i++) {
            auto *source =
                (symbol *)object_method(owner, gensym("getitem_source"), (void *)(intptr_t)i);
            // An item the owner paints gets no name, so it loads no picture and its tooltip is
            // empty.
            if (ownerPaints) {
                addItem({}, 0, true);
                continue;
            }
            char name[KIV_PATH_MAX] = "";
            short folder = 0;
            const char *text = source ? source->name : "";
            // A nonzero result means the text did not parse as a path; it is then taken as a bare
            // file name and searched for.
            if (path_frompathname(text, &folder, name) != 0) {
                snprintf(name, 513, "%s", text);
                t_fourcc type = 0;
                if (locatefile_extended(name, &folder, &type, nullptr, 0) != 0)
                    folder = 0;
            }
            // A file that was not found still gets its cell, with folder 0, so that cell indexes
            // keep matching the owner's item indexes.
            addItem(juce::String::fromUTF8(name), folder, false);
        }
    }
    layout(getWidth());
    repaint();
}

void DragListGridContentComponent::addItem(const juce::String &name, short path, bool ownerPaints)
{
    // The size before the append is the new item's index, the number later sent to the owner and
    // the draglist.
    const int i = (int)items.size();
    items.push_back(std::make_unique<DragListPhotoComponent>(*this, ownerPaints ? owner : nullptr,
                                                             i, name, path));
    addAndMakeVisible(*items.back());
}

void DragListGridContentComponent::layout(int width)
{
    columns = photogeometry::columns(width, kItemSize);
    const int side = photogeometry::cellSide(width, columns);
    setSize(width, photogeometry::contentHeight(width, columns, (int)items.size()));
    // Items fill row by row: with 3 columns, item 7 lands in column 1 (7 % 3), row 2 (7 / 3). The
    // column count is a divisor here and must not be zero.
    for (size_t i = 0; i < items.size(); i++)
        items[i]->setBounds((int)(i % (size_t)columns) * side, (int)(i / (size_t)columns) * side,
                            side, side);
}

void DragListGridContentComponent::select(int index)
{
    if (index == selected)
        return;
    // Looked up before the selection changes, or the old cell would keep its frame. An index
    // without an item clears the selection.
    DragListPhotoComponent *before = getItem(selected);
    selected = getItem(index) ? index : -1;
    if (before)
        before->repaint();
    if (DragListPhotoComponent *now = getItem(selected))
        now->repaint();
}

void DragListGridContentComponent::paint(juce::Graphics &g)
{
    t_jrgba c{};
    if (list && object_attr_getcolor(list, _sym_bgcolor, &c) == 0)
        g.fillAll(juce::Colour::fromFloatRGBA((float)c.red, (float)c.green, (float)c.blue,
                                              (float)c.alpha));
}

DragListGridComponent::DragListGridComponent(object *list, object *owner, object *view)
    : content(list, owner, view)
{
    setName({});
    // The content is a member, so the viewport is told not to delete it.
    setViewedComponent(&content, false);
    setScrollBarsShown(true, false);
    content.fill();
}

// Members are destroyed before base classes, so the viewport must let go of the content first.
DragListGridComponent::~DragListGridComponent() { setViewedComponent(nullptr, false); }

void DragListGridComponent::updateContent() { content.fill(); }

void DragListGridComponent::resized()
{
    juce::Viewport::resized();
    // The width left beside the vertical scroll bar, so that cells are not laid out beneath it.
    content.layout(getMaximumVisibleWidth());
}

// The draglist makes its grid through this maker, registered when the
// library loads.
namespace {
// The variable exists for its initializer, which registers the maker during static initialization.
[[maybe_unused]] const bool g_maker_registered = [] {
    draglist_setgridmaker([](object *list, object *owner, object *view) -> DragListGridView * {
        return new DragListGridComponent(list, owner, view);
    });
    return true;
}();
}  // namespace
