// Boxes that hold a view of their sub-patcher.

#include "jpatcherlib/view/canvas/ViewHolderBoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/document/jbox_internal.h"
#include "jpatcherlib/view/patcherview.h"

#include "kiv/commonsyms.h"
#include "kiv/mess.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/object.h"
#include "kiv/patcher.h"
#include "kiv/symbol.h"
#include "kiv/variant.h"

#include <cmath>

namespace {

// Both wantsViewHolder and the constructor go through this lookup, so they agree on which boxes
// get an inner view. A box of any other class gives null.
object *inner_patcher(object *box)
{
    if (jbox_boxclass(box) != _sym_bpatcher)
        return nullptr;
    long index = 0;
    return object_subpatcher(box, &index, nullptr);
}

}  // namespace

bool ViewHolderBoxComponent::wantsViewHolder(object *b, object *) { return inner_patcher(b); }

std::unique_ptr<BoxComponent> ViewHolderBoxComponent::create(PatcherComponent &owner, object *b)
{
    return std::make_unique<ViewHolderBoxComponent>(owner, b);
}

ViewHolderBoxComponent::ViewHolderBoxComponent(PatcherComponent &owner, object *b)
    : BoxComponent(owner, b)
{
    // The holder leaves clicks to its children under the toolkit's default rule; hitTest below
    // decides the cases where the box itself must answer.
    setInterceptsMouseClicks(false, true);
    if (object *patcher = inner_patcher(b)) {
        // Without an inner patcher this step is skipped, and innerView and contained stay null.
        // The other methods test for that.
        innerView = patcherview_newheadless(patcher);
        if (PatcherComponent *inner = patcherview_getcomponent(innerView)) {
            inner->getViewport().setScrollBarsPermitted(false, false);
            setContainedComponent(inner);
        }
    }
}

// The ZoomableComponent destructor deletes every child still attached, so the inner component is
// detached first and only the inner view is left to delete it.
ViewHolderBoxComponent::~ViewHolderBoxComponent()
{
    // The inner view deletes its own component.
    removeChildComponent(contained);
    contained = nullptr;
    if (innerView)
        object_free(innerView);
}

bool ViewHolderBoxComponent::hasViewFlag() const
{
    // The cast is there because getObject is not const; the attribute is only read.
    return object_attr_getlong(const_cast<ViewHolderBoxComponent *>(this)->getObject(),
                               _sym_lockeddragscroll) != 0;
}

bool ViewHolderBoxComponent::isModule() const
{
    // The program kind is tested first, so outside the run-only program the attribute is never
    // read, which matters because painting and hit testing both call this.
    return kiv_isrunonly() &&
           object_attr_getlong(const_cast<ViewHolderBoxComponent *>(this)->getObject(),
                               gensym("modulemode")) != 0;
}

void ViewHolderBoxComponent::moved()
{
    // The base class runs first; the module bounds below must come after it to have the last word
    // on where the contents sit.
    BoxComponent::moved();
    // The run-only program's module frame keeps bands free of the contents
    // around them: the title and foot bands take the pads and buttons.
    if (!contained || !isModule())
        return;
    // The bands scale with the zoom. At zoom 1.5 band is 27 and side is 9; with a margin of 6, a
    // 300 by 200 holder puts its contents at 15, 33 with size 270 by 134.
    const double z = getZoomController().getZoomFactor();
    const int m = getScaledMargin(), band = (int)std::lround(18 * z),
              side = (int)std::lround(6 * z);
    contained->setBounds(m + side, m + band, getWidth() - 2 * (m + side),
                         getHeight() - 2 * (m + band));
}

bool ViewHolderBoxComponent::hitTest(int x, int y)
{
    PatcherComponent &owner = getPatcherComponent();
    // A module's frame is the box's own: its pads and buttons answer there.
    if (isModule()) {
        // Only the ring between the margin and the contents counts as frame. Points over the
        // contents fall through to the tests below.
        const int m = getScaledMargin();
        if (x >= m && y >= m && x < getWidth() - m && y < getHeight() - m &&
            !(contained && contained->getBounds().contains(x, y)))
            return true;
    }
    if (owner.getLocked()) {
        const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
        // This comes before the clickthrough test, so with both keys down the box takes the click
        // even over an empty spot of its contents.
        if (hasViewFlag() && mods.isCommandDown() && mods.isShiftDown())
            return true;
        auto *inner = dynamic_cast<PatcherComponent *>(contained.getComponent());
        if (object_attr_getlong(getObject(), gensym("clickthrough")) && inner) {
            double cx = 0, cy = 0;
            // The point goes from holder pixels to inner component pixels and then to the inner
            // view's canvas units, which the patcher's hit test takes.
            const juce::Point<int> p = inner->getLocalPoint(this, juce::Point<int>(x, y));
            inner->componentPositionToCanvas(*inner, p.x, p.y, cx, cy);
            uint32_t kind = 0;
            object *hit = nullptr;
            long index = 0;
            jpatcher_hittest(inner->getPatcher(), inner->getView(), &kind, &hit, &index, cx, cy);
            // The click passes through the box only when neither an object nor any other kind of
            // hit is reported.
            if (!hit && kind == 0)
                return false;
        }
    }
    return BoxComponent::hitTest(x, y);
}

void ViewHolderBoxComponent::paintOverChildren(juce::Graphics &g, const juce::AffineTransform &t)
{
    // Module mode switched since the last layout: the contents take their
    // new place once this paint is over.
    if (contained && isModule() != moduleLaidOut) {
        // The new state is stored before the call is posted, so further paints do not queue the
        // same layout again. As the field starts false, a module box gets one such layout after
        // its first paint.
        moduleLaidOut = isModule();
        // The box may be deleted before the message loop reaches the call; the safe pointer is
        // null by then.
        juce::Component::SafePointer<ViewHolderBoxComponent> self(this);
        juce::MessageManager::callAsync([self] {
            if (self)
                self->moved();
        });
    }
    const bool border = object_attr_getlong(getObject(), gensym("viewvisibility")) &&
                        object_attr_getlong(getObject(), _sym_border);
    if (!getPatcherComponent().getLocked() || border) {
        const int m = getScaledMargin();
        // A box with its border showing keeps the border colour while unlocked; the other colour
        // marks an unlocked box that has none.
        g.setColour(juce::Colour(border ? 0xff000000 : 0xffadd8e6));
        g.drawRect(m, m, getWidth() - 2 * m, getHeight() - 2 * m, 1);
    }
    BoxComponent::paintOverChildren(g, t);
}
