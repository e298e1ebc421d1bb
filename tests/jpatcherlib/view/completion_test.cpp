// Object-name completion: the order of the candidates (exact match, history,
// preferred names), the popup's inline filling and Backspace, the second
// query's type by the word's length, the argument and attribute modes with
// their headers, filtering and replacement, the message box's single
// section, and clicks in a box's editor reaching its object and the popup.
// The provider is a small test object answering from a table.

#include "jpatcherlib/view/gestures/CompletionOrder.h"
#include "jpatcherlib/view/headless_view.h"

#include "core/internal/callcast.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher_services.h"
#include "kiv/jbox.h"
#include "kiv/json.h"
#include "kiv/object.h"
#include "kiv/patcherview.h"
#include "probes/probes.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(const std::vector<symbol *> &names)
{
    std::vector<std::string> out;
    for (symbol *s : names)
        out.push_back(s->name);
    return out;
}

TEST(CompletionOrder, ExactMatchHistoryWinnersThenTheRest)
{
    struct Case {
        const char *what;
        std::vector<const char *> names;
        const char *word;
        std::vector<std::pair<const char *, long>> history;
        std::vector<const char *> winners;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"exact match ignoring case comes first, once",
         {"metronome", "Metro", "metro", "ametro"},
         "metro",
         {},
         {},
         {"Metro", "metronome", "metro", "ametro"}},
        {"a winner among the prefix names takes the top row",
         {"prepend", "print", "prob", "sprintf"},
         "pr",
         {},
         {"print", "sprintf"},
         {"print", "prepend", "prob", "sprintf"}},
        {"history outranks winners; counts order the history rows",
         {"prepend", "print", "prob", "sprintf", "zpr"},
         "pr",
         {{"prob", 2}, {"prepend", 5}, {"zpr", 9}},
         {"print"},
         {"prepend", "prob", "zpr", "print", "sprintf"}},
        {"without prefix names the other history, then a winner",
         {"aa", "bb", "cc"},
         "x",
         {{"cc", 1}},
         {},
         {"cc", "aa", "bb"}},
        {"no prefix, no history: the first other winner",
         {"aa", "bb", "cc"},
         "x",
         {},
         {"bb"},
         {"bb", "aa", "cc"}},
    };
    for (const Case &c : cases) {
        std::vector<symbol *> names, kinds;
        for (const char *n : c.names) {
            names.push_back(S(n));
            kinds.push_back(S((std::string("kind-") + n).c_str()));
        }
        t_hashtab *history = nullptr;
        if (!c.history.empty()) {
            history = hashtab_new(0);
            for (auto &[name, count] : c.history)
                hashtab_storelong(history, S(name), count);
        }
        CompletionWinners winners;
        for (const char *w : c.winners)
            winners.insert(S(w));
        completion_order(names, kinds, c.word, history, c.winners.empty() ? nullptr : &winners);
        EXPECT_EQ(texts(names), c.expected) << c.what;
        for (size_t i = 0; i < names.size(); i++)
            EXPECT_EQ(std::string(kinds[i]->name), std::string("kind-") + names[i]->name) << c.what;
        if (history)
            object_free(history);
    }
}

TEST(CompletionOrder, WinnersComeFromEveryGroupAndLosersPreferNothing)
{
    t_dictionary *d = dictionary_fromjson(
        R"({"timing": {"winners": ["metro", "delay"], "losers": ["metrognome"]},
            "text": {"winners": ["print"]}, "empty": {}})");
    ASSERT_NE(d, nullptr);
    CompletionWinners w = completion_readwinners(d);
    EXPECT_EQ(w, (CompletionWinners{S("metro"), S("delay"), S("print")}));
    object_free(d);
}

// ---- The popup, with a provider answering from a table ----

struct Provider {
    object ob;
};

const std::vector<const char *> kClasses = {"pack", "pak", "print", "prepend", "append", "sprintf"};
std::vector<long> g_queryTypes;

long provider_tokenmode(Provider *x, const char *text, long cursor, long *start)
{
    return jnewobj_tokenmode(&x->ob, text, cursor, start);
}

void provider_replace(Provider *x, symbol *name, const char *text, long caret, char **out, long *s,
                      long *e)
{
    jnewobj_replacenametext(&x->ob, name, text, caret, out, s, e);
}

void provider_query(Provider *, const char *word, long type, long *count, symbol ***names,
                    symbol ***kinds, t_hashtab **history)
{
    g_queryTypes.push_back(type);
    *history = nullptr;
    std::vector<symbol *> found;
    for (const char *c : kClasses) {
        const bool prefix = strncmp(c, word, strlen(word)) == 0;
        if ((type == 0 && prefix) || (type != 0 && !prefix && strstr(c, word)))
            found.push_back(S(c));
    }
    *count = (long)found.size();
    if (found.empty())
        return;
    *names = (symbol **)sysmem_newptr((long)(found.size() * sizeof(symbol *)));
    *kinds = (symbol **)sysmem_newptr((long)(found.size() * sizeof(symbol *)));
    for (size_t i = 0; i < found.size(); i++) {
        (*names)[i] = found[i];
        (*kinds)[i] = S("object");
    }
}

// The six-word records the popup reads: arguments (name, full name, type,
// digest, description, optional) and attributes (name, type, description,
// digest, marked, count).
struct Record {
    const void *w[6];
};

void provider_arguments(Provider *, symbol *cls, long *count, Record **out)
{
    *count = 0;
    *out = nullptr;
    if (cls != S("pack"))
        return;
    *out = (Record *)sysmem_newptrclear(2 * sizeof(Record));
    (*out)[0] = {{S("list-elements"), nullptr, "list", nullptr, "initial values", (void *)1}};
    (*out)[1] = {{S("count"), nullptr, "int", nullptr, "how many", nullptr}};
    *count = 2;
}

void provider_attributes(Provider *, symbol *cls, long *count, Record **out)
{
    *count = 0;
    *out = nullptr;
    if (cls != S("pack"))
        return;
    *out = (Record *)sysmem_newptrclear(3 * sizeof(Record));
    (*out)[0] = {{S("fontsize"), "float", "size", "The font size", nullptr, (void *)1}};
    (*out)[1] = {{S("Fontface"), "int", "face", "TEXT_HERE", nullptr, (void *)1}};
    (*out)[2] = {{S("color"), "float", "colour", nullptr, nullptr, (void *)4}};
    *count = 3;
}

kivclass *provider_class(const char *name)
{
    static std::vector<kivclass *> made;
    kivclass *c = class_findbyname(S("nobox"), S(name));
    if (c)
        return c;
    c = class_new(name, nullptr, nullptr, sizeof(Provider), nullptr, 0);
    class_addmethod(c, as_method(provider_tokenmode), "tokenmode", ATOM_CANT, 0);
    class_addmethod(c, as_method(provider_replace), "replacenametext", ATOM_CANT, 0);
    class_addmethod(c, as_method(provider_query), "autocompletion_query", ATOM_CANT, 0);
    class_addmethod(c, as_method(provider_arguments), "getargumentinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(provider_attributes), "getattributeinfo", ATOM_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

// The lines the popup shows after the steps.
std::vector<std::string> drive(const char *providerClass, const char *steps)
{
    object *provider = (object *)object_alloc(provider_class(providerClass));
    std::vector<char> out(8192);
    EXPECT_GE(patcherview_completion_drive(provider, steps, out.data(), (long)out.size()), 0);
    object_free(provider);
    std::vector<std::string> lines;
    std::string all = out.data();
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        lines.push_back(all.substr(at, end - at));
        at = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

TEST(CompletionPopup, FillsTheBestNameInAndBackspaceFillsNothing)
{
    const std::vector<std::string> shown =
        drive("completiontestprovider", "type pr\nshow\n"
                                        "backspace\nshow\n"
                                        "set |0\ntype pri\nkey tab\nshow\n"
                                        "key down\nshow\n"
                                        "key shiftdown\nshow\n"
                                        "key escape\nshow");
    ASSERT_EQ(shown.size(), 6u);
    // The first name beginning with "pr" is filled in after the caret,
    // its added characters highlighted.
    EXPECT_EQ(shown[0],
              "text=print hl=int caret=2 list=1 mode=0 tc=print,prepend dt=sprintf chosen=1");
    // Backspace takes the highlighted rest away and highlights the
    // character before it; nothing is filled in again.
    EXPECT_EQ(shown[1], "text=pr hl=r caret=2 list=1 mode=0 tc=print,prepend dt=sprintf chosen=1");
    // Tab accepts the filled-in suggestion: the caret goes to its end.
    EXPECT_EQ(shown[2], "text=print hl= caret=5 list=1 mode=0 tc=print dt=sprintf chosen=1");
    // Down and Shift+Down put the next and previous rows' names in.
    EXPECT_EQ(shown[3].substr(0, 12), "text=sprintf");
    EXPECT_EQ(shown[4].substr(0, 10), "text=print");
    EXPECT_NE(shown[5].find("list=0"), std::string::npos);
}

TEST(CompletionPopup, KeysTypedWhileANameIsFilledInAreKept)
{
    // "p" fills in a name that does not go on with "re"; the "r" and "e"
    // come before the popup's own notices of that filling in, as on a
    // loaded machine, and the filled-in name must not come back over them.
    const std::vector<std::string> shown = drive("completiontestprovider", "race pre\nshow");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].substr(0, 25), "text=prepend hl=pend care") << shown[0];
}

TEST(CompletionPopup, SecondQueryTypeFollowsTheWordLength)
{
    struct Case {
        const char *steps;
        std::vector<long> types;
    };
    for (const Case &c : {Case{"set pa|2", {0, 1}}, Case{"set pac|3", {0, 2}}}) {
        g_queryTypes.clear();
        drive("completiontestprovider", c.steps);
        EXPECT_EQ(g_queryTypes, c.types) << c.steps;
    }
    EXPECT_NE(drive("completiontestprovider", "set zzz|3\nshow")[0].find("list=0"),
              std::string::npos);
}

TEST(CompletionPopup, ArgumentsAndFilteredAttributes)
{
    const std::vector<std::string> shown =
        drive("completiontestprovider", "set pack 1 2|8\nsections\nrows 0\nrows 1\n"
                                        "set pack 1 @fo 2 3|10\nsections\nrows 1\n"
                                        "click 1 1\nshow\n"
                                        "set print 1|7\nshow");
    const std::vector<std::string> expected = {
        "sections=2 [pack Arguments (2)|open|2] [pack Attributes (3)|closed|3]",
        "list-elements (list)", "count (int, required)", "@fontsize (float) - The font size",
        "@Fontface (int)", "@color (4 floats)",
        // Only attributes beginning with "fo" (any case) stay listed.
        "sections=2 [pack Arguments (2)|closed|2] [pack Attributes (3)|open|2]",
        "@fontsize (float) - The font size", "@Fontface (int)",
        // Choosing one replaces the "@" word, keeps what follows it and
        // leaves the caret after the name.
        "text=pack 1 @Fontface 2 3 hl= caret=16 list=1 mode=2 tc= dt= chosen=0",
        // A class without information closes the list.
        "text=print 1 hl= caret=7 list=0 mode=1 tc= dt= chosen=0"};
    EXPECT_EQ(shown, expected);
}

TEST(CompletionPopup, AMessageBoxShowsOnlyTextCompletion)
{
    EXPECT_EQ(drive("message", "set pr|2\nsections")[0], "sections=1 [Text Completion|open|2]");
    EXPECT_EQ(drive("completiontestprovider", "set pr|2\nsections")[0],
              "sections=2 [Text Completion|open|2] [Descriptions and Tags|open|1]");
}

}  // namespace

// ---- Clicks in a box being typed into ----

// A text box that edits when unlocked, answers the completion protocol and
// records what the clicks in its editor tell it.
struct ClickText {
    t_jbox box;
};

struct ClickSeen {
    long index, character;
    std::string word;
};
std::vector<ClickSeen> g_clicks;
// Where the caret was each time the popup looked at the text.
std::vector<long> g_clickLooks;

void clicktext_mousedownonchar(ClickText *, object *, long index, long character, const char *word)
{
    g_clicks.push_back({index, character, word ? word : ""});
}

void clicktext_query(ClickText *, const char *, long, long *count, symbol ***, symbol ***,
                     t_hashtab **history)
{
    *count = 0;
    *history = nullptr;
}

long clicktext_tokenmode(ClickText *x, const char *text, long cursor, long *start)
{
    g_clickLooks.push_back(cursor);
    return jnewobj_tokenmode((object *)x, text, cursor, start);
}

void *clicktext_new(symbol *, long argc, atom *argv);
void clicktext_free(ClickText *x) { jbox_free(&x->box); }

kivclass *clicktext_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("kivtest.clicktext", as_method(clicktext_new), as_method(clicktext_free),
                      sizeof(ClickText), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, JBOX_TEXTFIELD);
        class_addmethod(k, as_method(clicktext_mousedownonchar), "mousedownonchar", ATOM_CANT, 0);
        class_addmethod(k, as_method(clicktext_query), "autocompletion_query", ATOM_CANT, 0);
        class_addmethod(k, as_method(clicktext_tokenmode), "tokenmode", ATOM_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *clicktext_new(symbol *, long argc, atom *argv)
{
    ClickText *x = (ClickText *)object_alloc(clicktext_class());
    jbox_new(&x->box, JBOX_TEXTFIELD, argc, argv);
    x->box.b_object = (object *)x;
    object_attr_setchar(jbox_get_textfield((object *)x), gensym("editwhenunlocked"), 1);
    jbox_ready(&x->box);
    return x;
}

class CompletionClicks : public kivtest::HeadlessViewTest
{
protected:
    void SetUp() override
    {
        clicktext_class();
        open(R"({"patcher": {"rect": [0.0, 0.0, 400.0, 300.0], "locked": 0, "boxes": [
   {"box": {"kivclass": "kivtest.clicktext", "id": "obj-1",
            "patching_rect": [20.0, 30.0, 300.0, 22.0]}}]}})");
        g_clicks.clear();
        g_clickLooks.clear();
    }
    void click(double x, double y)
    {
        ASSERT_EQ(patcherview_mouseevent(view, "down", x, y, 0, 1), 0);
        ASSERT_EQ(patcherview_mouseevent(view, "up", x, y, 0, 1), 0);
    }
};

// A click in the editor tells the object the character and word at the
// caret, and the completion popup looks at the text again from there.
TEST_F(CompletionClicks, TheObjectHearsTheCharacterAndTheListFollows)
{
    object_method(view, gensym("insertboxtext"), box("obj-1"), "pack 1 22");
    ASSERT_NE(object_attr_getobj(view, gensym("editbox")), nullptr);
    g_clickLooks.clear();
    struct Case {
        double x;
        long index;
        char character;
        const char *word;
    };
    // The left edge puts the caret before the first character; past the
    // text's end it goes to the end, where the last character is told.
    for (const Case &c : {Case{25, 0, 'p', "pack"}, Case{310, 9, '2', "22"}}) {
        g_clicks.clear();
        click(c.x, 41);
        ASSERT_EQ(g_clicks.size(), 1u) << c.x;
        EXPECT_EQ(g_clicks[0].index, c.index) << c.x;
        EXPECT_EQ(g_clicks[0].character, c.character) << c.x;
        EXPECT_EQ(g_clicks[0].word, c.word) << c.x;
    }
    EXPECT_EQ(g_clickLooks, (std::vector<long>{0, 9}));
}

// An empty text tells the object nothing; a box that is not edited takes
// no clicks into its text at all.
TEST_F(CompletionClicks, NothingIsToldWithoutText)
{
    click(100, 41);
    EXPECT_TRUE(g_clicks.empty());
    atom a;
    atom_setobj(&a, box("obj-1"));
    object_method_typed(view, gensym("begineditbox"), 1, &a, nullptr);
    click(100, 41);
    EXPECT_TRUE(g_clicks.empty());
}
