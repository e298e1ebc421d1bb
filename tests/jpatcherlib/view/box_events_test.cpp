// A box component's keys, focus, hint and progress bar, and a box as a
// drop target, on a view without a window: keys reach the object only in a
// locked view and every key it heard go down also goes up for it (at the
// latest when the box loses the focus); the hint shows only to players; the
// progress bar sits inside the box; a colour dropped on a box sets its
// colour attribute in one undo step; a box played in an unlocked view hands
// the click to the child of its own component under it, and hears at the
// press of the focus the click gave it.

#include "headless_view.h"
#include "jpatcherlib/clue/clue_support.h"
#include "window_support.h"

#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/jbox.h"
#include "kiv/jclue.h"
#include "kiv/jdrag.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher_views.h"
#include "kiv/kivapplication.h"
#include "kiv/method.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"
#include "kiv/preferences.h"

#include <string>
#include <vector>

namespace {

using namespace kivtest;

// A user-interface box that logs what it hears and takes the key "a".
struct KeyBox {
    t_jbox box;
    char hint_disabled;
    t_jrgba bgcolor;
};

std::vector<std::string> &heard()
{
    static std::vector<std::string> log;
    return log;
}

long keybox_key(KeyBox *, object *, long code, long, long)
{
    heard().push_back("key " + std::to_string(code));
    return code == 'a';
}

long keybox_keyup(KeyBox *, object *, long code, long, long)
{
    heard().push_back("keyup " + std::to_string(code));
    return 0;
}

void keybox_focusgained(KeyBox *, object *) { heard().push_back("focusgained"); }
void keybox_focuslost(KeyBox *, object *) { heard().push_back("focuslost"); }
void keybox_hintdelay(KeyBox *, long *ms) { *ms = 250; }
void keybox_moved(KeyBox *, object *) { heard().push_back("moved"); }
long keybox_contextmenu(KeyBox *, object *, t_pt, long)
{
    heard().push_back("contextmenu");
    return 1;
}
long keybox_mousedown(KeyBox *, object *, t_pt, long)
{
    heard().push_back("mousedown");
    return 0;
}
long keybox_wheel(KeyBox *, object *, t_pt pt, long, double, double dy)
{
    heard().push_back("wheel " + std::to_string((int)pt.x) + " " + std::to_string((int)pt.y) + " " +
                      std::to_string((int)dy));
    return 1;
}

long keybox_filter(KeyBox *, object *, long *code, long *modifiers, long *character)
{
    heard().push_back("filter " + std::to_string(*code) + " " + std::to_string(*modifiers));
    if (*character == 'x')
        return 0;
    if (*character == 'a')
        *code = *character = 'b';
    if (*code == 13)
        *modifiers &= ~2L;
    return 1;
}

void listener_heard(object *, object *box, object *) { heard().push_back(jbox_get_id(box)->name); }

// A patcher's box listener that logs which box it hears about.
void *listener_new()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.boxlistener", nullptr, nullptr, sizeof(object), nullptr, 0, 0);
        for (const char *name : {"boxmouseenter", "boxmousemove", "boxmouseleave"})
            class_addmethod(k, as_method(listener_heard), name, ATOM_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return object_alloc(c);
}

void *keybox_new(symbol *, long argc, atom *argv);
void keybox_free(KeyBox *x) { jbox_free(&x->box); }

kivclass *keybox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.keybox", as_method(keybox_new), as_method(keybox_free),
                                sizeof(KeyBox), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(keybox_key), "key", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_keyup), "keyup", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_focusgained), "focusgained", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_focuslost), "focuslost", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_hintdelay), "gethintdelay", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_moved), "boxscreenrectchanged", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_contextmenu), "boxcontextmenu", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_mousedown), "mousedown", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_wheel), "mousewheel", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_filter), "keyfilter", ATOM_CANT, 0);
        class_addattr(k, (object *)attr_offset_new("hint_disabled", S("char"), 0, nullptr, nullptr,
                                                   offsetof(KeyBox, hint_disabled)));
        class_addattr(k, (object *)attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(KeyBox, bgcolor)));
        class_attr_addattr_parse(k, S("bgcolor"), "style", S("symbol"), 0, "rgba");
        class_attr_addattr_parse(k, S("bgcolor"), "label", S("symbol"), 0, "\"Background Color\"");
        class_attr_addattr_parse(k, S("bgcolor"), "save", S("long"), 0, "1");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

KeyBox *keybox_make(kivclass *c, long argc, atom *argv)
{
    KeyBox *x = (KeyBox *)object_alloc(c);
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    x->bgcolor = {0.2, 0.2, 0.2, 1};
    attr_dictionary_process(x, (t_dictionary *)object_dictionaryarg(argc, argv));
    jbox_ready(&x->box);
    return x;
}

void *keybox_new(symbol *, long argc, atom *argv)
{
    return keybox_make(keybox_class(), argc, argv);
}

// A box played in an unlocked view too ("wantsunlockedinteraction").
long playbox_wants(KeyBox *, object *, t_pt, long) { return 1; }
void *playbox_new(symbol *, long argc, atom *argv);

kivclass *playbox_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.playbox", as_method(playbox_new), as_method(keybox_free),
                                sizeof(KeyBox), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, as_method(playbox_wants), "wantsunlockedinteraction", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_mousedown), "mousedown", ATOM_CANT, 0);
        class_addmethod(k, as_method(keybox_focusgained), "focusgained", ATOM_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *playbox_new(symbol *, long argc, atom *argv)
{
    return keybox_make(playbox_class(), argc, argv);
}

std::string patch(int locked)
{
    return std::string(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": )") +
           std::to_string(locked) + R"(,
  "boxes": [{"box": {"kivclass": "kivtest.keybox", "id": "k", "hint": "turns it up",
     "patching_rect": [40.0, 50.0, 80.0, 30.0]}}]}})";
}

class BoxEvents : public HeadlessViewTest
{
protected:
    void load(int locked)
    {
        keybox_class();
        doc = patch(locked);
        open(doc.c_str());
        heard().clear();
    }
    long ask(const char *what, std::vector<double> in = {}, std::string *text = nullptr)
    {
        double io[8] = {0};
        for (size_t i = 0; i < in.size() && i < 8; i++)
            io[i] = in[i];
        char buffer[256] = "";
        const long n = patcherview_boxevents_probe(view, box("k"), what, io, 8, buffer, 256);
        if (text)
            *text = buffer;
        last.assign(io, io + (n > 0 ? n : 0));
        return n < 0 ? -1 : n == 0 ? 0 : (long)io[0];
    }
    long key(char c) { return ask("key", {(double)c, (double)c}); }

    std::string doc;
    std::vector<double> last;
};

TEST_F(BoxEvents, KeysReachTheObjectInALockedViewAndEachGoesUpOnce)
{
    load(1);
    EXPECT_EQ(key('a'), 1) << "the object takes a";
    EXPECT_EQ(key('b'), 0) << "and leaves b to the patcher";
    EXPECT_EQ(key('a'), 1);
    // Nothing is held down in a headless run: both keys are let go, the
    // last pressed first, and each only once.
    ask("keysreleased");
    ask("keysreleased");
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"key 97", "key 98", "key 97", "keyup 98", "keyup 97"}));
}

TEST_F(BoxEvents, AKeyStillHeldWhenTheBoxLosesTheFocusGoesUpThen)
{
    load(1);
    EXPECT_EQ(ask("wantsfocus"), 0) << "a player's click leaves it, unless canhilite";
    ask("focusgained");
    EXPECT_EQ(ask("hasfocus"), 1);
    key('c');
    ask("focuslost");
    EXPECT_EQ(ask("hasfocus"), 0);
    EXPECT_EQ(heard(),
              (std::vector<std::string>{"focusgained", "key 99", "keyup 99", "focuslost"}));
}

TEST_F(BoxEvents, AnUnlockedViewKeepsKeysAndFocusForEditing)
{
    load(0);
    EXPECT_EQ(ask("wantsfocus"), 1) << "an editor's click takes the keyboard";
    EXPECT_EQ(key('a'), 0);
    ask("focusgained");
    EXPECT_EQ(ask("hasfocus"), 0);
    ask("focuslost");
    EXPECT_TRUE(heard().empty());
}

TEST_F(BoxEvents, TheHintShowsToPlayersOnlyWithTheObjectsDelayBelowTheBox)
{
    load(1);
    std::string tip;
    EXPECT_EQ(ask("tooltip", {}, &tip), 11);
    EXPECT_EQ(tip, "turns it up");
    EXPECT_EQ(ask("tipdelay"), 250);
    object_attr_setchar(box("k"), S("hint_disabled"), 1);
    EXPECT_EQ(ask("tooltip", {}, &tip), 0);
    EXPECT_EQ(tip, "");

    // Centred under the box, its centre half its height below the bottom
    // (integer halves toward zero).
    struct Case {
        std::vector<double> in, out;
    };
    for (const Case &c :
         {Case{{100, 50, 80, 30, 40, 20}, {120, 90}}, Case{{100, 50, 81, 30, 41, 21}, {120, 90}},
          Case{{0, 0, 10, 10, 60, 16}, {-25, 18}}}) {
        ask("tipplace", c.in);
        EXPECT_EQ(last, c.out);
    }
}

// While the mouse is over a box its annotation is in the clue window, under
// a headline that names what it is about; leaving clears it, and a box
// without one leaves the clue as it was.
TEST_F(BoxEvents, TheAnnotationIsTheClueWhileTheMouseIsOverTheBox)
{
    load(1);
    object *k = box("k");
    jclue_writetext(0, "before", "kept");
    EXPECT_EQ(ask("mouse", {0}), 1);
    EXPECT_EQ(last_clue(), (LastClue{"before", "kept", 0})) << "no annotation, no clue";
    ask("mouse", {1});

    jbox_set_annotation(k, "turns the level up");
    symbol *description = object_attr_getsym(k, S("description"));
    struct Case {
        const char *varname, *named;
        long invisible;
        LastClue shown;
    } cases[] = {
        {"", nullptr, 0, {description ? description->name : "", "turns the level up", 1}},
        {"knob", nullptr, 0, {"kivtest.keybox (knob)", "turns the level up", 1}},
        {"knob", "Level", 0, {"Level", "turns the level up", 1}},
        {"knob", "Level", 1, {"Level", "turns the level up", 0}},
    };
    for (const Case &c : cases) {
        object_attr_setsym(k, S("varname"), S(c.varname));
        if (c.named && !object_attr_get(k, S("annotation_name")))
            object_addattr_parse(k, "annotation_name", S("symbol"), 0, c.named);
        if (c.invisible)
            object_attr_addattr_parse(k, S("annotation_name"), "invisible", S("long"), 0, "1");
        EXPECT_EQ(ask("mouse", {0}), 1);
        EXPECT_EQ(last_clue(), c.shown) << c.varname << " " << (c.named ? c.named : "");
        EXPECT_EQ(ask("mouse", {1}), 0);
        EXPECT_EQ(last_clue().headline + last_clue().text, "");
    }
}

TEST_F(BoxEvents, AnUnlockedViewShowsNoHint)
{
    load(0);
    std::string tip = "x";
    EXPECT_EQ(ask("tooltip", {}, &tip), 0);
    EXPECT_EQ(tip, "");
}

TEST_F(BoxEvents, TheProgressBarSitsInsideTheBoxUntilStopped)
{
    load(0);
    EXPECT_EQ(ask("progress"), 0);
    double value = 0.25;
    object_method(view, S("startprogress"), box("k"), &value);
    ASSERT_EQ(ask("progress"), 1);
    const std::vector<double> first = last;
    const double m = first[5];
    EXPECT_GT(m, 0);
    // Inside the box: the component's margin on every side.
    EXPECT_EQ(first[1], m);
    EXPECT_EQ(first[2], m);
    EXPECT_EQ(first[3], 80);
    EXPECT_EQ(first[4], 30);
    // A second start keeps the one bar; stop takes it away.
    double other = 0.5;
    object_method(view, S("startprogress"), box("k"), &other);
    ask("progress");
    EXPECT_EQ(last, first);
    object_method(view, S("stopprogress"), box("k"));
    EXPECT_EQ(ask("progress"), 0);
    object_method(view, S("stopprogress"), box("k"));
    EXPECT_EQ(ask("progress"), 0);
}

TEST_F(BoxEvents, AColourDroppedOnABoxSetsItsColourAsOneUndoStep)
{
    load(0);
    // An object name is not for this box: the patcher below makes a box.
    const std::string name = jdrag_url_tostring("object:print");
    EXPECT_EQ(patcherview_dragprobe(view, "boxinterested", name.c_str(), 60, 60), 0);

    const std::string text = jdrag_color_tostring(S("bgcolor"), 1, 0, 0, 1);
    t_jdrag *drag = jdrag_fromstring(text.c_str());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(patcherview_dragprobe(view, "boxinterested", text.c_str(), 60, 60), 1);
    ASSERT_EQ(jdrag_getactioncount(drag), 1);
    symbol *message = nullptr;
    const char *description = nullptr;
    object *receiver = nullptr;
    void *argument = nullptr;
    jdrag_getaction(drag, 0, &message, &description, &receiver, &argument);
    EXPECT_EQ(message, S("drag_applycolor"));
    EXPECT_STREQ(description, "Set Background Color");
    EXPECT_EQ(argument, (void *)S("bgcolor"));

    // The box shows the drag over it until the drop.
    EXPECT_EQ(patcherview_dragprobe(view, "boxenter", text.c_str(), 60, 60), 0);
    EXPECT_EQ(((t_jbox *)box("k"))->b_draghilite, 1);
    EXPECT_EQ(patcherview_dragprobe(view, "boxdrop", text.c_str(), 60, 60), 0);
    EXPECT_EQ(((t_jbox *)box("k"))->b_draghilite, 0);
    t_jrgba c{};
    object_attr_getjrgba(box("k"), S("bgcolor"), &c);
    EXPECT_EQ((std::vector<double>{c.red, c.green, c.blue}), (std::vector<double>{1, 0, 0}));
    object *controller = jpatcher_get_controller(patcher);
    EXPECT_EQ(jpatchercontroller_getundosize(controller), 1);
    jpatchercontroller_undo(controller);
    object_attr_getjrgba(box("k"), S("bgcolor"), &c);
    EXPECT_DOUBLE_EQ(c.red, 0.2);

    // A colour picked for an attribute the box lacks asks with a menu.
    const std::string other = jdrag_color_tostring(S("textcolor"), 0, 1, 0, 1);
    EXPECT_EQ(patcherview_dragprobe(view, "boxinterested", other.c_str(), 60, 60), 1);
    EXPECT_EQ(object_attr_getlong(jdrag_fromstring(other.c_str()), S("forcemenu")), 1);
}

TEST_F(BoxEvents, ABoxInALockedViewTakesNoColour)
{
    load(1);
    const std::string colour = jdrag_color_tostring(S("bgcolor"), 1, 0, 0, 1);
    EXPECT_EQ(patcherview_dragprobe(view, "boxinterested", colour.c_str(), 60, 60), 0);
    EXPECT_EQ(patcherview_dragprobe(view, "boxinterested", colour.c_str(), 300, 250), -1)
        << "no box there";
}

// The patcher's box listeners hear the mouse over a box; an object that
// asks is told when its box moves on the screen.
TEST_F(BoxEvents, BoxListenersHearTheMouseAndTheObjectHearsItsBoxMove)
{
    load(0);
    object *listener = (object *)listener_new();
    jpatcher_addboxlistener(patcher, listener);
    for (double stage : {0, 1, 2})
        ask("hover", {stage});
    EXPECT_EQ(heard(), (std::vector<std::string>{"k", "k", "k"}));
    jpatcher_removeboxlistener(patcher, listener);
    object_free(listener);

    heard().clear();
    t_rect r = {60, 70, 80, 30};
    jbox_set_patching_rect(box("k"), &r);
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().back(), "moved");
}

// The object's "keyfilter" (the box's text editor asks it for every key)
// reads and changes keys as system codes and modifiers: it turns a into
// b, Shift-Return into plain Return, and swallows x.
TEST_F(BoxEvents, AKeyFilterReadsAndChangesKeysInTheSystemsTerms)
{
    load(0);
    struct Case {
        std::vector<double> in, out;
    };
    for (const Case &c :
         {Case{{'a', 0, 'a'}, {1, 'b', 0, 'b'}}, Case{{13, 2, 13}, {1, 13, 0, 13}},
          Case{{30, 0, 0}, {1, 30, 0, 30}}, Case{{'x', 0, 'x'}, {0, 'x', 0, 'x'}}}) {
        ask("filter", c.in);
        EXPECT_EQ(last, c.out) << c.in[0];
    }
    EXPECT_EQ(heard(), (std::vector<std::string>{"filter 97 0", "filter 13 2", "filter 30 0",
                                                 "filter 120 0"}));
}

// In a locked view a popup click goes to the object's own menu first; with
// help in locked patchers, Option with the click skips that menu for the
// box's. Either way it never plays the object: no "mousedown".
TEST_F(BoxEvents, APopupClickInALockedViewGoesToTheObjectsMenuUnlessHelpIsAsked)
{
    load(1);
    const long kRightButton = 32, kOption = 8;
    const long saved = preferences_getlong("helpinlockedpatchers");
    for (long help : {0L, 1L}) {
        preferences_setlong("helpinlockedpatchers", help);
        heard().clear();
        patcherview_mouseevent(view, "down", 60, 60, kRightButton | kOption, 1);
        patcherview_mouseevent(view, "up", 60, 60, kRightButton | kOption, 1);
        EXPECT_EQ(heard(),
                  help ? std::vector<std::string>{} : std::vector<std::string>{"contextmenu"})
            << help;
    }
    preferences_setlong("helpinlockedpatchers", saved);
}

// The wheel over a box in a locked view reaches the object at the box's
// own point.
TEST_F(BoxEvents, TheWheelReachesAPlayedObjectAtItsPoint)
{
    load(1);
    EXPECT_EQ(ask("wheel", {60, 60, 3}), 0);
    EXPECT_EQ(heard(), std::vector<std::string>{"wheel 20 10 3"});
}

// A box whose own component holds a child, played in an unlocked view:
// the press on the child goes to it with the rest of the click, not to the
// object; Command-Shift plays the object itself.
TEST_F(BoxEvents, AnUnlockedPlayHandsTheClickToTheChildUnderIt)
{
    playbox_class();
    doc = R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0,
  "boxes": [{"box": {"kivclass": "kivtest.playbox", "id": "k",
     "patching_rect": [40.0, 50.0, 80.0, 30.0]}}]}})";
    open(doc.c_str());
    heard().clear();
    // The child covers the box's left half (the component has a margin of 7).
    ASSERT_EQ(ask("contain", {7, 7, 40, 30}), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "down", 50, 60, 0, 1), 0);
    EXPECT_EQ(ask("child"), 1);
    EXPECT_EQ(last, (std::vector<double>{1, 0, 0, 1}));
    ASSERT_EQ(patcherview_mouseevent(view, "drag", 52, 62, 0, 1), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "up", 52, 62, 0, 1), 0);
    ask("child");
    EXPECT_EQ(last, (std::vector<double>{1, 1, 1, 0})) << "the release ends the target";
    EXPECT_EQ(heard(), std::vector<std::string>{});

    ASSERT_EQ(patcherview_mouseevent(view, "down", 50, 60, 1 | 2, 1), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "up", 50, 60, 1 | 2, 1), 0);
    ask("child");
    EXPECT_EQ(last[0], 1) << "the child is passed by";
    EXPECT_EQ(heard(), std::vector<std::string>{"mousedown"});
}

// The click on a box played in an unlocked view takes the keyboard focus
// before the press is known to play the object; the object hears of the
// focus at the press (a real window: the focus needs one).
TEST(BoxEventsWindow, APlayedBoxHearsOfTheFocusItHasAtThePress)
{
    if (!with_display())
        return;
    kivapplication_init();
    playbox_class();
    object *patcher = open_window_patcher(
        "box_focus.kivpat", "80.0, 80.0, 320.0, 160.0",
        R"({"box": {"kivclass": "kivtest.playbox", "id": "k", "patching_rect": [40.0, 40.0, 80.0, 30.0]}})");
    ASSERT_NE(patcher, nullptr);
    run_for(300);
    object *view = jpatcher_get_firstview(patcher);
    object *box = jpatcher_getboxfromid(patcher, gensym("k"));
    ASSERT_NE(box, nullptr);
    heard().clear();
    double io[4] = {0};
    ASSERT_EQ(patcherview_boxevents_probe(view, box, "grabfocus", io, 4, nullptr, 0), 1);
    ASSERT_EQ(io[0], 1);
    EXPECT_EQ(heard(), std::vector<std::string>{}) << "not yet: the view is not played";
    ASSERT_EQ(patcherview_mouseevent(view, "down", 60, 50, 0, 1), 0);
    ASSERT_EQ(patcherview_mouseevent(view, "up", 60, 50, 0, 1), 0);
    EXPECT_EQ(heard(), (std::vector<std::string>{"focusgained", "mousedown"}));
    object_method(patcher, gensym("wclose"));
    run_for(100);
}

}  // namespace
