// For the tests, which reach the library through its C functions
// only: one step of user input played on one cell of a model shown in a
// view of its own, with what it showed written as text. Steps:
//   "menu N"     a click on the cell, the column menu answered with item N
//                (0: dismissed); writes the items offered, "1:text" each,
//                "(off)" after a disabled one, "-" for a separator
//   "menuplace ITEM X H K"  where a cell at (100, 200, 120, 18) on the
//                screen opens a menu to show item ITEM over it (x offset X,
//                height H, K separators above); writes "x y width height"
//   "drop TEXT"  a drag described by TEXT let go over the (colour) cell;
//                writes "interested=0|1"
//   "dragout"    writes the description a drag out of the (colour) cell
//                carries
//   "label"      paints the (label) cell; writes its text, its text colour
//                and whether it is bold
//   "labelpixels"  paints the (label) cell, 120 by 18; writes the colours
//                at (3, 9), (10, 9) and (60, 9), where its text would lie,
//                and at (2, 2), where its icon would
//   "click", "rightclick"  a press of that button on the (label) cell's text
//   "transaction R G B"  the (colour) cell's popup changes the colour twice
//                inside one transaction of its colour well, through the
//                cell's proxy: R G B, then its half
//   "popupchange R G B A"  the (colour) cell's popup sends one change of its
//                colour well outside a transaction: the cell's fill with its
//                solid and first colours set to R G B A
//   "popuptransaction R G B A"  the same twice (the colour, then its half)
//                inside one transaction of the colour well
//   "swatchpixels W X Y ..."  paints the (colour) cell W by 18; writes the
//                colours at the points
//   "clickscreen"  covers the view with the (colour) cell's click screen
//                and clicks it; writes where the screen lay and whether the
//                click removed it
//   "edit:..."   the (label) cell's editing: LabelCellProbe.cpp
//   "paint:..."  the view's painting: LabelCellProbe.cpp
//   "zoom Z:STEP"  STEP with the view shown in a patcher view zoomed by Z

#include "core/base/textout.h"
#include "jpatcherlib/dataview/DataTableComponent.h"
#include "jpatcherlib/dataview/DataViewComponent.h"
#include "jpatcherlib/dataview/jdataview_internal.h"
#include "tests/probes/probes.h"

#include "kiv/attribute_access.h"
#include "kiv/dictionary.h"
#include "kiv/jdataview.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

long labelcell_probe(DataViewComponent &view, int listRow, int columnId, const std::string &step,
                     std::string &shown);
long dataview_paintprobe(DataViewComponent &view, int listRow, int columnId,
                         const std::string &step, std::string &shown);

namespace {

std::string g_offered;
int g_answer = 0;

int choose(const juce::PopupMenu &menu)
{
    g_offered.clear();
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto &item = it.getItem();
        if (!g_offered.empty())
            g_offered += ",";
        g_offered += item.isSeparator
                         ? std::string("-")
                         : std::to_string(item.itemID) + ":" + item.text.toStdString() +
                               (item.isEnabled ? "" : "(off)");
    }
    return g_answer;
}

}  // namespace

KIV_EXPORT long jdataview_cellprobe(t_jdataview *dv, symbol *colname, void *row, const char *step,
                                    char *out, long size)
{
    t_jcolumn *col = dv && colname ? jdataview_getnamedcolumn(dv, colname) : nullptr;
    t_jdataview_section *section = nullptr;
    const long index = col && row ? jdataview_findrow(dv, row, &section) : -1;
    if (!col || index < 0 || !step)
        return -1;
    // A zoomed patcher view is stood in for by an object carrying only its
    // "zoomfactor".
    std::string s = step;
    object *zoomed = nullptr;
    if (s.rfind("zoom ", 0) == 0 && s.find(':') != std::string::npos) {
        zoomed = (object *)dictionary_new();
        object_addattr_parse(zoomed, "zoomfactor", gensym("float64"), 0,
                             s.substr(5, s.find(':') - 5).c_str());
        s = s.substr(s.find(':') + 1);
    }
    auto view = std::make_unique<DataViewComponent>(dv);
    jdataview_attachview(dv, view.get(), zoomed, nullptr);
    view->setSize(400, 300);
    view->updateContent();
    const int listRow = view->listRowFor(section, index);
    const int columnId = (int)jcolumn_getid(col);
    std::string shown;
    long result = 0;
    if (s.rfind("menuplace ", 0) == 0) {
        int item = 0, xOffset = 0;
        float height = 0, separators = 0;
        std::sscanf(s.c_str() + 10, "%d %d %f %f", &item, &xOffset, &height, &separators);
        juce::Rectangle<int> r(100, 200, 120, 18);
        DataTableComponent::calculateScreenRect(r, item, xOffset, height, separators);
        shown = std::to_string(r.getX()) + " " + std::to_string(r.getY()) + " " +
                std::to_string(r.getWidth()) + " " + std::to_string(r.getHeight());
    } else if (s.rfind("paint:", 0) == 0) {
        result = dataview_paintprobe(*view, listRow, columnId, s.substr(6), shown);
    } else if (s.rfind("edit:", 0) == 0) {
        result = labelcell_probe(*view, listRow, columnId, s.substr(5), shown);
    } else if (s.rfind("menu", 0) == 0) {
        g_answer = s.size() > 5 ? std::atoi(s.c_str() + 5) : 0;
        g_offered.clear();
        auto old = DataViewComponent::setColumnMenuChooser(choose);
        view->cellClicked(listRow, columnId,
                          juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                           {}, {}, {}, {}, {}, {}, view.get(), view.get(),
                                           juce::Time(), {}, juce::Time(), 1, false));
        DataViewComponent::setColumnMenuChooser(old);
        shown = g_offered;
    } else {
        std::unique_ptr<juce::Component> cell(
            view->refreshComponentForCell(listRow, columnId, false, nullptr));
        auto *swatch = dynamic_cast<ColorCustomComponent *>(cell.get());
        auto *label = dynamic_cast<LabelCustomComponent *>(cell.get());
        if (label && s == "label") {
            label->setBounds(0, 0, 120, 18);
            label->setState();
            juce::Image image(juce::Image::ARGB, 120, 18, true);
            juce::Graphics g(image);
            label->paintEntireComponent(g, false);
            auto *text = dynamic_cast<juce::Label *>(label->getChildComponent(0));
            if (!text) {
                result = -1;
            } else {
                shown = text->getText().toStdString() + " " +
                        text->findColour(juce::Label::textColourId).toString().toStdString() +
                        (text->getFont().isBold() ? " bold" : " plain");
            }
        } else if (label && (s == "click" || s == "rightclick")) {
            auto *text = label->getChildComponent(0);
            const auto mods = s == "click" ? juce::ModifierKeys::leftButtonModifier
                                           : juce::ModifierKeys::rightButtonModifier;
            const juce::MouseEvent down(juce::Desktop::getInstance().getMainMouseSource(), {},
                                        juce::ModifierKeys(mods), {}, {}, {}, {}, {}, text, text,
                                        juce::Time(), {}, juce::Time(), 1, false);
            if (text)
                text->mouseDown(down);
            else
                result = -1;
        } else if (label && s == "labelpixels") {
            label->setBounds(0, 0, 120, 18);
            label->setState();
            juce::Image image(juce::Image::ARGB, 120, 18, true);
            juce::Graphics g(image);
            label->paintEntireComponent(g, false);
            for (int x : {3, 10, 60, 2})
                shown += (shown.empty() ? "" : " ") +
                         image.getPixelAt(x, x == 2 ? 2 : 9).toDisplayString(true).toStdString();
        } else if (!swatch) {
            result = -1;
        } else if (s.rfind("drop ", 0) == 0) {
            juce::DragAndDropTarget::SourceDetails details(juce::String::fromUTF8(s.c_str() + 5),
                                                           nullptr, {});
            const bool interested = swatch->isInterestedInDragSource(details);
            shown = std::string("interested=") + (interested ? "1" : "0");
            if (interested) {
                swatch->itemDragEnter(details);
                swatch->itemDropped(details);
            }
        } else if (s == "dragout") {
            if (swatch->canDragOut())
                shown = swatch->dragDescription().toStdString();
            else
                result = -1;
        } else if (s.rfind("popupchange ", 0) == 0 || s.rfind("popuptransaction ", 0) == 0) {
            const bool transaction = s[5] == 't';
            double r = 0, g = 0, b = 0, a = 1;
            std::sscanf(s.c_str() + s.find(' ') + 1, "%lf %lf %lf %lf", &r, &g, &b, &a);
            object *proxy = swatch->getProxy();
            auto well = [proxy](const char *what, t_jfill *data) {
                object_method(proxy, gensym("notify"), gensym("colorwell"), gensym(what), nullptr,
                              data);
            };
            t_jfill f = swatch->getFill();
            f.color = f.color1 = {r, g, b, a};
            if (transaction)
                well("colorwell_begintransaction", nullptr);
            well("colorchange", &f);
            if (transaction) {
                f.color = f.color1 = {r / 2, g / 2, b / 2, a};
                well("colorchange", &f);
                well("colorwell_endtransaction", nullptr);
            }
        } else if (s.rfind("swatchpixels ", 0) == 0) {
            std::istringstream in(s.substr(13));
            int width = 0, x = 0, y = 0;
            in >> width;
            if (width <= 0) {
                result = -1;
            } else {
                swatch->setBounds(0, 0, width, 18);
                juce::Image image(juce::Image::ARGB, width, 18, true);
                juce::Graphics g(image);
                swatch->paintEntireComponent(g, false);
                while (in >> x >> y)
                    shown += (shown.empty() ? "" : " ") +
                             image.getPixelAt(x, y).toDisplayString(true).toStdString();
            }
        } else if (s.rfind("transaction ", 0) == 0) {
            float r = 0, g = 0, b = 0;
            std::sscanf(s.c_str() + 12, "%f %f %f", &r, &g, &b);
            object *proxy = swatch->getProxy();
            auto well = [proxy](const char *what) {
                object_method(proxy, gensym("notify"), gensym("colorwell"), gensym(what), nullptr,
                              nullptr);
            };
            well("colorwell_begintransaction");
            swatch->handleColorChange(juce::Colour::fromFloatRGBA(r, g, b, 1));
            swatch->handleColorChange(juce::Colour::fromFloatRGBA(r / 2, g / 2, b / 2, 1));
            well("colorwell_endtransaction");
        } else if (s == "clickscreen") {
            view->showClickScreen(swatch->getProxy());
            auto *screen = view->getClickScreen();
            if (!screen) {
                result = -1;
            } else {
                const auto r = screen->getBounds();
                shown = "covers " + std::to_string(r.getX()) + " " + std::to_string(r.getY()) +
                        " " + std::to_string(r.getWidth()) + " " + std::to_string(r.getHeight()) +
                        (view->getIndexOfChildComponent(screen) == view->getNumChildComponents() - 1
                             ? " in front"
                             : " behind");
                screen->mouseDown(juce::MouseEvent(
                    juce::Desktop::getInstance().getMainMouseSource(), {}, {}, {}, {}, {}, {}, {},
                    screen, screen, juce::Time(), {}, juce::Time(), 1, false));
                shown += view->getClickScreen() ? ", kept" : ", gone";
            }
        } else {
            result = -1;
        }
    }
    auto &views = *dv->views;
    views.erase(std::remove(views.begin(), views.end(), (DataViewSink *)view.get()), views.end());
    view.reset();
    if (zoomed)
        object_free(zoomed);
    if (result == 0)
        result = textout_copy(shown, out, size);
    return result;
}
