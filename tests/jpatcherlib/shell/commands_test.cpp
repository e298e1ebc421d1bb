// Commands: the shortcut grammar, item ids, the state, enable and text of a
// command's items, the enable query and dispatch to each kind of receiver.

#include "jpatcherlib/clue/clue_support.h"
#include "support/temp_tree.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/dictobj.h"
#include "kiv/filetypes.h"
#include "kiv/jclue.h"
#include "kiv/jcommand.h"
#include "kiv/jmenu.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::as_method;

namespace {

// Runs jmenu_parseshortcut over a table of texts, then checks on one command that setting a new
// shortcut replaces the one it was created with.
TEST(Shortcut, GrammarTable)
{
    // One shortcut text with the fields the parser must fill in. In the function key rows the
    // number goes in fkey while key holds the same value, 16, whichever F key it is.
    struct Case {
        const char *text;
        int kind;
        int64_t key;
        int fkey, modifiers, glyph;
    };
    // A word the grammar doesn't know is dropped without spoiling the rest: "Shift-Z" still yields
    // Z, only without the modifier. Modifier words combine into one mask, so opt, shift and ctrl
    // together give 7. "F" alone is a plain letter, but once something follows it the rest must be
    // a usable number, hence no shortcut for "F0" and "Fx". The byte 0xe9 is 233, which as a
    // signed char is 233 - 256 = -23.
    const Case cases[] = {
        {"Z", JSHORTCUT_COMMANDKEY, 'Z', 0, 0, 0},
        {"shift-Z", JSHORTCUT_COMMANDKEY, 'Z', 0, JSHORTCUT_SHIFT, 0},
        // only the lower-case words count
        {"Shift-Z", JSHORTCUT_COMMANDKEY, 'Z', 0, 0, 0},
        {"alt-O", JSHORTCUT_COMMANDKEY, 'O', 0, JSHORTCUT_ALT, 0},
        {"opt-shift-ctrl-K", JSHORTCUT_COMMANDKEY, 'K', 0, 7, 0},
        {"ctrl-F5", JSHORTCUT_FUNCTIONKEY, 16, 5, JSHORTCUT_CTRL, 0},
        {"F12", JSHORTCUT_FUNCTIONKEY, 16, 12, 0, 0},
        {"shift-F1", JSHORTCUT_FUNCTIONKEY, 16, 1, JSHORTCUT_SHIFT, 0},
        {"F0", JSHORTCUT_NONE, 0, 0, 0, 0},
        {"Fx", JSHORTCUT_NONE, 0, 0, 0, 0},
        {"F99999", JSHORTCUT_NONE, 0, 0, 0, 0},  // no function key that large
        {"F", JSHORTCUT_COMMANDKEY, 'F', 0, 0, 0},
        {"del", JSHORTCUT_COMMANDKEY, 9, 0, 0, 23},
        {"shift-del", JSHORTCUT_COMMANDKEY, 9, 0, JSHORTCUT_SHIFT, 23},
        {"\xe9", JSHORTCUT_COMMANDKEY, -23, 0, 0, 0},  // the last byte, signed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        t_jshortcut s;
        jmenu_parseshortcut(gensym(c.text), &s);
        EXPECT_EQ(s.kind, c.kind);
        // When there is no shortcut only the kind is compared, so the zeros in those rows say
        // nothing about the other fields.
        if (c.kind == JSHORTCUT_NONE)
            continue;
        EXPECT_EQ(s.key, c.key);
        EXPECT_EQ(s.fkey, c.fkey);
        EXPECT_EQ(s.modifiers, c.modifiers);
        EXPECT_EQ(s.glyph, c.glyph);
    }
    // The eighth argument is the shortcut, so this command starts out with S and the check below
    // would notice if it survived.
    t_jcommand *c = jcommand_new(gensym("t_key"), nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, gensym("S"), 0, 0);
    jcommand_setshortcut(c, gensym(""));
    t_jshortcut s;
    jcommand_getshortcut(c, &s);
    EXPECT_EQ(s.kind, JSHORTCUT_NONE);
}

// A receiver that logs every message it gets and answers "updatecommand"
// from a set of enabled command names.
struct Receiver {
    // The object header has to come first, because object_alloc hands back an object pointer and
    // the methods receive the same address as a Receiver.
    object ob;
};
// Shared by all receivers. A line holds the message and its arguments but not which receiver got
// it, so tests tell targets apart by using a different message for each.
std::vector<std::string> g_log;
// Names for which receiver_updatecommand answers 1. It is read at the time of the query, so a test
// must fill it before asking.
std::vector<std::string> g_enabled;
// What every receiver's "getassoc" returns. It lets a command aimed at "owner" get from the window
// it is given to the owner object.
object *g_assoc = nullptr;

// Joins the selector and its arguments with single spaces, so message t_hide with argument 7 is
// logged as "t_hide 7". A symbol with an empty name adds just its space, which shows up as two
// spaces in a row. Atoms that aren't symbols are read as integers.
void *receiver_anything(Receiver *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i) {
        line += " ";
        if (atom_gettype(argv + i) == ATOM_SYM)
            line += atom_getsym(argv + i)->name;
        else
            line += std::to_string(atom_getlong(argv + i));
    }
    g_log.push_back(line);
    return nullptr;
}

long receiver_updatecommand(Receiver *, symbol *command, long *)
{
    for (const std::string &name : g_enabled)
        if (name == command->name)
            return 1;
    return 0;
}

void *receiver_getassoc(Receiver *) { return g_assoc; }

// Makes a new class on each call, which is why the name must be unique. With answers false the
// class has no "updatecommand" method, so an enable query gets no answer at all, which differs
// from being told 0. The caller frees the object.
object *make_receiver(bool answers)
{
    std::string name = kivtest::unique_name(answers ? "answers" : "silent");
    kivclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Receiver), nullptr, 0);
    class_addmethod(c, as_method(receiver_anything), "anything", ATOM_GIMME, 0);
    class_addmethod(c, as_method(receiver_getassoc), "getassoc", ATOM_CANT, 0);
    if (answers)
        class_addmethod(c, as_method(receiver_updatecommand), "updatecommand", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return object_alloc(c);
}

// Builds a command whose label is the same text as its message, so an item's text can be checked
// against the message name. The enumeration message, when given, goes to the same target as the
// command.
t_jcommand *command(const char *message, const char *target, long flags = 0,
                    const char *enummsg = nullptr, const char *invmsg = nullptr,
                    const char *invlabel = nullptr)
{
    // Keeps a null as a null symbol, so an optional part that is left out stays absent instead of
    // becoming a symbol.
    auto sym = [](const char *s) { return s ? gensym(s) : nullptr; };
    return jcommand_new(gensym(message), gensym(message), sym(target),
                        sym(enummsg ? target : nullptr), sym(enummsg), sym(invmsg), sym(invlabel),
                        nullptr, flags, 0);
}

// Sets up three answering receivers, each reached by its own route: one bound to the symbol
// t_receiver, one returned by "getassoc", and one passed in as the window.
struct Dispatch : testing::Test {
    void SetUp() override
    {
        g_log.clear();
        g_enabled.clear();
        receiver = make_receiver(true);
        gensym("t_receiver")->thing = receiver;
        owner = make_receiver(true);
        g_assoc = owner;
        window = make_receiver(true);
    }
    void TearDown() override
    {
        // The symbol and g_assoc are cleared before the objects are freed, so no later lookup by
        // name or association can reach freed memory.
        gensym("t_receiver")->thing = nullptr;
        g_assoc = nullptr;
        object_free(receiver);
        object_free(owner);
        object_free(window);
    }
    object *receiver, *owner, *window;
};

TEST_F(Dispatch, EachTargetReachesItsReceiver)
{
    t_jmenu *m = jmenu_new(gensym("t_dispatch"), gensym("D"), nullptr, nullptr, 0, 0, 0, nullptr);
    t_jmenuitem *named = jmenu_add(m, command("t_named", "t_receiver"));
    t_jmenuitem *onwindow = jmenu_add(m, command("t_onwindow", "window"));
    t_jmenuitem *onowner = jmenu_add(m, command("t_onowner", "owner"));
    // Nothing is bound to t_nobody, so dispatch finds no receiver and must return -1.
    t_jmenuitem *unbound = jmenu_add(m, command("t_unbound", "t_nobody"));
    long id = jmenuitem_getid(named);
    EXPECT_EQ(jmenu_process(id, window), 0);
    EXPECT_EQ(jmenu_process(jmenuitem_getid(onwindow), window), 0);
    EXPECT_EQ(jmenu_process(jmenuitem_getid(onowner), window), 0);
    EXPECT_EQ(jmenu_process(jmenuitem_getid(unbound), window), -1);
    EXPECT_EQ(jmenu_process(999999, window), -1);
    // "owner" without a context has no receiver
    EXPECT_EQ(jmenu_command_process(jcommand_lookup(gensym("t_onowner")), nullptr, 0, nullptr), -1);
    // Each message carries the id of its item as the argument. The three failed dispatches add no
    // line, so the log has exactly three.
    const std::vector<std::string> expected = {
        "t_named " + std::to_string(id), "t_onwindow " + std::to_string(jmenuitem_getid(onwindow)),
        "t_onowner " + std::to_string(jmenuitem_getid(onowner))};
    EXPECT_EQ(g_log, expected);
    // No target window remains set once the dispatches are over, although each was given one.
    EXPECT_EQ(jmenu_gettargetwind(), nullptr);
}

TEST_F(Dispatch, TogglesInverseLabelsAndEnumeratedCommands)
{
    t_jmenu *m = jmenu_new(gensym("t_kinds"), gensym("K"), nullptr, nullptr, 0, 0, 0, nullptr);
    t_jcommand *toggle =
        command("t_toggle", "t_receiver", JCOMMAND_FLAG_TOGGLE | JCOMMAND_FLAG_CHECKED);
    t_jmenuitem *titem = jmenu_add(m, toggle);
    EXPECT_EQ(jmenuitem_getcheck(titem), 1);  // the initial state shows on a new item
    EXPECT_EQ(jmenu_command_process(toggle, titem, 0, nullptr), 0);
    EXPECT_EQ(jmenu_command_process(toggle, nullptr, 0, nullptr), 0);  // no item: nothing sent
    EXPECT_EQ(jmenuitem_getcheck(titem), 1);  // the receiver sets the mark, not the dispatch

    t_jcommand *inv = command("t_show", "t_receiver", 0, nullptr, "t_hide", "Hide");
    t_jmenuitem *iitem = jmenu_add(m, inv);
    // Inversion is switched by the command's name. While it is on the inverse message t_hide goes
    // out, and after switching it off t_show does; the value 7 is passed along either way.
    jmenu_command_invert(gensym("t_show"), 1);
    jmenu_command_process(inv, iitem, 7, nullptr);
    jmenu_command_invert(gensym("t_show"), 0);
    jmenu_command_process(inv, iitem, 7, nullptr);

    // Unlike the toggle, an enumerated command is sent even without an item. Its value 3 arrives
    // as the second argument, after a symbol that prints as nothing, which explains the two spaces
    // in the expected line.
    t_jcommand *en = command("t_pick", "t_receiver", 0, "t_fill");
    jmenu_command_process(en, nullptr, 3, nullptr);
    const std::vector<std::string> expected = {"t_toggle 0", "t_hide 7", "t_show 7", "t_pick  3 0"};
    EXPECT_EQ(g_log, expected);
}

TEST_F(Dispatch, EnableQueryAndMenuUpdate)
{
    t_jmenu *m = jmenu_new(gensym("t_update"), gensym("U"), nullptr, nullptr, 0, 0, 0, nullptr);
    t_jmenuitem *on = jmenu_add(m, command("t_on", "t_receiver"));
    t_jmenuitem *off = jmenu_add(m, command("t_off", "t_receiver"));
    t_jmenuitem *owned = jmenu_add(m, command("t_owned", "owner"));
    object *silent = make_receiver(false);
    gensym("t_silent")->thing = silent;
    t_jmenuitem *unknown = jmenu_add(m, command("t_unknown", "t_silent"));
    g_enabled = {"t_on", "t_owned"};
    // Disabled beforehand so that the last check means something: an update that enabled items it
    // got no answer for would turn this one back on.
    jmenuitem_enable(unknown, 0);
    // The query has three results: 1 for enabled, 0 for disabled, and -1 when there is no receiver
    // to ask or the receiver has no "updatecommand" method. t_owned goes from -1 to 1 merely by
    // being given a context.
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("t_on")), nullptr), 1);
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("t_off")), nullptr), 0);
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("t_owned")), nullptr), -1);
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("t_owned")), owner), 1);
    EXPECT_EQ(jcommand_getenable(jcommand_lookup(gensym("t_unknown")), nullptr), -1);
    jmenu_command_settext(gensym("t_on"), gensym("Changed"));
    EXPECT_STREQ(jmenuitem_gettext(on)->name, "Changed");
    jmenu_update(m, owner);
    EXPECT_STREQ(jmenuitem_gettext(on)->name, "t_on");  // the update puts the label back
    EXPECT_EQ(jmenuitem_getenabled(on), 1);
    EXPECT_EQ(jmenuitem_getenabled(off), 0);
    EXPECT_EQ(jmenuitem_getenabled(owned), 1);
    EXPECT_EQ(jmenuitem_getenabled(unknown), 0);  // cannot tell: left as it was
    gensym("t_silent")->thing = nullptr;
    object_free(silent);
}

// One command sits in two menus, so changes made by command name must reach both items. The sums
// check the pair at once: 2 when both are on, 0 when both are off.
TEST(Commands, StateEnableAndIdsOfEveryItem)
{
    t_jmenu *a = jmenu_new(gensym("t_a"), gensym("A"), nullptr, nullptr, 0, 0, 0, nullptr);
    t_jmenu *b = jmenu_new(gensym("t_b"), gensym("B"), nullptr, nullptr, 0, 0, 0, nullptr);
    t_jcommand *c = command("t_state", "kiv");
    t_jmenuitem *ia = jmenu_add(a, c), *ib = jmenu_add(b, c);
    EXPECT_EQ(jmenu_command_setstate(gensym("t_state"), 1), 0);
    EXPECT_EQ(jmenuitem_getcheck(ia) + jmenuitem_getcheck(ib), 2);
    long state = 0;
    EXPECT_EQ(jmenu_command_getstate(gensym("t_state"), &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(jmenu_command_enable(gensym("t_state"), 0), 0);
    EXPECT_EQ(jmenuitem_getenabled(ia) + jmenuitem_getenabled(ib), 0);
    // Selects by target instead of by command name, and so turns both items back on after the
    // disable above.
    jmenu_command_enableall_fortarget(gensym("kiv"), 1);
    EXPECT_EQ(jmenuitem_getenabled(ia) + jmenuitem_getenabled(ib), 2);
    // The unary plus converts each lambda to a plain function pointer. Without it every lambda has
    // its own type and the list could not be deduced. Each call names a command that doesn't exist
    // and must return -1.
    for (auto op : {+[] { return jmenu_command_setstate(gensym("t_none"), 1); },
                    +[] { return jmenu_command_enable(gensym("t_none"), 1); },
                    +[] { return jmenu_command_settext(gensym("t_none"), gensym("x")); },
                    +[] { return jmenu_command_invert(gensym("t_none"), 1); },
                    +[] {
                        long s;
                        return jmenu_command_getstate(gensym("t_none"), &s);
                    }})
        EXPECT_EQ(op(), -1);

    // Ordinary items count up; the editing commands keep the toolkit's ids,
    // the id table naming the last item made.
    long first = jmenuitem_getid(ia);
    EXPECT_EQ(jmenuitem_getid(ib), first + 1);
    jmenu_add(a, jcommand_lookup(gensym("copy")));
    t_jmenuitem *copy2 = jmenu_add(b, jcommand_lookup(gensym("copy")));
    EXPECT_EQ(jmenuitem_getid(copy2), 4100);
    EXPECT_EQ(jmenuitem_fromid(4100), copy2);
    // A fixed id is taken only while it is free.
    jmenu_command_setid(gensym("t_state"), FOUR_CHAR_CODE('q', 'u', 'i', 't'));
    // The quit id is already in use, so the request changes nothing and the command still reports
    // the id of ib, its most recent item. The free id 77 is accepted and can be looked up.
    EXPECT_EQ(jcommand_getid(c), jmenuitem_getid(ib));
    jmenu_command_setid(gensym("t_state"), 77);
    EXPECT_EQ(jcommand_getid(c), 77);
    EXPECT_EQ(jcommand_fromid(77), c);
}

// A command's hover help: its entry in the clue file's "commands" under its
// clue name (else its message), headed by the entry's headline, else the
// text the caller gives, else the label; no entry clears the window.
TEST(CommandClue, TheCommandsEntryIsShownHeadedAsItCanBe)
{
    kivtest::TempTree folder;
    folder.file("clues.json", R"({"clues":[{"class":"commands","elements":[
        {"id":"t_headed","head":"Headed","text":"headed body"},
        {"id":"t_other","text":"found by its clue name"},
        {"id":"t_bare","text":"bare body"}]}]})");
    ASSERT_EQ(jclue_interface_fromfile("clues.json", folder.id()), 0);
    // Hides the helper of the same name above, since these commands need a separate label and a
    // clue name. The dictionary is freed as soon as the command is built, so the command has to
    // work without it.
    auto command = [](const char *json) {
        t_dictionary *d = nullptr;
        EXPECT_EQ(dictobj_dictionaryfromstring(&d, json, 1, nullptr), 0) << json;
        t_jcommand *c = jcommand_fromdictionary(d);
        object_free(d);
        return c;
    };
    t_jcommand *headed = command(R"({"message":"t_headed","label":"Headed Label"})");
    t_jcommand *named = command(R"({"message":"t_named","label":"Named","cluename":"t_other"})");
    t_jcommand *bare = command(R"({"message":"t_bare","label":"Bare Label"})");
    t_jcommand *none = command(R"({"message":"t_none","label":"None"})");
    struct Case {
        t_jcommand *command;
        const char *text;
        kivtest::LastClue shown;
    };
    // Traces the order of headings: t_headed ignores the caption because its entry has a headline,
    // t_bare uses the caption when there is one and its label otherwise. A missing entry or a null
    // command shows empty text even with a caption.
    const Case cases[] = {
        {headed, "Caption", {"Headed", "headed body", 0}},
        {named, nullptr, {"Named", "found by its clue name", 0}},
        {bare, "Caption", {"Caption", "bare body", 0}},
        {bare, nullptr, {"Bare Label", "bare body", 0}},
        {none, "Caption", {"", "", 0}},
        {nullptr, "Caption", {"", "", 0}},
    };
    for (const Case &c : cases) {
        // Fills the window first, so a clue that was really cleared can be told from one that was
        // never touched.
        jclue_writetext(0, "before", "before");
        jcommand_showclue(c.command, c.text);
        EXPECT_EQ(kivtest::last_clue(), c.shown)
            << (c.command ? jcommand_getmessage(c.command)->name : "none");
    }
    // This command was never added to a menu, so it is given a fresh id here for the lookup by id.
    // That route passes no caption, and the entry's headline is shown.
    jmenu_command_setid(gensym("t_headed"), jmenu_id_new(headed));
    jclue_writetext(0, "before", "before");
    jmenu_showcmdclue(jcommand_getid(headed));
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{"Headed", "headed body", 0}));
}

}  // namespace
