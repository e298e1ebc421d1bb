// For the tests: a "querylist" box's rows, clicks and drags through its
// list model, and a draglist's picture grid standing alone (the probes are
// declared in tests/probes/probes.h).

#include "jpatcherlib/browser/DragListGridComponent.h"
#include "jpatcherlib/browser/DragListPhotoComponent.h"
#include "jpatcherlib/explorer/QueryList.h"
#include "jpatcherlib/explorer/QueryListComponent.h"
#include "jpatcherlib/explorer/querylist.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include "kiv/jbox.h"
#include "kiv/symbol.h"
#include "kiv/object.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copies as much of s as fits, terminator included, but returns the full length, so a caller can
// tell that text was cut: "12 34" with size 3 leaves "12" and returns 5. With a null out or a size
// of 0 it only measures.
long answer(const std::string &s, char *out, long size)
{
    if (out && size > 0)
        snprintf(out, (size_t)size, "%s", s.c_str());
    return (long)s.size();
}

// Builds a left-button event at a point in c's own coordinates. The same point and time stand for
// the mouse-down too, so the event itself reports no travel and no holding time.
juce::MouseEvent event_on(juce::Component &c, juce::Point<float> at, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0, 0,
                            0, 0, &c, &c, now, at, now, clicks, false);
}

}  // namespace

KIV_EXPORT long querylist_probe(object *box, const char *what, long section, long row, char *text,
                                long size)
{
    auto *x = box ? (t_querylist *)jbox_get_object(box) : nullptr;
    if (!x || !what)
        return -1;
    // The model is made afresh on each call and dies with it, so whatever has to last from one
    // click to the next must be held by the box, not by the model.
    QueryList model(x);
    const std::string w = what;
    // Writes one line per section: "- name" when its header is hidden, in which case its rows are
    // skipped, otherwise "# title" followed by an indented "title|role" line for each row.
    if (w == "rows") {
        std::string s;
        for (int i = 0; i < model.getNumSections(); i++) {
            void *sec = model.getSectionAtIndex(i);
            if (!model.isSectionHeaderVisible(sec)) {
                s += "- " + model.getSectionHeaderName(sec).toStdString() + "\n";
                continue;
            }
            s += "# " + model.headerTitle(sec).toStdString() + "\n";
            for (int r = 0; r < model.getNumRowsForSection(sec); r++) {
                juce::Image icon;
                juce::String title, detail;
                model.getSectionItem(sec, r, icon, title, detail);
                // The nth marked entry is taken to be the model's row r. The role stays empty when
                // there is no entry or it has no drag role.
                t_objectinfo *info = refbar_getnthmarked((QueryListSection *)sec, r);
                s += "  " + title.toStdString() + "|" +
                     (info && info->dragrole ? info->dragrole->name : "") + "\n";
            }
        }
        return answer(s, text, size);
    }
    // Counts rows in the box's live list components rather than in the model, summed over them:
    // two components of 5 rows each answer "10".
    if (w == "listrows") {
        long rows = 0;
        x->components->forEach([&](QueryListComponent &c) { rows += c.getList().getNumRows(); });
        return answer(std::to_string(rows), text, size);
    }
    void *sec = model.getSectionAtIndex((int)section);
    if (w == "drag") {
        // The range's end is exclusive, so row 3 becomes 3 to 4 and selects one row. A negative
        // row leaves the set empty, which asks for the description of no selection.
        juce::SparseSet<int> rows;
        if (row >= 0)
            rows.addRange({(int)row, (int)row + 1});
        return sec ? answer(model.getSectionDragSourceDescription(sec, rows).toStdString(), text,
                            size)
                   : -1;
    }
    // The click handlers are reached only for a row that has an entry, so a stale section or row
    // gives -1 instead of a click.
    if (!sec || !refbar_getnthmarked((QueryListSection *)sec, (int)row))
        return -1;
    juce::Component scratch;
    if (w == "click")
        model.sectionItemClicked(sec, (int)row, event_on(scratch, {}));
    else if (w == "dblclick")
        model.sectionItemDoubleClicked(sec, (int)row, event_on(scratch, {}, 2));
    else
        return -1;
    return 0;
}

// The caller owns the returned grid and ends it with draglistgrid_probe's "free"; the handle must
// not be used after that.
KIV_EXPORT void *draglistgrid_probe_new(object *draglist, object *owner, object *view, long width,
                                        long height)
{
    auto *grid = new DragListGridComponent(draglist, owner, view);
    grid->setSize((int)width, (int)height);
    return grid;
}

KIV_EXPORT long draglistgrid_probe(void *g, const char *what, long i, char *text, long size)
{
    auto *grid = static_cast<DragListGridComponent *>(g);
    if (!grid || !what)
        return -1;
    DragListGridContentComponent &content = grid->getContent();
    // Looked up before the command is known, so i need not be an item index here: "resize" passes
    // a width in it. A null item matters only to the commands below the check further down.
    DragListPhotoComponent *item = content.getItem((int)i);
    const std::string w = what;
    if (w == "free") {
        delete grid;
        return 0;
    }
    if (w == "columns")
        return answer(std::to_string(content.getColumns()), text, size);
    if (w == "items")
        return answer(std::to_string(content.getNumItems()), text, size);
    if (w == "selected")
        return answer(std::to_string(content.getSelected()), text, size);
    if (w == "height")
        return answer(std::to_string(content.getHeight()), text, size);
    if (w == "refill") {
        grid->updateContent();
        return 0;
    }
    if (w == "resize") {
        grid->setSize((int)i, grid->getHeight());
        return 0;
    }
    // Here text is an input, the path to write to, not the answer buffer as in the other commands.
    if (w == "snapshot") {
        if (!text)
            return -1;
        return probes::write_component_png(grid, text);
    }
    if (!item)
        return -1;
    const juce::Point<float> centre = item->getLocalBounds().getCentre().toFloat();
    if (w == "cell") {
        const auto b = item->getBounds();
        return answer(std::to_string(b.getX()) + " " + std::to_string(b.getY()) + " " +
                          std::to_string(b.getWidth()) + " " + std::to_string(b.getHeight()),
                      text, size);
    }
    if (w == "press")
        item->mouseDown(event_on(*item, centre));
    else if (w == "release")
        item->mouseUp(event_on(*item, centre));
    else if (w == "drag") {
        // The offset of 8 by 8 is measured from the centre, where "press" put the button down. The
        // event carries the shifted point as its own mouse-down place, so only a position kept
        // from the press can reveal the movement.
        item->mouseDrag(event_on(*item, centre + juce::Point<float>(8, 8)));
        return answer(item->isDragStarted() ? "dragging" : "", text, size);
    } else if (w == "picture")
        return answer(item->hasPicture() ? "1" : "0", text, size);
    else if (w == "tooltip")
        return answer(item->getTooltip().toStdString(), text, size);
    else if (w == "paintedwidth") {
        // Painting into an off-screen image of the item's present size makes the width read
        // afterwards come from a paint at that size, with no window needed.
        juce::Image image(juce::Image::ARGB, item->getWidth(), item->getHeight(), true);
        juce::Graphics gr(image);
        item->paintEntireComponent(gr, false);
        return answer(std::to_string((long)item->getPaintedWidth()), text, size);
    } else
        return -1;
    return 0;
}
