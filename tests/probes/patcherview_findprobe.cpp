// For the tests, which reach the library through its C functions only: a
// short script of user steps played on the completion popup or on a view's
// find bar, with what they show written as text lines; and the circle
// menu's hit area, item ids and enumerated items. The popup works on
// a text editor of its own; the find bar is shown by a stand-in frame that
// lives until the view goes.

#include "core/base/textout.h"
#include "jpatcherlib/clue/jclue_store.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/gestures/BoxTextEditor.h"
#include "jpatcherlib/view/popups/CircleMenu.h"
#include "jpatcherlib/view/frame/InspectorButtonComponent.h"
#include "jpatcherlib/view/gestures/CompletionComponent.h"
#include "jpatcherlib/view/canvas/MouseHider.h"
#include "jpatcherlib/view/frame/FindBar.h"
#include "jpatcherlib/view/canvas/PaletteTargetComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/frame/PatcherFrameComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "tests/probes/probe_png.h"
#include "tests/probes/probes.h"

#include "kiv/jbox.h"
#include "kiv/jpatcher.h"
#include "kiv/patcherview.h"
#include "kiv/symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Runs the toolkit's pending messages (the editor's text-change
// notifications): a marker posted after them runs once they all have.
void deliver_pending()
{
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    for (int i = 0; i < 100000 && !*done; i++)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
}

std::string names(const std::vector<symbol *> &list)
{
    std::string s;
    for (symbol *n : list)
        s += (s.empty() ? "" : ",") + std::string(n->name);
    return s;
}

juce::KeyPress key_named(const std::string &name)
{
    static const std::map<std::string, juce::KeyPress> keys = {
        {"tab", juce::KeyPress(juce::KeyPress::tabKey)},
        {"return", juce::KeyPress(juce::KeyPress::returnKey)},
        {"escape", juce::KeyPress(juce::KeyPress::escapeKey)},
        {"up", juce::KeyPress(juce::KeyPress::upKey)},
        {"down", juce::KeyPress(juce::KeyPress::downKey)},
        {"shiftdown",
         juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)},
    };
    auto it = keys.find(name);
    return it == keys.end() ? juce::KeyPress() : it->second;
}

class StandInFrame;
std::map<object *, std::unique_ptr<StandInFrame>> g_frames;

class StandInFrame : public FindBarHost
{
public:
    // The stand-in goes with its view.
    void findViewFreed(object *view) override { g_frames.erase(view); }
    FindBarControls &getFindControls() override { return bar; }
    void setFindVisible(bool visible, bool selectAll) override
    {
        shown = visible;
        bar.setSelectAllVisible(selectAll);
    }
    FindComponent bar{true};
    bool shown = false;
};

}  // namespace

KIV_BEGIN_C

KIV_EXPORT long patcherview_completion_drive(object *provider, const char *steps, char *out,
                                             long size)
{
    if (!provider || !steps)
        return -1;
    patcherview_initclass();
    juce::TextEditor editor;
    AutoCompletionComponent popup(nullptr, editor, provider, 0.0);
    std::ostringstream shown;
    std::istringstream lines(steps);
    for (std::string line; std::getline(lines, line);) {
        const std::string verb = line.substr(0, line.find(' '));
        const std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
        auto type = [&popup, &editor](char c) {
            popup.notifyKeyPressed(juce::KeyPress(c, {}, (juce::juce_wchar)c));
            editor.insertTextAtCaret(juce::String::charToString((juce::juce_wchar)c));
        };
        if (verb == "type") {
            for (char c : rest) {
                type(c);
                deliver_pending();
            }
        } else if (verb == "race") {
            // Keys faster than the notices: each key after the first is
            // typed before the notices of the first one's filling in arrive.
            for (size_t i = 0; i < rest.size(); i++) {
                if (i == 0)
                    type(rest[i]);
                else
                    juce::MessageManager::callAsync([type, c = rest[i]] { type(c); });
            }
            deliver_pending();
        } else if (verb == "backspace") {
            popup.notifyKeyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
            editor.deleteBackwards(false);
            deliver_pending();
        } else if (verb == "key") {
            popup.notifyKeyPressed(key_named(rest));
            deliver_pending();
        } else if (verb == "set") {
            // "set TEXT|CARET": the text as the user left it, then the
            // popup looks at it.
            const size_t bar = rest.rfind('|');
            editor.setText(juce::String::fromUTF8(rest.substr(0, bar).c_str()), false);
            editor.setCaretPosition(bar == std::string::npos ? editor.getTotalNumChars()
                                                             : std::stoi(rest.substr(bar + 1)));
            popup.tryToComplete(false);
        } else if (verb == "click") {
            // "click SECTION ROW": a click on a row of the first or second
            // section.
            std::istringstream a(rest);
            int section = 0, row = 0;
            a >> section >> row;
            void *s = popup.getSectionAtIndex(section);
            if (HierarchicalListBox *list = popup.getListBox()) {
                int flat = 0;
                list->sectionAndRowToRow(s, row, flat);
                list->selectRow(flat);
                juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
                popup.sectionItemClicked(s, row,
                                         juce::MouseEvent(source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                                          0.0f, list, list, juce::Time(), {},
                                                          juce::Time(), 1, false));
            }
            deliver_pending();
        } else if (verb == "show") {
            shown << "text=" << editor.getText() << " hl=" << editor.getHighlightedText()
                  << " caret=" << editor.getCaretPosition() << " list=" << popup.listBoxVisible()
                  << " mode=" << popup.getMode() << " tc=" << names(popup.getTextCompletion())
                  << " dt=" << names(popup.getDescriptionsTags())
                  << " chosen=" << popup.isRowChosen() << "\n";
        } else if (verb == "sections") {
            shown << "sections=" << popup.getNumSections();
            for (int i = 0; i < popup.getNumSections(); i++) {
                void *s = popup.getSectionAtIndex(i);
                shown << " [" << popup.getSectionHeaderName(s) << "|"
                      << (popup.isSectionOpen(s) ? "open" : "closed") << "|"
                      << popup.getNumRowsForSection(s) << "]";
            }
            shown << "\n";
        } else if (verb == "rows") {
            const int section = std::atoi(rest.c_str());
            void *s = popup.getSectionAtIndex(section);
            for (int r = 0; s && r < popup.getNumRowsForSection(s); r++) {
                juce::Image icon;
                juce::String text, detail;
                popup.getSectionItem(s, r, icon, text, detail);
                shown << text << " " << detail << "\n";
            }
        }
    }
    return textout_copy(shown.str(), out, size);
}

KIV_EXPORT long patcherview_find_drive(object *view, const char *steps, char *out, long size)
{
    t_patcherview *x = patcherview_cast(view);
    if (!x || !steps)
        return -1;
    auto &frame = g_frames[view];
    if (!frame) {
        frame = std::make_unique<StandInFrame>();
        frame->bar.setSize(600, 26);
    }
    // A view made at the address of a freed one gets the stand-in again.
    patcherview_setfindhost(view, frame.get());
    FindComponent &bar = frame->bar;
    std::ostringstream shown;
    std::istringstream lines(steps);
    for (std::string line; std::getline(lines, line);) {
        const std::string verb = line.substr(0, line.find(' '));
        const std::string rest = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
        if (verb == "find") {
            patcherview_find(view);
        } else if (verb == "text") {
            bar.getTextEditor().setText(juce::String::fromUTF8(rest.c_str()), true);
            deliver_pending();
        } else if (verb == "flags") {
            bar.setFindFlags(std::stoul(rest, nullptr, 0));
        } else if (verb == "width") {
            bar.setSize(std::atoi(rest.c_str()), 26);
            shown << "field=" << bar.getTextField().getWidth() << "\n";
        } else if (verb == "click") {
            juce::Button *b = rest == "next"        ? &bar.getNextButton()
                              : rest == "prev"      ? &bar.getPrevButton()
                              : rest == "selectall" ? &bar.getSelectAllButton()
                              : rest == "done"      ? &bar.getDoneButton()
                                                    : nullptr;
            if (b)
                bar.buttonClicked(b);
        } else if (verb == "return") {
            bar.textEditorReturnKeyPressed(bar.getTextEditor());
        } else if (verb == "escape") {
            bar.textEditorEscapeKeyPressed(bar.getTextEditor());
        } else if (verb == "reference") {
            patcherview_menu_reference(view, rest.empty() ? nullptr : rest.c_str());
        } else if (verb == "results2") {
            bar.findComponentLabelClicked(static_cast<FindComponentLabel &>(bar.getResultLabel2()));
        } else if (verb == "picture") {
            // "picture PATH": the bar as it paints, as a PNG file.
            if (probes::write_component_png(&bar, rest.c_str()) != 0)
                shown << "picture failed\n";
        } else if (verb == "show") {
            shown << "shown=" << frame->shown << " master=" << (bar.getFindMaster() == view) << " ["
                  << bar.getResultLabel1().getText() << "] [" << bar.getResultLabel2().getText()
                  << "] enabled=" << bar.getNextButton().isEnabled()
                  << bar.getPrevButton().isEnabled() << bar.getSelectAllButton().isEnabled()
                  << "\n";
        }
    }
    return textout_copy(shown.str(), out, size);
}

KIV_EXPORT long patcherview_circlemenu_probe(const char *what, const double *in, long n,
                                             t_jpopupmenu *popup, symbol **names, long count)
{
    auto arg = [&](long i) { return i < n && in ? in[i] : 0.0; };
    const std::string w = what ? what : "";
    if (w == "hit") {
        const t_rect r{arg(0), arg(1), arg(2), arg(3)};
        return CircleMenuComponent::isPointOverButton(r, arg(4), arg(5), arg(6)) ? 1 : 0;
    }
    if (w == "commandid")
        return CircleMenuComponent::commandItemId((long)arg(0));
    if (w == "enumid")
        return CircleMenuComponent::enumeratedItemId((long)arg(0), (long)arg(1));
    if (w == "inletid")
        return CircleMenuComponent::enumeratedItemId(
            CircleMenuComponent::inletMenuItemId((long)arg(0)), (long)arg(1));
    if (w == "menuitemof")
        return CircleMenuComponent::menuItemIdOf((long)arg(0));
    if (w == "palettealpha") {
        // in: ticks; the alpha in tenths after them.
        double alpha = 0.2, step = 0.1;
        for (long i = 0; i < (long)arg(0); i++)
            PaletteTargetComponent::pulse(alpha, step);
        return std::lround(alpha * 10);
    }
    if (w == "inspectorbounds") {
        // in: box x y height, zoom, answer index (0 x, 1 y, 2 size): in
        // hundredths of a canvas unit.
        double x = 0, y = 0, size = 0;
        InspectorButtonComponent::boundsFor(arg(0), arg(1), arg(2), BoxComponent::getMargin(),
                                            arg(3), x, y, size);
        const double v[] = {x, y, size};
        return std::lround(v[(size_t)std::clamp(arg(4), 0.0, 2.0)] * 100);
    }
    if (w == "enumerate")
        return CircleMenuComponent::addEnumeratedItems(popup, gensym("testcommand"),
                                                       gensym("Test Items"), (long)arg(0), count,
                                                       names, nullptr);
    return -1;
}

// What a view in a real window shows of its editing aids. "completion": the
// completion popup of the box being typed into (its editor's text and
// highlight, whether its list is on the desktop, the rows of its first
// section, and whether it sits under the editor's left edge). "findbar":
// the find bar of the view's frame (shown, its height, whether its field
// has the keyboard focus, its master is the view, its text, the first
// result label, where the content begins); "findescape" types Escape into
// the bar's field; "palettetarget": the palette's marker in canvas units;
// "modifymenu ID" opens the modify menu of the box with that id;
// "inspectorbutton ID" points at, presses and leaves an inspector button on
// that box, answering the clue's headline on entering and after leaving;
// "mousehider" whether the pointer is hidden for typing, "mousehider DX DY"
// the same after a mouse move that far from where it was hidden.
// "picture
// PNGPATH": the view's window with the completion popup drawn where it is
// on the screen.
KIV_EXPORT long patcherview_editaids_probe(object *view, const char *what, char *out, long size)
{
    t_patcherview *x = patcherview_cast(view);
    PatcherComponent *pc = x ? x->component : nullptr;
    if (!pc || !what)
        return -1;
    const std::string w = what;
    std::ostringstream shown;
    BoxComponent *edit = pc->getCurrentEditBox();
    auto *field =
        edit ? dynamic_cast<TextfieldComponent *>(edit->getTextfieldComponent()) : nullptr;
    AutoCompletionComponent *popup = field ? field->getAutoCompletion() : nullptr;
    if (w == "completion") {
        juce::TextEditor *e = edit ? edit->getTextEditor() : nullptr;
        if (!e)
            return textout_copy("edit=0\n", out, size);
        shown << "text=" << e->getText() << " hl=" << e->getHighlightedText()
              << " popup=" << (popup != nullptr);
        if (popup) {
            shown << " list=" << (popup->listBoxVisible() && popup->isOnDesktop()) << " rows=";
            void *first = popup->getSectionAtIndex(0);
            for (int r = 0; first && r < popup->getNumRowsForSection(first) && r < 5; r++) {
                juce::Image icon;
                juce::String text, detail;
                popup->getSectionItem(first, r, icon, text, detail);
                shown << (r ? "," : "") << text;
            }
            const juce::Point<int> at = e->getScreenPosition();
            shown << " under="
                  << (popup->getScreenX() == at.x && popup->getScreenY() >= at.y + e->getHeight());
            const int keep = juce::ComponentPeer::windowIsTemporary |
                             juce::ComponentPeer::windowIgnoresKeyPresses;
            juce::ComponentPeer *peer = popup->getPeer();
            shown << " keepskeys=" << (!peer || (peer->getStyleFlags() & keep) == keep);
        }
        shown << " focus=" << e->hasKeyboardFocus(false) << "\n";
    } else if (w == "completionlook") {
        // The popup's look changes, as when the interface colours change.
        if (!popup)
            return -1;
        popup->sendLookAndFeelChange();
        shown << "changed\n";
    } else if (w == "findbar") {
        PatcherFrameComponent *frame = static_cast<PatcherFrameComponent *>(x->frame);
        FindComponent *bar = frame ? frame->getFindComponent() : nullptr;
        if (!bar)
            return textout_copy("frame=0\n", out, size);
        shown << "shown=" << frame->isFindVisible() << " height=" << bar->getHeight()
              << " focus=" << bar->getTextEditor().hasKeyboardFocus(true)
              << " master=" << (bar->getFindMaster() == view) << " text=" << bar->getFindText()
              << " [" << bar->getResultLabel1().getText() << "] contenttop=" << pc->getY() << "\n";
    } else if (w == "palettetarget") {
        auto *target = dynamic_cast<ZoomableComponent *>(pc->getPaletteTarget());
        if (!target)
            return textout_copy("target=none\n", out, size);
        double bx = 0, by = 0, bw = 0, bh = 0;
        target->getBoundsCanvasRelative(bx, by, bw, bh);
        shown << "target=" << bx << "," << by << "," << bw << "," << bh << "\n";
    } else if (w.rfind("modifymenu ", 0) == 0) {
        // "modifymenu ID": the modify menu of that box, as its inspector
        // button opens it.
        object *box = jpatcher_getboxfromid(x->patcher, gensym(w.substr(11).c_str()));
        BoxComponent *bc = box ? pc->boxComponentFromBox(box) : nullptr;
        if (!bc)
            return -1;
        CircleMenuComponent::showModifyMenu(*bc, *pc);
        shown << "closed\n";
    } else if (w.rfind("inspectorbutton ", 0) == 0) {
        object *box = jpatcher_getboxfromid(x->patcher, gensym(w.substr(16).c_str()));
        BoxComponent *bc = box ? pc->boxComponentFromBox(box) : nullptr;
        if (!bc)
            return -1;
        auto button = std::make_unique<InspectorButtonComponent>(*bc);
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {},
                                 juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), {}, {},
                                 {}, {}, {}, button.get(), button.get(),
                                 juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1,
                                 false);
        const char *headline = nullptr, *text = nullptr;
        button->mouseEnter(e);
        jclue_getlast(&headline, &text);
        shown << "enter=" << (headline ? headline : "");
        button->mouseDown(e);
        button->mouseUp(e);
        button->mouseExit(e);
        jclue_getlast(&headline, &text);
        shown << " exit=" << (headline ? headline : "") << "\n";
    } else if (w == "viewbutton") {
        // The view's own inspector button: its box, what a press opens and
        // where it sits on the canvas.
        auto *b = dynamic_cast<InspectorButtonComponent *>(pc->getInspectorButton());
        if (!b) {
            shown << "button=none\n";
        } else {
            double bx = 0, by = 0, bw = 0, bh = 0;
            b->getBoundsCanvasRelative(bx, by, bw, bh);
            shown << "button=" << jbox_get_id(b->getBox().getObject())->name
                  << " objectlist=" << (b->actionIsObjectList() ? 1 : 0) << " at=" << bx + bw / 2
                  << "," << by + bh / 2 << "\n";
        }
    } else if (w.rfind("mousehider", 0) == 0) {
        MouseHider &hider = MouseHider::getInstance();
        int dx = 0, dy = 0;
        if (std::sscanf(w.c_str(), "mousehider %d %d", &dx, &dy) == 2)
            hider.showIfMoved(hider.getHiddenAt() + juce::Point<int>(dx, dy));
        shown << "hidden=" << (hider.isHidden() ? 1 : 0) << "\n";
    } else if (w == "findescape") {
        // Escape typed into the find bar's field, as the toolkit hands it on.
        PatcherFrameComponent *frame = static_cast<PatcherFrameComponent *>(x->frame);
        FindComponent *bar = frame ? frame->getFindComponent() : nullptr;
        if (!bar)
            return -1;
        bar->getTextEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        shown << "typed\n";
    } else if (w.rfind("picture ", 0) == 0) {
        juce::Component *top = pc->getTopLevelComponent();
        if (!top)
            return -1;
        juce::Image image = top->createComponentSnapshot(top->getLocalBounds(), true, 1.0f);
        if (popup && popup->isOnDesktop()) {
            juce::Graphics g(image);
            const juce::Point<int> at = popup->getScreenPosition() - top->getScreenPosition();
            g.drawImageAt(popup->createComponentSnapshot(popup->getLocalBounds(), true, 1.0f), at.x,
                          at.y);
        }
        if (probes::write_png(image, w.substr(8).c_str()) != 0)
            return -1;
        shown << "written\n";
    } else {
        return -1;
    }
    return textout_copy(shown.str(), out, size);
}

KIV_END_C
