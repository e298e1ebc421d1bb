// The inspector button beside the box under the pointer. Pressing it opens
// the box's modify menu in patchers of the "box" name space, or the object
// list beside an object box being typed into; dragging out of it shows it
// released and dragging back in pressed again.

#include "jpatcherlib/view/frame/InspectorButtonComponent.h"

#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/popups/CircleMenu.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/ZoomController.h"

#include "kiv/commonsyms.h"
#include "kiv/jclue.h"
#include "kiv/jpatcher.h"
#include "kiv/object.h"
#include "kiv/quickref.h"
#include "kiv/symbol.h"

InspectorButtonComponent::InspectorButtonComponent(BoxComponent &b)
    : ZoomableComponent(b.getZoomController()), box(b)
{
    shadow.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    setComponentEffect(&shadow);
    // A click must leave the keyboard with the box being typed into, whose
    // edit would otherwise end before the object list could fill it.
    setMouseClickGrabsKeyboardFocus(false);
    box.addComponentListener(this);
}

InspectorButtonComponent::~InspectorButtonComponent() { box.removeComponentListener(this); }

void InspectorButtonComponent::boundsFor(double boxX, double boxY, double boxHeight, double margin,
                                         double zoom, double &x, double &y, double &size)
{
    size = 16.0 / (zoom > 0 ? zoom : 1.0);
    y = boxY + boxHeight * 0.5 - size * 0.5;
    x = boxX + 1.5 * margin - size;
}

void InspectorButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &width,
                                                       double &height)
{
    double bx = 0, by = 0, bw = 0, bh = 0;
    box.getBoundsCanvasRelative(bx, by, bw, bh);
    boundsFor(bx, by, bh, BoxComponent::getMargin(), getZoomController().getZoomFactor(), x, y,
              width);
    height = width;
}

void InspectorButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &)
{
    CircleMenuComponent::paintLogoCircle(g, 14.0f, isMouseOver(), pressed);
}

bool InspectorButtonComponent::actionIsObjectList() const
{
    return object_classname(box.getObject()) == _sym_newobj &&
           box.getPatcherComponent().getCurrentEditBox() == &box;
}

// The clue says what a click will do, so it is chosen as the click is.
void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &)
{
    repaint();
    jclue_writemessage("jpatcher", actionIsObjectList() ? "objectlistbutton" : "inspectorbutton");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &)
{
    repaint();
    jclue_clear();
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &)
{
    pressed = true;
    repaint();
    objectList = actionIsObjectList();
    PatcherComponent &owner = box.getPatcherComponent();
    // Both menus are modal: this button may be gone when they return.
    if (objectList) {
        jbox_objectlist_show(box.getObject(), owner.getView());
        return;
    }
    // Other name spaces have no modify menu.
    if (jpatcher_get_classnamespace(owner.getPatcher()) != _sym_box)
        return;
    CircleMenuComponent::showModifyMenu(box, owner);
    owner.deleteTransientComponent();  // this button is gone from here on
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &e)
{
    const bool over = contains(e.getPosition());
    if (over != pressed) {
        pressed = over;
        repaint();
    }
}

// The view below makes its button and asks for the menu spot through
// these, filled as the library loads.
namespace {
const bool registered = [] {
    PatcherComponent::makeInspectorButton = [](BoxComponent &b) -> juce::Component * {
        return new InspectorButtonComponent(b);
    };
    PatcherComponent::isPointOverMenuButton = [](BoxComponent &b, juce::Point<int> p) {
        return CircleMenuComponent::isPointOverButton(b, p);
    };
    return true;
}();
}  // namespace

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &)
{
    pressed = false;
    repaint();
}
