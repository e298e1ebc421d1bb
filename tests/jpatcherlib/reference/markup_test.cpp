// The markup box: its text laid out into runs (bold, italic, fonts, colours,
// links, line breaks, owner elements, escapes, whitespace), read through the
// tests' recording sink; a parse fault keeping the runs before it; what a
// clicked link does (listener, whole href, ";receiver" to the bound receiver,
// "kiv" only from a page the owner vouches for); the text messages' spacing rules.

#include "../../../jpatcherlib/reference/atoms_text.h"
#include "../../../jpatcherlib/reference/markup_layout.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/atomtext.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/markup.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/stringobj.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Casts between function pointer types go through void (*)(void), the neutral type that compilers
// accept without a mismatch warning. The result carries no signature, so the argument types given
// to class_addmethod, or the untyped caller, must match the real function.
template <typename F> method as_m(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Hears clicked links as a listener ("heard" with atoms or a string) and as a
// bound receiver (any message).
struct Hearer {
    // The object header is the first member, so a Hearer and its object share one address and the
    // pointer from object_alloc serves as both.
    object ob;
};
// All hearers write to this one list in the order they are called. It outlives each test, so SetUp
// empties it.
std::vector<std::string> g_heard;

std::string atoms_text(long argc, atom *argv) { return reference_atoms_text(argc, argv); }

void hearer_heard(Hearer *, long argc, atom *argv) { g_heard.push_back(atoms_text(argc, argv)); }
void hearer_heardhref(Hearer *, const char *s) { g_heard.push_back(std::string("href ") + s); }
// The space after the message name is written even when no atoms follow: "openlessons" alone is
// recorded as "received openlessons ".
void hearer_anything(Hearer *, symbol *s, long argc, atom *argv)
{
    g_heard.push_back(std::string("received ") + s->name + " " + atoms_text(argc, argv));
}

object *new_hearer()
{
    // The static initialiser runs once per process, so the class is registered a single time
    // however many hearers the tests make.
    static kivclass *c = [] {
        kivclass *k = class_new("markuptest.hearer", nullptr, nullptr, sizeof(Hearer), nullptr, 0);
        // The ATOM_CANT methods get their C arguments as the caller passes them, unchecked: a
        // count with atoms for "heard", a plain string for "heardhref". "anything" takes each
        // message that has no method of its own, with its name.
        class_addmethod(k, as_m(hearer_heard), "heard", ATOM_CANT, 0);
        class_addmethod(k, as_m(hearer_heardhref), "heardhref", ATOM_CANT, 0);
        class_addmethod(k, as_m(hearer_anything), "anything", ATOM_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return (object *)object_alloc(c);
}

class Markup : public kivtest::OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        g_heard.clear();
        // The font is fixed here because the expected runs name it: "Arial 12" in a result is this
        // setting.
        box = newobject_sprintf(patcher, "%s", "@kivclass markup @fontname Arial @fontsize 12");
        ASSERT_NE(box, nullptr);
    }
    // The hearer belongs to no patcher, so the test frees it itself, and does so before the base
    // class takes down its patcher.
    void TearDown() override
    {
        if (hearer)
            object_free(hearer);
        OnePatcherTest::TearDown();
    }
    // Sets the box's text and returns the laid out runs, one per line: "T|text|font size
    // style|colour" for text and "L|text|target|title|font size style|colour" for a link. The
    // style is any of b, i and u, or "-" for none. A negative probe result only clears parsed; the
    // report is still returned, so a fault's earlier runs can be compared.
    std::string runs(const char *text)
    {
        object_attr_setsym(box, S("text"), S(text));
        char report[8192] = "";
        parsed = markup_layoutprobe(box, report, sizeof report) >= 0;
        return report;
    }
    void listen()
    {
        hearer = new_hearer();
        object_attr_setobj(box, S("listener"), hearer);
        object_attr_setsym(box, S("listenermessage"), S("heard"));
    }
    void click(const char *target) { object_method(box, S("action"), target); }
    // Reads the text back as the one atom holding a string object. Both that object and the atom
    // array are the caller's to free. Any other atom count gives "?", which can't be taken for an
    // empty text.
    std::string text()
    {
        long argc = 0;
        atom *argv = nullptr;
        object_attr_getvalueof(box, S("text"), &argc, &argv);
        std::string s = argc == 1 ? string_getptr((t_string *)atom_getobj(argv)) : "?";
        if (argc == 1)
            object_free(atom_getobj(argv));
        sysmem_freeptr(argv);
        return s;
    }

    object *box = nullptr;
    object *hearer = nullptr;
    bool parsed = false;
};

TEST_F(Markup, TextLaysOutIntoRunsOfFontColourAndLinks)
{
    // Colour bytes are divided by 255, so "#ff8000" gives 1, 128 / 255 = 0.502 and 0; a value
    // without the "#" leaves the colour as it was. A line break becomes a run of its own holding
    // "\r". Numbered escapes are decimal, 38, 60 and 62 for "&", "<" and ">", and the characters
    // they give are not read again as tags.
    struct Case {
        const char *text, *runs;
    } cases[] = {
        {"plain  \n\t text", "T|plain text|Arial 12 -|0 0 0 1\n"},
        {"a <b>bold</b> word",
         "T|a |Arial 12 -|0 0 0 1\nT|bold|Arial 12 b|0 0 0 1\nT| word|Arial 12 -|0 0 0 1\n"},
        // Tags are matched in any letter case.
        {"<B><I>x</I></B>y", "T|x|Arial 12 bi|0 0 0 1\nT|y|Arial 12 -|0 0 0 1\n"},
        {"<u>x</u><br/>y",
         "T|x|Arial 12 u|0 0 0 1\nT|\r|Arial 12 -|0 0 0 1\nT|y|Arial 12 -|0 0 0 1\n"},
        {"<font color=\"#ff8000\" size=\"20\" face=\"Mono\">o</font>",
         "T|o|Mono 20 -|1 0.502 0 1\n"},
        {"<font color=\"ff80\">o</font>", "T|o|Arial 12 -|0 0 0 1\n"},
        {"<font size=\"20\"><font face=\"Mono\">o</font></font>", "T|o|Mono 20 -|0 0 0 1\n"},
        {"<a href=\"foo 1 2\" title=\"tip\">go</a>", "L|go|foo 1 2|tip|Arial 12 u|0 0 1 1\n"},
        {"<link type=\"refpage\" name=\"metro\">metro</link>",
         "L|metro|link type refpage name metro ||Arial 12 u|0 0 1 1\n"},
        {"<link name=\"two words\">x</link>", "L|x|link name \"two words\" ||Arial 12 u|0 0 1 1\n"},
        // An "a" without an href has no target, not the one before it.
        {"<a href=\"first\">1</a><a>2</a>",
         "L|1|first||Arial 12 u|0 0 1 1\nL|2|||Arial 12 u|0 0 1 1\n"},
        {"<unknown>shown</unknown>", "T|shown|Arial 12 -|0 0 0 1\n"},
        {"&#0038;&#0060;b&#0062;", "T|&<b>|Arial 12 -|0 0 0 1\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(runs(c.text), c.runs) << c.text;
        // An unknown tag or a colour that can't be read is no fault: the text still counts as
        // parsed.
        EXPECT_TRUE(parsed) << c.text;
    }
}

TEST_F(Markup, LinkStyleFollowsTheBoxAttributes)
{
    // The attributes are set before the text is laid out. The run then reads "b" without "u", in
    // the colour "1 0 0 1", where an untouched box gives "u" and "0 0 1 1".
    object_attr_setlong(box, S("linkbold"), 1);
    object_attr_setlong(box, S("linkunderline"), 0);
    double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(box, S("linkcolor"), 4, red);
    EXPECT_EQ(runs("<a href=\"x\">x</a>"), "L|x|x||Arial 12 b|1 0 0 1\n");
}

TEST_F(Markup, OwnerElementsBecomeStyledTextOrLinks)
{
    long oc = 0;
    atom *o = nullptr, m[7];
    // The quoted words make one atom, so the count is 6: o, "object %s", 1, 0, 0 and 1. The array
    // is allocated by the call and is freed at the end of the test.
    atom_setparse(&oc, &o, "o \"object %s\" 1 0 0 1");
    ASSERT_EQ(oc, 6);
    atom_setsym(m + 0, S("m"));
    atom_setsym(m + 1, S("message %s"));
    atom_setlong(m + 2, 0);
    atom_setlong(m + 3, 0);
    atom_setlong(m + 4, 1);
    atom_setlong(m + 5, 0);
    atom_setsym(m + 6, S("#00ff00"));
    object_method_typed(box, S("define_element"), 6, o, nullptr);
    object_method_typed(box, S("define_element"), 7, m, nullptr);
    // The element's text fills the "%s" of its format to make the link target: "metro" gives
    // "object metro". For m, which is no link, the 1 at index 4 comes out as italic and "#00ff00"
    // as 0 1 0 1. The two blanks after "bang" are dropped.
    EXPECT_EQ(runs("<o>metro</o> <m>bang  </m>"),
              "L|metro|object metro||Arial 12 u|0 0 1 1\nT| |Arial 12 -|0 0 0 1\n"
              "T|bang|Arial 12 i|0 1 0 1\n");
    // A "%" of the element's text is text, never a format.
    EXPECT_EQ(runs("<o>%n%s</o>"), "L|%n%s|object %n%s||Arial 12 u|0 0 1 1\n");

    object_method(box, S("undefine_element"), S("o"));
    // Once undefined, the tag is like any unknown one and its text is shown plain.
    EXPECT_EQ(runs("<o>metro</o>"), "T|metro|Arial 12 -|0 0 0 1\n");

    kivtest::ConsoleCapture console;
    // Six atoms are accepted above, so the same array cut to five is the nearest count that is
    // refused.
    object_method_typed(box, S("define_element"), 5, o, nullptr);
    EXPECT_TRUE(console.contains("not enough arguments for define_element"));
    sysmem_freeptr(o);
}

TEST_F(Markup, AFaultStopsTheLayoutAndKeepsTheRunsBeforeIt)
{
    kivtest::ConsoleCapture console;
    // The closing tag on the second line doesn't match the open "i". The newline before it has
    // already become a run of one space, while "broken" was not yet handed on and is lost.
    EXPECT_EQ(runs("<b>kept</b>\n<i>broken</b>"),
              "T|kept|Arial 12 b|0 0 0 1\nT| |Arial 12 -|0 0 0 1\n");
    EXPECT_FALSE(parsed);
    EXPECT_TRUE(console.contains("parsing error at line 2: mismatched tag"));
    // The text is parsed inside an outer "foo" element, which lets it hold several elements side
    // by side. The wrapper adds no newline, so the line reported is the line in the box's own
    // text.
    EXPECT_TRUE(console.contains("text: <foo><b>kept</b>\n<i>broken</b></foo>"));
}

// A caller that lays text out itself makes the box's layout class, hands it
// its component, style and text and parses; a fault is reported for the
// object the layout was made for.
TEST_F(Markup, TheLayoutClassTurnsTextIntoRunsOfItsComponent)
{
    struct Runs : MarkupSink {
        std::string runs;
        long justification = -1;
        MarkupColour background;
        void setJustification(long j) override { justification = j; }
        void setBackground(const MarkupColour &c) override { background = c; }
        // Assigns where the append methods add, so a clear after the first run would wipe it.
        // "cleared" at the head of the result therefore shows that the sink was cleared before any
        // run and not again.
        void clear() override { runs = "cleared\n"; }
        void appendText(const std::string &text, const MarkupFont &f,
                        const MarkupColour &c) override
        {
            runs += "T|" + text + "|" + f.face + " " + std::to_string(f.size) +
                    (f.bold ? " b" : "") + "|" + std::to_string(c.red) + "\n";
        }
        // Links record the green part of their colour and text runs the red part. With red as the
        // initial colour and green as the link colour, 1.000000 in both shows that neither took
        // the other's.
        void appendLink(const std::string &text, const std::string &target, const std::string &,
                        const MarkupFont &f, const MarkupColour &c) override
        {
            runs += "L|" + text + "|" + target + (f.bold ? "|b" : "|-") + (f.underline ? "u" : "") +
                    "|" + std::to_string(c.green) + "\n";
        }
    };
    ASSERT_NE(class_findbyname(S("nobox"), S("layout")), nullptr);
    auto lay = [&](object *owner, const char *text, Runs &sink) {
        atom a;
        atom_setobj(&a, owner);
        // The owner is an optional argument: without one the atom count is 0 and the atom is not
        // read.
        object *l = (object *)object_new_typed(S("nobox"), S("layout"), owner ? 1 : 0, &a);
        EXPECT_NE(l, nullptr);
        if (!l)
            return false;
        const double red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, grey[4] = {.5, .5, .5, 1};
        MarkupElementTable elements;
        MarkupElement &o = elements["o"];
        o.tag = "o";
        o.format = "object %s";
        o.link = true;
        // These messages take untyped arguments, so each must be passed in just the type the
        // method reads: the sink as its base class pointer and the numbers in pointer size.
        object_method(l, S("setcomponent"), (MarkupSink *)&sink);
        object_method(l, S("setbgcolor"), grey);
        object_method(l, S("setjustification"), (t_ptr_int)2);
        object_method(l, S("setinitialfont"), S("Mono"), (t_ptr_int)14, red);
        object_method(l, S("setlinkstyle"), (t_ptr_int)1, (t_ptr_int)0, green);
        // Component, colours, font and link style are set first, as the parse that follows sends
        // its runs to the sink with them. The sink, the text and the element table all outlive the
        // layout object.
        object_method(l, S("initparsing"), text, &elements);
        const bool ok = (t_ptr_int)object_method(l, S("parse")) != 0;
        object_free(l);
        return ok;
    };
    Runs sink;
    EXPECT_TRUE(lay(nullptr, "a <b>b</b><a href=\"x 1\">go</a>", sink));
    EXPECT_EQ(sink.runs, "cleared\nT|a |Mono 14|1.000000\nT|b|Mono 14 b|1.000000\n"
                         "L|go|x 1|b|1.000000\n");
    EXPECT_EQ(sink.justification, 2);
    EXPECT_EQ(sink.background.red, .5);

    Runs fault;
    kivtest::ConsoleCapture console;
    EXPECT_FALSE(lay(box, "kept <b>broken</i>", fault));
    // The unmatched closing tag stops the parse before "broken" is appended, so only the run in
    // front of the bold tag is there.
    EXPECT_EQ(fault.runs, "cleared\nT|kept |Mono 14|1.000000\n");
    EXPECT_TRUE(console.contains("parsing error at line 1: mismatched tag"));
}

TEST_F(Markup, EscapedTextShowsItsCharactersLiterally)
{
    char *escaped = nullptr;
    markup_escapedtext_util("a&b<c>d", &escaped);
    ASSERT_NE(escaped, nullptr);
    // The "&" of the source is escaped, but the ones the escapes bring in are not, so laying the
    // text out gives back "a&b<c>d" exactly.
    EXPECT_STREQ(escaped, "a&#0038;b&#0060;c&#0062;d");
    EXPECT_EQ(runs(escaped), "T|a&b<c>d|Arial 12 -|0 0 0 1\n");
    sysmem_freeptr(escaped);

    // An untrusted text cannot make a link once escaped.
    char *link = nullptr;
    object_method(box, S("escapedtext"), "<a href=\";kiv quit\">x</a>", &link);
    EXPECT_EQ(runs(link), "T|<a href=\";kiv quit\">x</a>|Arial 12 -|0 0 0 1\n");
    sysmem_freeptr(link);
}

TEST_F(Markup, ClickedLinksReachTheListener)
{
    listen();
    // The href is split into atoms for the listener. The empty target after it sends nothing,
    // which is why the list below has only two entries.
    click("foo 1 2");
    click("");
    object_attr_setlong(box, S("preservehref"), 1);
    // The message changes together with preservehref, since the arguments do: the whole href
    // arrives as one C string, which hearer_heard, expecting a count and atoms, could not read.
    object_attr_setsym(box, S("listenermessage"), S("heardhref"));
    click("foo 1 2");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"foo 1 2", "href foo 1 2"}));
}

TEST_F(Markup, ReceiverLinksPassTheirMessageAndKivOnlyFromTheProgramsOwnPages)
{
    object *bound = new_hearer();
    S("markuptest_recv")->thing = bound;
    // A hearer takes the place of the object bound to "kiv", so that "quit" or "openlessons" is
    // recorded and not carried out. The real one is kept here and put back at the end.
    object *kiv = S("kiv")->thing;
    object *standin = new_hearer();
    S("kiv")->thing = standin;
    kivtest::ConsoleCapture console;

    click("; markuptest_recv go 1 2");
    click("; markuptest_unbound go 3");  // nothing bound: nothing happens
    click("; markuptest_recv");          // no message
    click("; markuptest_recv 5 6");      // a number is no message
    click("; kiv quit");                 // a text of unknown origin
    EXPECT_EQ(g_heard, (std::vector<std::string>{"received go 1 2"}));
    EXPECT_TRUE(console.contains("link to receiver kiv refused"));

    // The owner vouches for its page; then the program's commands pass.
    g_heard.clear();
    // The untyped call with 1 is how the owner vouches; with 0 it takes this back, and the next
    // click is refused again.
    object_method(box, S("trustedpage"), (void *)1);
    click("; kiv openlessons");
    object_method(box, S("trustedpage"), (void *)0);
    click("; kiv quit");
    EXPECT_EQ(g_heard, (std::vector<std::string>{"received openlessons "}));

    // A document's own message box cannot vouch for a text.
    atom on;
    atom_setlong(&on, 1);
    object_method_typed(box, S("trustedpage"), 1, &on, nullptr);
    click("; kiv quit");
    // The list was not cleared since the last check, so a size of 1 means that this click added
    // nothing.
    EXPECT_EQ(g_heard.size(), 1u);

    // Both symbols let go of the hearers before these are freed; otherwise a later link would
    // reach a freed object.
    S("kiv")->thing = kiv;
    S("markuptest_recv")->thing = nullptr;
    object_free(bound);
    object_free(standin);
}

TEST_F(Markup, TextMessagesKeepTheirSpacing)
{
    atom a[2];
    atom_setsym(a, S("one"));
    atom_setsym(a + 1, S("two"));
    object_method_typed(box, S("set"), 0, nullptr, nullptr);
    EXPECT_EQ(text(), "");
    object_method_typed(box, S("append"), 1, a, nullptr);
    // append puts a space before what it adds, even when the text is empty.
    EXPECT_EQ(text(), " one");
    object_method_typed(box, S("set"), 0, nullptr, nullptr);
    object_method(box, S("prepend2"), "new");
    // prepend2 takes a plain string and puts it in as it is, without a space on an empty text.
    EXPECT_EQ(text(), "new");
    object_method_typed(box, S("prepend"), 2, a, nullptr);
    // prepend puts a space after its atoms: "one two" and "new" give "one two new".
    EXPECT_EQ(text(), "one two new");
}

}  // namespace
