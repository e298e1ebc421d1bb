// For the tests and benchmarks: what the file browser's photo grid painted
// and holds, and a page of a results list painted offscreen (the probes are
// declared in tests/probes/probes.h).

#include "jpatcherlib/browser/PhotoGridComponent.h"
#include "jpatcherlib/browser/PhotoItemComponent.h"
#include "jpatcherlib/browser/ResultsComponent.h"
#include "jpatcherlib/browser/ThumbnailCache.h"
#include "jpatcherlib/browser/photogrid.h"
#include "tests/probes/probes.h"

#include "kiv/object.h"
#include "kiv/symbol.h"

#include <cstring>
#include <memory>

KIV_EXPORT long photogrid_probe(object *box, const char *what, long value)
{
    if (!what)
        return -1;
    if (!strcmp(what, "paints"))
        return PhotoItemComponent::paintCount();
    if (!strcmp(what, "thumbnails"))
        return thumbnails::made();
    auto *x = (t_photogrid *)box;
    PhotoGridComponent *grid = x && x->newest ? x->newest->getComponent() : nullptr;
    if (!grid)
        return -1;
    if (!strcmp(what, "scroll"))
        grid->setViewPosition(0, grid->getViewPositionY() + (int)value);
    else if (strcmp(what, "items"))
        return -1;
    return grid->getContent().getNumItems();
}

// One list kept between calls, so that a page scrolled and painted again is
// what is measured, not the making of the list.
KIV_EXPORT long results_pageprobe(object *box, long first, long width, long height)
{
    static std::unique_ptr<ResultsComponent> list;
    static object *shown;
    if (!box || object_classname(box) != gensym("results")) {
        list.reset();
        shown = nullptr;
        return box ? -1 : 0;
    }
    if (shown != box || !list) {
        list = std::make_unique<ResultsComponent>((t_results *)box);
        shown = box;
    }
    if (list->getWidth() != width || list->getHeight() != height)
        list->setSize((int)width, (int)height);
    juce::ListBox &rows = list->getListBox();
    rows.updateContent();
    rows.setVerticalPosition(0);
    rows.getViewport()->setViewPosition(0, (int)first * rows.getRowHeight());
    juce::Image picture(juce::Image::ARGB, (int)width, (int)height, true);
    {
        juce::Graphics g(picture);
        list->paintEntireComponent(g, false);
    }
    return rows.getNumRowsOnScreen();
}
