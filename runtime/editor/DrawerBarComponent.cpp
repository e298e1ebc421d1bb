// The run-only drawer's tab buttons (see DrawerBarComponent.h).

#include "runtime/editor/DrawerBarComponent.h"

#include "jpatcherlib/view/frame/SidebarDrawerController.h"
#include "runtime/editor/BookmarksBarComponent.h"

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/variant.h"

// Builds one toggle button per name in the controller's "tabs" and passes clicks back to the
// controller by that name. A click travels from buttonClicked through tabClicked to the
// controller, while updateButtonState sets the lit button without reporting a click. The button's
// text is the only link between button and tab, so it must stay equal to the tab's name.
DrawerBarComponent::DrawerBarComponent(object *c) : controller(c)
{
    long n = 0;
    atom *tabs = nullptr;
    if (controller && object_attr_getvalueof(controller, gensym("tabs"), &n, &tabs) == 0)
        for (long i = 0; i < n; i++) {
            symbol *name = atom_getsym(tabs + i);
            auto b = std::make_unique<juce::TextButton>(juce::String::fromUTF8(name->name));
            b->setWantsKeyboardFocus(false);
            // The shared group id lets one button at most be on: turning one on turns its siblings
            // off.
            b->setRadioGroupId(1);
            b->setClickingTogglesState(true);
            // Neighbours join into one strip: of three tabs the first connects on the right, the
            // middle on both sides and the last on the left; a single tab connects on neither.
            int edges = 0;
            if (i > 0)
                edges |= juce::Button::ConnectedOnLeft;
            if (i < n - 1)
                edges |= juce::Button::ConnectedOnRight;
            b->setConnectedEdges(edges);
            b->addListener(this);
            addAndMakeVisible(b.get());
            buttons.push_back(std::move(b));
        }
    sysmem_freeptr(tabs);
    // Sizing comes last because it triggers resized, which lays out the buttons made above.
    setSize(400, barHeight);
}

DrawerBarComponent::~DrawerBarComponent()
{
    for (auto &b : buttons)
        b->removeListener(this);
}

// A null name, or one that matches no tab, turns every button off.
void DrawerBarComponent::updateButtonState(symbol *name)
{
    const juce::String wanted = name ? juce::String::fromUTF8(name->name) : juce::String();
    for (auto &b : buttons)
        b->setToggleState(name && b->getButtonText() == wanted, juce::dontSendNotification);
}

void DrawerBarComponent::buttonClicked(juce::Button *b)
{
    for (size_t i = 0; i < buttons.size(); i++)
        if (buttons[i].get() == b)
            tabClicked((int)i);
}

void DrawerBarComponent::tabClicked(int index)
{
    if (index >= 0 && index < getNumButtons())
        drawercontroller_clicked(controller,
                                 gensym(buttons[(size_t)index]->getButtonText().toRawUTF8()));
}

void DrawerBarComponent::paint(juce::Graphics &g) { paintRunOnlyBarBackground(*this, g); }

void DrawerBarComponent::resized()
{
    std::vector<int> widths;
    int total = 0;
    for (auto &b : buttons) {
        b->changeWidthToFitText(getHeight());
        widths.push_back(b->getWidth());
        total += b->getWidth();
    }
    // The first pass is needed for the total before anything can be placed. In a bar 400 wide,
    // buttons of 60, 80 and 50 total 190, so they start at 105, 165 and 245. A total wider than
    // the bar makes x negative, and the row overhangs both ends.
    int x = (getWidth() - total) / 2;
    for (size_t i = 0; i < buttons.size(); i++) {
        buttons[i]->setBounds(x, 0, widths[i], getHeight());
        x += widths[i];
    }
}

namespace {

// Every drawer of the run-only program carries the bar.
const bool g_registered = [] {
    DrawerComponent::setTabBarMaker(
        [](object *controller) -> std::unique_ptr<DrawerComponent::TabBar> {
            // Asked each time a bar is wanted, not when the maker is registered during static
            // initialisation.
            if (!kiv_isrunonly())
                return nullptr;
            return std::make_unique<DrawerBarComponent>(controller);
        });
    return true;
}();

}  // namespace
