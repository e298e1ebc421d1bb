// The data views and data trees drawn outside a patcher view, in views of
// the probe's own: pictures for the tests, painted rows for the scrolling
// benchmarks, and the views a host without windows makes.

#include "core/internal/testcontrol.h"
#include "jpatcherlib/dataview/DataTreeComponent.h"
#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/dataview/jdataview_internal.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"
#include "tests/probes/test_messages.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

void forget_view(t_jdataview *dv, DataViewSink *view)
{
    auto &views = *dv->views;
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// The model in a view of its own at the size, as a PNG file; 0, or -1.
long dataview_snapshot(t_jdataview *dv, const char *path, long width, long height)
{
    auto view = std::make_unique<DataViewComponent>(dv);
    jdataview_attachview(dv, view.get(), nullptr, nullptr);
    long written = -1;
    if (path && width > 0 && height > 0 && width <= 4096 && height <= 4096) {
        view->setSize((int)width, (int)height);
        view->updateContent();
        written = probes::write_component_png(view.get(), path);
    }
    forget_view(dv, view.get());
    return written;
}

void *sampleview_snapshot(object *box, const char *path, long w, long h)
{
    return (void *)(intptr_t)dataview_snapshot(jdatatest_dataview(box), path, w, h);
}

void *sampletree_snapshot(object *box, const char *path, long w, long h)
{
    return (void *)(intptr_t)jdatatree_snapshot(jdatatreetest_tree(box), path, w, h);
}

}  // namespace

void probes::add_dataview_messages(kivclass *c)
{
    const std::string name = class_nameget(c)->name;
    if (name == "jdatatest" || name == "fcb")
        class_addmethod(c, as_method(sampleview_snapshot), "snapshot", ATOM_CANT, 0);
    else if (name == "jdatatreetest")
        class_addmethod(c, as_method(sampletree_snapshot), "snapshot", ATOM_CANT, 0);
}

KIV_BEGIN_C

// Makes the views of models created from now on; null restores the view
// component. Answers the maker it replaced.
KIV_EXPORT DataViewMaker jdataview_setviewmaker(DataViewMaker maker)
{
    auto old = (DataViewMaker)testcontrol_hook("dataview_maker");
    testcontrol_sethook("dataview_maker", (void *)maker);
    return old;
}

KIV_EXPORT long jdataview_paintpage(t_jdataview *dv, long width, long height, long firstrow)
{
    auto view = std::make_unique<DataViewComponent>(dv);
    jdataview_attachview(dv, view.get(), nullptr, nullptr);
    view->setSize((int)width, (int)height);
    view->updateContent();
    if (auto *list = view->getListBox())
        list->getVerticalScrollBar().setCurrentRangeStart((double)firstrow * list->getRowHeight());
    view->takePaintedRowCount();
    juce::Image image(juce::Image::ARGB, (int)width, (int)height, true);
    {
        juce::Graphics g(image);
        view->paintEntireComponent(g, false);
    }
    long painted = view->takePaintedRowCount();
    forget_view(dv, view.get());
    return painted;
}

KIV_EXPORT long jdatatree_snapshot(t_jdatatree *x, const char *path, long width, long height)
{
    if (!x || !path || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return -1;
    DataTreeComponent *before = x->component;
    t_jdatatreeitem *beforeRoot = x->root;
    auto c = std::make_unique<DataTreeComponent>(x);
    x->root = nullptr;
    jdatatree_showin(x, c.get());
    c->setSize((int)width, (int)height);
    if (juce::TreeViewItem *root = c->getRootItem()) {
        root->setOpen(true);
        // The toolkit lays opened items out on its next update, after the
        // picture; setting the root again lays them out now.
        c->setRootItem(nullptr);
        c->setRootItem(root);
    }
    long written = probes::write_component_png(c.get(), path);
    jdatatree_forgetroot(x);
    c.reset();
    x->component = before;
    x->root = beforeRoot;
    return written;
}

KIV_END_C
