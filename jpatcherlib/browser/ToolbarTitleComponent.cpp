// The toolbar's title item (see ToolbarTitleComponent.h).

#include "jpatcherlib/browser/ToolbarTitleComponent.h"

#include "jpatcherlib/browser/TitleSplit.h"

#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/widgets/WidgetEnvironment.h"

#include "kiv/attribute_access.h"
#include "kiv/commonsyms.h"
#include "kiv/method.h"
#include "kiv/symbol.h"

// Draws the toolbar title from scratch on each paint: the view comes from the enclosing frame,
// titlesplit cuts its title, and face builds a font for each part. No text or font is kept between
// paints, so a changed title needs only a repaint. The item takes no mouse clicks, neither itself
// nor through its children.
ToolbarTitleComponent::ToolbarTitleComponent(juce::Component *ownerItem, void *item,
                                             void *definition)
    : ToolbarControlComponent(ownerItem, item, definition)
{
    setInterceptsMouseClicks(false, false);
}

namespace {

// The system face named for the style; a face name without "Regular" (most
// names here) still asks for bold.
juce::Font face(const juce::String &system, const char *style)
{
    const std::string name = titlesplit::faceName(system.toStdString(), style);
    const bool bold = juce::String(style) == "Bold";
    return juce::Font(juce::String(name), 16.0f, bold ? juce::Font::bold : juce::Font::plain);
}

}  // namespace

// Null when there is no owner, when the owner is not inside a patcher frame, or when the frame has
// no current view; paint then uses the "off" colour and an empty title.
object *ToolbarTitleComponent::currentView() const
{
    auto *frame = owner ? owner->findParentComponentOfClass<PatcherFrameComponent>() : nullptr;
    return frame ? frame->getCurrentPatcherview() : nullptr;
}

void ToolbarTitleComponent::paint(juce::Graphics &g)
{
    object *view = currentView();
    juce::Colour on, off;
    getForegroundColours(on, off);
    colour = view && object_method(view, gensym("hasfocus")) ? on : off;
    symbol *title = view ? object_attr_getsym(view, _sym_title) : nullptr;
    const juce::String text = juce::String::fromUTF8(title ? title->name : "");
    const titlesplit::Parts parts = titlesplit::split(text.toStdString());
    // The cut follows an ASCII space, which is never part of a longer UTF-8 sequence, so both
    // halves stay valid UTF-8.
    const juce::String bold(juce::CharPointer_UTF8(parts.bold.c_str())),
        light(juce::CharPointer_UTF8(parts.light.c_str()));
    const juce::String system = kivwidgets::systemFontName();
    const juce::Font boldFont = face(system, "Bold");
    g.setColour(colour);
    g.setFont(boldFont);
    g.drawText(bold, 4, 0, getWidth() - 4, getHeight(), juce::Justification::centredLeft, true);
    // The bold part keeps its trailing space, so the measured width already holds the gap between
    // the words.
    const int x = titlesplit::lightX(boldFont.getStringWidth(bold), getWidth(), light.isNotEmpty());
    if (x < 0)
        return;
    g.setFont(face(system, "Light"));
    g.drawText(light, x, 0, getWidth() - x, getHeight(), juce::Justification::centredLeft, true);
}
