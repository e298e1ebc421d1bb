// For the tests: what the file browser's photo grid painted and holds (the
// probe is declared in tests/probes/probes.h).

#include "jpatcherlib/browser/PhotoGridComponent.h"
#include "jpatcherlib/browser/PhotoItemComponent.h"
#include "jpatcherlib/browser/ThumbnailCache.h"
#include "jpatcherlib/browser/photogrid.h"
#include "tests/probes/probes.h"

#include <cstring>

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
