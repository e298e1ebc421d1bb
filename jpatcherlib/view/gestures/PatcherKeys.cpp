// Keys in a patcher view. Keys typed into a box go to the box first (its
// object gets them in a locked view or with "unlockedinteraction"); all
// others reach the PatcherContentComponent, which hands them here. In an
// unlocked view the keys edit: arrows move the selection (by the grid or by
// one unit) or walk boxes and cords, Delete removes the selection, Tab
// clears it, Return or a typed key opens the one selected box for typing,
// and key commands (letters defined with "definecommand") act at the mouse.
// Every key then goes to the view's key delegate and, from a top-level
// view, to the "key" and "keyup" objects. Main thread only.

#include "jpatcherlib/graphics/jgraphics_internal.h"
#include "jpatcherlib/graphics/jinput.h"
#include "jpatcherlib/view/gestures/PatcherKeys.h"
#include "jpatcherlib/view/canvas/BoxComponent.h"
#include "jpatcherlib/view/canvas/PatcherComponent.h"
#include "jpatcherlib/view/canvas/PatcherContentComponent.h"
#include "jpatcherlib/view/patcherview.h"
#include "core/objects/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attribute_access.h"
#include "kiv/keycommands.h"
#include "kiv/jedit.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatcher_geometry.h"
#include "kiv/jpatchline.h"
#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/msgstack.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <algorithm>
#include <string>
#include <vector>

#if KIV_TEST_PROBES
#include "tests/probes/probes.h"
#endif

namespace {

symbol *S(const char *s) { return gensym(s); }

// Special keys as objects see them; any other key is its character.
struct KeyCodeEntry {
    int juce;
    long kiv;
};
const KeyCodeEntry kKeyCodes[] = {
    {juce::KeyPress::returnKey, 13},  {juce::KeyPress::tabKey, 9},
    {juce::KeyPress::escapeKey, 27},  {juce::KeyPress::backspaceKey, 8},
    {juce::KeyPress::deleteKey, 127}, {juce::KeyPress::spaceKey, 32},
    {juce::KeyPress::leftKey, 28},    {juce::KeyPress::rightKey, 29},
    {juce::KeyPress::upKey, 30},      {juce::KeyPress::downKey, 31},
    {juce::KeyPress::homeKey, 1},     {juce::KeyPress::endKey, 4},
    {juce::KeyPress::pageUpKey, 11},  {juce::KeyPress::pageDownKey, 12},
};

// The keys held down now, in the order they went down; shared by every view.
std::vector<juce::KeyPress> &keys_down()
{
    static std::vector<juce::KeyPress> down;
    return down;
}

int arrow_direction(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    return code == juce::KeyPress::upKey      ? 1
           : code == juce::KeyPress::downKey  ? 2
           : code == juce::KeyPress::leftKey  ? 3
           : code == juce::KeyPress::rightKey ? 4
                                              : 0;
}

std::vector<atom> atoms_of(const std::vector<object *> &objects)
{
    std::vector<atom> out(objects.size());
    for (size_t i = 0; i < objects.size(); i++)
        atom_setobj(&out[i], objects[i]);
    return out;
}

std::vector<object *> take_objects(long count, atom *atoms)
{
    std::vector<object *> out;
    for (long i = 0; i < count; i++)
        if (object *o = (object *)atom_getobj(atoms + i))
            if (std::find(out.begin(), out.end(), o) == out.end())
                out.push_back(o);
    sysmem_freeptr(atoms);
    return out;
}

// Cords entering (to = true) or leaving the boxes, in cord list order.
std::vector<object *> cords_of(object *patcher, const std::vector<object *> &boxes, bool to)
{
    std::vector<atom> a = atoms_of(boxes);
    long n = 0;
    atom *lines = nullptr;
    const long err = to ? jpatcher_getlinestoboxes(patcher, (long)a.size(), a.data(), &n, &lines)
                        : jpatcher_getlinesfromboxes(patcher, (long)a.size(), a.data(), &n, &lines);
    if (err != 0)
        return {};
    return take_objects(n, lines);
}

object *kiv_object() { return S("kiv")->thing; }

// The key-command record for the key's character, trying the other case
// when the first has none.
t_atomarray *lookup_keycommand(juce::juce_wchar c)
{
    object *kiv = kiv_object();
    if (!kiv || c <= ' ' || c > 0x7f)
        return nullptr;
    for (juce::juce_wchar ch :
         {c, juce::CharacterFunctions::isLowerCase(c) ? juce::CharacterFunctions::toUpperCase(c)
                                                      : juce::CharacterFunctions::toLowerCase(c)}) {
        const char text[2] = {(char)ch, 0};
        atom args[2], result;
        atom_setsym(args, S("patcher"));
        atom_setsym(args + 1, S(text));
        atom_setsym(&result, S(""));
        object_method_typed(kiv, S("lookupcommand"), 2, args, &result);
        if (atom_gettype(&result) != ATOM_OBJ || !atom_getobj(&result))
            continue;
        auto *record = (t_atomarray *)atom_getobj(&result);
        long count = 0;
        atom *atoms = nullptr;
        if (atomarray_getatoms(record, &count, &atoms) == 0 && count >= 3 &&
            atom_gettype(atoms + 2) == ATOM_SYM && *atom_getsym(atoms + 2)->name)
            return record;
    }
    return nullptr;
}

}  // namespace

long patcherkeys_keycode(const juce::KeyPress &key)
{
    for (const KeyCodeEntry &e : kKeyCodes)
        if (key.getKeyCode() == e.juce)
            return e.kiv;
    return key.getTextCharacter() ? (long)key.getTextCharacter() : (long)key.getKeyCode();
}

long patcherkeys_character(const juce::KeyPress &key)
{
    return key.getTextCharacter() ? (long)key.getTextCharacter() : patcherkeys_keycode(key);
}

// A key's modifiers never carry the mouse buttons.
long patcherkeys_modifiers(const juce::KeyPress &key, bool repeated)
{
    return kiv_modifiers_from_juce_modifier_keys(key.getModifiers().withoutMouseButtons(),
                                                 repeated ? 1 : 0);
}

juce::KeyPress patcherkeys_keypress(long code, long modifiers, long character)
{
    int juceCode = (int)code;
    for (const KeyCodeEntry &e : kKeyCodes)
        if (code == e.kiv)
            juceCode = e.juce;
    return juce::KeyPress(juceCode,
                          juce_modifiers_from_kiv_modifiers(modifiers).withoutMouseButtons(),
                          (juce::juce_wchar)character);
}

bool patcherkeys_debuggerholds() { return msg_debug_canstep() != 0; }

int patcherkeys_downcount() { return (int)keys_down().size(); }

bool patcherkeys_isrepeat(const juce::KeyPress &key)
{
    // The toolkit has no repeat flag: a press of a key that went down and
    // has not come up since is the key repeating.
    for (const juce::KeyPress &k : keys_down())
        if (k.getKeyCode() == key.getKeyCode())
            return juce::KeyPress::isKeyCurrentlyDown(key.getKeyCode());
    return false;
}

// ---- The patcher component's keys ----

bool PatcherComponent::keyPressed(const juce::KeyPress &, BoxComponent *)
{
    return getUnlockedInteraction() || getLocked();
}

bool PatcherComponent::focusGained(FocusChangeType, BoxComponent *)
{
    return getUnlockedInteraction() || getLocked();
}

bool PatcherComponent::sendKeyMessageToObject(object *o, const juce::KeyPress &key, symbol *message)
{
    method m = o ? zgetfn(o, message) : nullptr;
    if (!m)
        return false;
    const bool repeated = patcherkeys_isrepeat(key);
    return as_fn<long (*)(object *, object *, long, long, long)>(m)(
               o, view, patcherkeys_keycode(key), patcherkeys_modifiers(key, repeated),
               patcherkeys_character(key)) != 0;
}

void PatcherComponent::abandonPendingLine(bool) { pendingLines = false; }

juce::Point<double> PatcherComponent::getKeyCommandPoint()
{
    if (keyCommandPoint || !getPeer())
        return keyCommandPoint ? *keyCommandPoint : juce::Point<double>();
    const juce::Point<int> w = getWorldComponent().getMouseXYRelative();
    double x = 0, y = 0;
    worldToCanvas(w.x, w.y, x, y);
    return {x, y};
}

bool PatcherComponent::keyPressedFromContentComponent(const juce::KeyPress &key)
{
    const juce::juce_wchar ch = key.getTextCharacter();
    const bool hz = ch == 'H' || ch == 'Z' || ch == 'h' || ch == 'z';
    const bool escape = key.getKeyCode() == juce::KeyPress::escapeKey;
    // The pointer hides until the mouse moves (a window is needed for it).
    if (getPeer())
        juce::Desktop::getInstance().getMainMouseSource().hideCursor();
    if (hasPendingLines()) {
        if (escape) {
            abandonPendingLine(true);
            return true;
        }
        if (!hz)
            return true;
    }
    t_patcherview *v = patcherview_cast(view);
    const juce::ModifierKeys mods = key.getModifiers();
    const int direction = arrow_direction(key);
    bool handled = false;
    const bool pressing = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() && !hz;
    // Editing keys: refused answers at once, without the key delegate
    // or the key objects hearing of it.
    enum class Edit { refused, done, passed };
    auto edit = [&]() -> Edit {
        std::vector<object *> boxes = getSelectedBoxes(), lines = getSelectedLines();
        if (mods.isCommandDown()) {
            // Walks from the selected box to its neighbour on that side.
            if (!direction)
                return Edit::refused;
            object *next = nullptr;
            if (!boxes.empty())
                jpatcher_findnextbox(patcher, view, boxes.front(), direction, 0, nullptr, &next);
            else
                next = jpatcher_get_firstobject(patcher);
            if (!next)
                return Edit::refused;
            setSelectedLines({});
            setSelectedBoxes({next});
            return Edit::done;
        }
        if (mods.isAltDown() && !getPresentation() && direction) {
            if (lines.size() == 1 && boxes.size() != 1) {
                object *line = lines.front();
                object *from = jpatchline_get_box1(line), *to = jpatchline_get_box2(line);
                if (direction == 1 || direction == 2) {
                    setSelectedLines({});
                    setSelectedBoxes({direction == 1 ? from : to});
                } else {
                    std::vector<object *> near = cords_of(patcher, {from}, false);
                    for (object *l : cords_of(patcher, {to}, true))
                        if (std::find(near.begin(), near.end(), l) == near.end())
                            near.push_back(l);
                    auto at = std::find(near.begin(), near.end(), line);
                    long i = at == near.end() ? 0 : (long)(at - near.begin());
                    i = std::clamp(i + (direction == 3 ? -1L : 1L), 0L, (long)near.size() - 1);
                    if (!near.empty())
                        setSelectedLines({near[(size_t)i]});
                }
                return Edit::done;
            }
            if (boxes.size() == 1) {
                if (direction == 1 || direction == 2) {
                    std::vector<object *> found = cords_of(patcher, boxes, direction == 1);
                    setSelectedBoxes({});
                    setSelectedLines(found);
                }
                return Edit::done;
            }
        }
        if (key.getKeyCode() == juce::KeyPress::tabKey) {
            setSelectedBoxes({});
            setSelectedLines({});
            if (isShowing())
                grabKeyboardFocus();
            return Edit::done;
        }
        double gx = 1, gy = 1;
        const bool snap = v && v->gridsnap;
        if (snap != mods.isShiftDown())
            jpatcher_get_gridsize(patcher, &gx, &gy);
        if (direction && !boxes.empty() && !isActingOnBoxes()) {
            const double dx = direction == 3 ? -gx : direction == 4 ? gx : 0;
            const double dy = direction == 1 ? -gy : direction == 2 ? gy : 0;
            if (object *c = jpatcher_get_controller(patcher))
                jpatchercontroller_moveboxes(
                    c, S(getPresentation() ? "presentation_rect" : "patching_rect"), dx, dy,
                    (long)boxes.size(), boxes.data());
            return Edit::done;
        }
        const int code = key.getKeyCode();
        if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) &&
            (!boxes.empty() || !lines.empty())) {
            if (!patcherkeys_debuggerholds())
                deleteSelection();
            return Edit::done;
        }
        object *kiv = kiv_object();
        const bool autoedit = kiv && object_attr_getlong(kiv, S("autoboxedit_patching")) != 0;
        if (boxes.size() == 1 && lines.empty() && !escape &&
            (autoedit || code == juce::KeyPress::returnKey) && !mods.isCommandDown() &&
            !mods.isAltDown() && !patcherkeys_debuggerholds()) {
            BoxComponent *bc = boxComponentFromBox(boxes.front());
            if (bc && bc->beginEdit(&key)) {
                setSelectedBoxes({});
                return Edit::done;
            }
        }
        if (!patcherkeys_isrepeat(key))
            if (t_atomarray *record = lookup_keycommand(ch)) {
                long count = 0;
                atom *atoms = nullptr;
                atomarray_getatoms(record, &count, &atoms);
                symbol *message = atom_getsym(atoms + 2);
                if (message == S("nothing"))
                    return Edit::passed;
                if (interface_keycommand_enabled(record, jpatcher_get_classnamespace(patcher))) {
                    juce::Point<double> p = getKeyCommandPoint();
                    if (snap)
                        jpatcher_snappointtogrid(patcher, &p.x, &p.y);
                    // Key commands act where the pointer is (a new box goes
                    // under it).
                    if (method m = zgetfn(view, message))
                        as_fn<void (*)(object *, long, atom *, double, double)>(m)(
                            view, count - 3, atoms + 3, p.x, p.y);
                    return Edit::done;
                }
            }
        return Edit::passed;
    };
    if (!getLocked() && !pressing) {
        const Edit e = edit();
        if (e == Edit::refused)
            return false;
        handled = e == Edit::done;
    }
    if (v && v->keydelegate)
        handled = sendKeyMessageToObject(v->keydelegate, key, S("key"));
    if (patcherkeys_debuggerholds())
        return handled;
    const bool repeated = patcherkeys_isrepeat(key);
    const long c = patcherkeys_character(key), u = (long)key.getTextCharacter();
    const long m = patcherkeys_modifiers(key, repeated), k = patcherkeys_keycode(key);
    std::vector<juce::KeyPress> &down = keys_down();
    bool report = true;
    for (size_t i = down.size(); i-- > 0;)
        if (down[i].getKeyCode() == key.getKeyCode()) {
            if (repeated) {
                report = false;
            } else {
                const juce::KeyPress &was = down[i];
                kiv_unicodekeyup(patcherkeys_character(was), (long)was.getTextCharacter(),
                                 patcherkeys_modifiers(was, false), patcherkeys_keycode(was));
                down.erase(down.begin() + (long)i);
            }
            break;
        }
    const bool nested = &getTopLevelPatcherComponent() != this;
    if (report && !nested) {
        kiv_unicodekeydown(c, u, m, k);
        down.push_back(key);
    }
    if (escape && !handled && zgetfn(view, S("finddoneclicked")))
        object_method(view, S("finddoneclicked"));
    return handled;
}

bool PatcherComponent::keyStateChangedFromContentComponent(bool)
{
    std::vector<juce::KeyPress> &down = keys_down();
    t_patcherview *v = patcherview_cast(view);
    for (size_t i = down.size(); i-- > 0;) {
        const juce::KeyPress was = down[i];
        if (juce::KeyPress::isKeyCurrentlyDown(was.getKeyCode()) || was.isCurrentlyDown())
            continue;
        kiv_unicodekeyup(patcherkeys_character(was), (long)was.getTextCharacter(),
                         patcherkeys_modifiers(was, false), patcherkeys_keycode(was));
        down.erase(down.begin() + (long)i);
        if (v && v->keydelegate)
            sendKeyMessageToObject(v->keydelegate, was, S("keyup"));
    }
    return false;
}

// ---- The content component hands its keys to its patcher component ----

bool PatcherContentComponent::keyPressed(const juce::KeyPress &key)
{
    return owner.keyPressedFromContentComponent(key);
}

bool PatcherContentComponent::keyStateChanged(bool isKeyDown)
{
    owner.keyStateChangedFromContentComponent(isKeyDown);
    return false;
}

#if KIV_TEST_PROBES
// ---- For the tests, which reach the library through its C functions ----

// "press" (key code, modifiers, character[, x, y]): the key typed into the
// box being edited, or on the canvas (key commands at x, y); answers 1 when
// it was handled. "pendinglines" (flag): cords wait for their end or not.
// "downcount": the keys held down as the key objects know them. "dupspan":
// the span the next duplicate measures its displacement from.
KIV_EXPORT long patcherview_keys_probe(object *view, const char *what, double *io, long n)
{
    PatcherComponent *pc = patcherview_getcomponent(view);
    if (!pc || !what || !io || n < 1)
        return -1;
    const std::string w = what;
    if (w == "pendinglines") {
        pc->setPendingLines(io[0] != 0);
        return 0;
    }
    if (w == "downcount") {
        io[0] = patcherkeys_downcount();
        return 1;
    }
    if (w == "dupspan" && n >= 4) {
        const t_rect &r = pc->getLastDuplicateSpan();
        io[0] = r.x, io[1] = r.y, io[2] = r.width, io[3] = r.height;
        return 4;
    }
    const bool throughWindow = w == "windowpress";
    if ((w != "press" && !throughWindow) || n < 3)
        return -1;
    int code = (int)io[0];
    for (const KeyCodeEntry &e : kKeyCodes)
        if (e.kiv == (long)io[0])
            code = e.juce;
    const long m = (long)io[1];
    int flags = 0;
    if (m & 1)
        flags |= juce::ModifierKeys::commandModifier;
    if (m & 2)
        flags |= juce::ModifierKeys::shiftModifier;
    if (m & 4)
        flags |= juce::ModifierKeys::ctrlModifier;
    if (m & 8)
        flags |= juce::ModifierKeys::altModifier;
    const juce::KeyPress key(code, juce::ModifierKeys(flags), (juce::juce_wchar)io[2]);
    if (n >= 5)
        pc->setKeyCommandPoint(juce::Point<double>(io[3], io[4]));
    bool handled = false;
    if (throughWindow) {
        // As from the keyboard: to the window's focused part, then up to
        // the window and its menu shortcuts.
        juce::ComponentPeer *peer = pc->getPeer();
        if (!peer)
            return -1;
        handled = peer->handleKeyPress(key);
    } else if (BoxComponent *bc = pc->getCurrentEditBox(); bc && bc->getTextEditor())
        handled = bc->getTextEditor()->keyPressed(key);
    else
        handled = pc->getContentComponent().keyPressed(key);
    pc->setKeyCommandPoint(std::nullopt);
    return handled ? 1 : 0;
}
#endif  // KIV_TEST_PROBES
