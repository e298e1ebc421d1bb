// The receiver's messages whose handlers arrived with the subsystems they
// call: each answers instead of saying it is missing, the loadbang hold
// writes its result, the recent lists answer nothing while empty, the
// interface colours take exactly five atoms, and an unknown message gets the
// kernel's usual line.

#include "core/startup/kiv_receiver.h"
#include "kiv/jgraphics.h"
#include "kiv/interface.h"
#include "kiv/jmenu.h"
#include "kiv/registry.h"

using namespace kivtest;

// No reply is read here: the test passes when no console line carries the missing-subsystem text.
// The made-up paths, receiver and colour let a handler complain in its own words without failing
// the test.
TEST_F(KivReceiver, MessagesWithTheirSubsystemAnswer)
{
    struct Case {
        const char *selector;
        std::vector<atom> args;
    };
    const Case cases[] = {
        {"loadbangsuspend", {}},
        {"loadbangresume", {}},
        {"recentfile", {Sy("JSON"), Sy("/nowhere/x.kivpat"), L(5)}},
        {"recentproject", {Sy("mPrj"), Sy("/nowhere/x.kivproj")}},
        {"sendrecentlist", {Sy("nobody-listens")}},
        {"sendrecentprojectlist", {Sy("nobody-listens")}},
        {"dumpxpcolls", {L(0)}},
        {"setscrollmultiplier", {F(1.0)}},
        {"debugrepaints", {L(0)}},
        {"coalescerepaintrectangles", {L(1)}},
        {"triggerrepaintsfrommainthread", {L(0)}},
        {"setcolor", {Sy("no-such-colour"), F(0), F(0), F(0), F(1)}},
        {"mempagealign", {L(1)}},
        {"mempagealign", {}},
    };
    for (const Case &c : cases) {
        // A fresh capture for each case, opened before the send, ties a failing line to the
        // selector that SCOPED_TRACE names.
        ConsoleCapture console;
        send(c.selector, c.args);
        SCOPED_TRACE(c.selector);
        for (const std::string &line : console.texts())
            EXPECT_EQ(line.find("not available in this build"), std::string::npos) << line;
    }
}

TEST_F(KivReceiver, LoadbangHoldWritesItsResult)
{
    for (const char *selector : {"loadbangsuspend", "loadbangresume"}) {
        atom result;
        // The symbol is a sentinel: a handler that leaves the result alone would still show
        // ATOM_SYM, so an unwritten result cannot pass for a written 0.
        atom_setsym(&result, gensym("untouched"));
        object_method_typed(kiv(), gensym(selector), 0, nullptr, &result);
        EXPECT_EQ(atom_gettype(&result), ATOM_LONG) << selector;
        EXPECT_EQ(atom_getlong(&result), 0) << selector;
    }
}

TEST_F(KivReceiver, EmptyRecentListsSendNothing)
{
    for (const char *selector : {"sendrecentlist", "sendrecentprojectlist"})
        EXPECT_EQ(ask(selector), "(nothing)") << selector;
}

TEST_F(KivReceiver, SetColorTakesANameAndFourValues)
{
    t_jrgba before{};
    symbol *colour = nullptr;
    // Any registered interface colour will do.
    for (const char *candidate : {"toolbar_background", "toolbar_button_on"})
        if (jcolor_getcolor(gensym(candidate), &before, nullptr) == 0) {
            // The successful lookup has also filled "before", which the last send needs to put the
            // colour back.
            colour = gensym(candidate);
            break;
        }
    if (!colour)
        GTEST_SKIP() << "no interface colours registered";
    struct Case {
        std::vector<atom> args;
        bool changes;
    };
    const Case cases[] = {
        {{Sy(colour->name), F(0.25), F(0.5), F(0.75)}, false},
        {{Sy(colour->name), F(0.25), F(0.5), F(0.75), F(1), F(1)}, false},
        {{F(1), F(0.25), F(0.5), F(0.75), F(1)}, false},
        {{Sy(colour->name), F(0.25), F(0.5), F(0.75), F(0.5)}, true},
    };
    for (const Case &c : cases) {
        send("setcolor", c.args);
        t_jrgba now{};
        jcolor_getcolor(colour, &now, nullptr);
        // 0.25 and 0.5 are exact in binary floating point, so == is dependable here. The five-atom
        // case sets red 0.25 and alpha 0.5, which makes the left side true.
        EXPECT_EQ(now.red == 0.25 && now.alpha == 0.5, c.changes) << c.args.size();
    }
    // Puts the found colour back for whatever reads it next. The checks above are EXPECTs, so a
    // failed case still reaches this line.
    send("setcolor",
         {Sy(colour->name), F(before.red), F(before.green), F(before.blue), F(before.alpha)});
}

TEST_F(KivReceiver, UnknownMessagesGetTheUsualLine)
{
    ConsoleCapture console;
    send("nosuchmessage", {L(1)});
    EXPECT_TRUE(console.contains("doesn't understand \"nosuchmessage\""));
}

TEST_F(KivReceiver, SupportReportGoesToTheClipboardAsJson)
{
    send("copysupportinfotoclipboard");
    long length = 0;
    // The call gets the handle itself, not the text pointer, so it can resize the block; *text is
    // therefore read after the call.
    t_handle text = sysmem_newhandle(0);
    ASSERT_EQ(systemclip_gettext(&length, (char **)text), 0);
    // Built from the returned length, so the text needs no terminator.
    std::string json(*text, (size_t)length);
    sysmem_freehandle(text);
    // The quotes belong to the search text, so a longer key that merely contains one of these
    // names does not match. The values are not checked.
    for (const char *key :
         {"\"platform\"", "\"eventinterval\"", "\"overdrive\"", "\"mixerlatency\""})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
}

// A document opened to the front is shown again while it lives and loaded
// anew once it is freed: the receiver hears its "free".
TEST_F(KivReceiver, DocumentsOpenedToTheFrontAreForgottenWhenFreed)
{
    kivtest::TempTree tree;
    tree.file("front.kivpat",
              R"({"patcher":{"globalpatchername":"h45cfront","boxes":[],"lines":[]}})");
    // Finds a patcher by its global name in the registered table. A missing table and an unknown
    // name both give null, so the ASSERT_NE after the first open also shows that the table exists.
    auto patcher_named = [](const char *global) -> object * {
        auto *table =
            (t_hashtab *)object_findregistered(gensym("nobox"), gensym("__pattr_marker_tab"));
        object *found = nullptr;
        if (!table || hashtab_lookup(table, gensym(global), &found) != 0)
            return nullptr;
        return found;
    };
    std::vector<atom> args{Sy("h45c-front"), Sy("front.kivpat"), L(tree.id())};
    send("openfilefront", args);
    object *first = patcher_named("h45cfront");
    ASSERT_NE(first, nullptr);
    // The name given to "openfilefront" is not bound to the document; the receiver has to remember
    // the pair in another way.
    EXPECT_EQ(gensym("h45c-front")->thing, nullptr);
    send("openfilefront", args);
    // "[1]" is the suffix a second patcher of the same global name would carry, so null here means
    // that no second copy was loaded.
    EXPECT_EQ(patcher_named("h45cfront[1]"), nullptr);
    object_free(first);
    EXPECT_EQ(patcher_named("h45cfront"), nullptr);
    // "first" is dangling from here on, so the new document is fetched by name. The two pointers
    // are not compared, since the allocator may hand out the same address again.
    send("openfilefront", args);
    object *again = patcher_named("h45cfront");
    ASSERT_NE(again, nullptr);
    object_free(again);
}
