// The quick reference's item texts: writable attributes with their values,
// enumeration labels, " (set)" for write-only ones, icons for on/off and
// colour attributes, nothing for read-only and hidden ones; messages with
// their argument types; hover help from attribute labels; and the object
// list's item ids, which never reach into the next category.

#include "jpatcherlib/clue/clue_support.h"
#include "jpatcherlib/patcher_support.h"
#include "probes/probes.h"

#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/class.h"
#include "kiv/jedit.h"
#include "kiv/jgraphics.h"
#include "kiv/jpatcher.h"
#include "kiv/jpatchline.h"
#include "kiv/patcher.h"
#include "kiv/textfield.h"
#include "kiv/jclue.h"
#include "kiv/quickref.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each member after the node is the storage of one attribute, reached by its offset, so its type
// must stay in step with the type registered in held_class: toggle is a char, colour four doubles,
// the others longs.
struct Held {
    kivtest::Node node;
    long size, mode, secret, fixed, hidden;
    char toggle;
    double colour[4];
};

// The bodies are empty because only the argument types registered for these methods matter: they
// are what the message texts are made from.
void held_bang(Held *) {}
void held_pair(Held *, long, double) {}
void held_three(Held *, symbol *, long, long) {}

void add(kivclass *c, const char *name, symbol *type, long flags, long offset)
{
    class_addattr(c, (object *)attr_offset_new(name, type, flags, nullptr, nullptr, offset));
}

// Builds and registers the class on the first call only; later calls, one for each test's SetUp,
// return the same pointer.
kivclass *held_class()
{
    static kivclass *c = [] {
        kivclass *k =
            class_new("quickreftest.held", kivtest::as_method(kivtest::node_new),
                      kivtest::as_method(kivtest::node_free), sizeof(Held), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_addmethod(k, kivtest::as_method(held_bang), "bang", 0);
        class_addmethod(k, kivtest::as_method(held_pair), "pair", ATOM_LONG, ATOM_FLOAT, 0);
        class_addmethod(k, kivtest::as_method(held_three), "three", ATOM_SYM, ATOM_LONG,
                        ATOM_DEFLONG, 0);
        add(k, "size", S("long"), 0, offsetof(Held, size));
        class_attr_addattr_parse(k, S("size"), "label", S("symbol"), 0, "Sizing");
        add(k, "mode", S("long"), 0, offsetof(Held, mode));
        // With this style the value is an index into enumvals, counted from 0: 1 picks "high" from
        // "low high" and the item reads "mode (1: high)".
        class_attr_addattr_parse(k, S("mode"), "style", S("symbol"), 0, "enumindex");
        class_attr_addattr_parse(k, S("mode"), "enumvals", S("atom"), 0, "low high");
        // Users may set this one but not read it, so its item shows " (set)" and no value. The
        // next one is the reverse, and has no item since there is nothing to set.
        add(k, "secret", S("long"), ATTR_FLAG_NOUSERGET, offsetof(Held, secret));
        add(k, "fixed", S("long"), ATTR_FLAG_NOUSERSET, offsetof(Held, fixed));
        add(k, "hidden", S("long"), 0, offsetof(Held, hidden));
        class_attr_addattr_parse(k, S("hidden"), "invisible", S("long"), 0, "1");
        add(k, "toggle", S("char"), 0, offsetof(Held, toggle));
        class_attr_addattr_parse(k, S("toggle"), "style", S("symbol"), 0, "onoff");
        class_addattr(k, (object *)attr_offset_array_new("colour", S("float64"), 4, 0, nullptr,
                                                         nullptr, 0, offsetof(Held, colour)));
        class_attr_addattr_parse(k, S("colour"), "style", S("symbol"), 0, "rgba");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

class Quickref : public kivtest::OnePatcherTest
{
protected:
    void SetUp() override
    {
        OnePatcherTest::SetUp();
        held_class();
        // The size and mode given here are the values that the expected texts "size (7)" and "mode
        // (1: high)" show.
        box = newobject_sprintf(patcher, "%s", "@kivclass quickreftest.held @size 7 @mode 1");
        ASSERT_NE(box, nullptr);
    }
    // Each item's text and, per item, whether it has an icon and the
    // icon's brightness (the sum over its pixels).
    std::vector<std::string> attributes(std::vector<bool> *withIcon = nullptr,
                                        std::vector<double> *brightness = nullptr)
    {
        // The call allocates two arrays of n entries side by side, so one index serves text and
        // icon. Each surface is destroyed in the loop and the arrays are freed after it; the
        // symbols are not the caller's to free.
        long n = 0;
        symbol **items = nullptr;
        t_jsurface **icons = nullptr;
        jbox_quickref_enumerate_attributes(box, &n, &items, &icons);
        std::vector<std::string> texts;
        for (long i = 0; i < n; i++) {
            texts.push_back(items[i]->name);
            if (withIcon)
                withIcon->push_back(icons[i] != nullptr);
            if (brightness) {
                // An item without an icon adds 0 and is not left out, which keeps the brightness
                // list in step with the texts. The sum runs over 12 by 12 pixels and leaves alpha
                // out.
                double sum = 0;
                for (int y = 0; icons[i] && y < 12; y++)
                    for (int x = 0; x < 12; x++) {
                        t_jrgba c = {};
                        jgraphics_image_surface_get_pixel(icons[i], x, y, &c);
                        sum += c.red + c.green + c.blue;
                    }
                brightness->push_back(sum);
            }
            jgraphics_surface_destroy(icons[i]);
        }
        sysmem_freeptr(items);
        sysmem_freeptr(icons);
        return texts;
    }
    // Takes the box as an argument because the menu tests also ask for the messages of a box other
    // than the held one.
    std::vector<std::string> messages(object *of)
    {
        long n = 0;
        symbol **items = nullptr;
        jbox_quickref_enumerate_messages(of, &n, &items, 0);
        std::vector<std::string> texts;
        for (long i = 0; i < n; i++)
            texts.push_back(items[i]->name);
        sysmem_freeptr(items);
        return texts;
    }
    bool has(const std::vector<std::string> &v, const std::string &s)
    {
        return std::find(v.begin(), v.end(), s) != v.end();
    }
    object *box = nullptr;
};

TEST_F(Quickref, AttributeTextsShowValuesLabelsAndWriteOnlyOnes)
{
    std::vector<bool> icons;
    const std::vector<std::string> items = attributes(&icons);
    EXPECT_TRUE(has(items, "size (7)"));
    EXPECT_TRUE(has(items, "mode (1: high)"));
    EXPECT_TRUE(has(items, "secret (set)"));
    EXPECT_TRUE(has(items, "colour"));
    EXPECT_TRUE(has(items, "toggle"));
    for (const char *absent : {"fixed", "fixed (0)", "hidden", "hidden (0)"})
        EXPECT_FALSE(has(items, absent)) << absent;
    // Sorted by name; the colour's swatch is drawn whatever the images.
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    // The position found among the texts is used as the index of the icon.
    const auto colour = std::find(items.begin(), items.end(), "colour") - items.begin();
    EXPECT_TRUE(icons[(size_t)colour]);
}

TEST_F(Quickref, AnOnOffAttributeShowsItsStateAsACheckBox)
{
    std::vector<bool> icons;
    std::vector<double> off, on;
    std::vector<std::string> items = attributes(&icons, &off);
    const auto toggle = (size_t)(std::find(items.begin(), items.end(), "toggle") - items.begin());
    // A missing item would give the position one past the end, so this stops the test before the
    // vectors are indexed with it.
    ASSERT_LT(toggle, items.size());
    EXPECT_TRUE(icons[toggle]) << "no check box";
    // The attribute belongs to the object inside the box, so that object is fetched and set.
    object_attr_setlong(jbox_get_object(box), S("toggle"), 1);
    items = attributes(nullptr, &on);
    // The second list must have the item at the same index, or the two brightness values would be
    // of different items.
    ASSERT_EQ(items[toggle], "toggle") << "no value text beside the box";
    // The ticked box is the darker one: the tick crosses it.
    EXPECT_LT(on[toggle], off[toggle]);
}

TEST_F(Quickref, MessageTextsListArgumentTypes)
{
    const std::vector<std::string> texts = messages(box);
    // A message without arguments keeps the space after its name and gets no brackets. An optional
    // argument shows its default after its type, so ATOM_DEFLONG with 0 reads "int [0]".
    EXPECT_TRUE(has(texts, "bang ")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(has(texts, "pair [int, float]"));
    EXPECT_TRUE(has(texts, "three [symbol, int, int [0]]"));
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
}

TEST_F(Quickref, HoveringAnAttributeShowsItsLabelOrClears)
{
    // Leaves other text in the clue first, so that a call that did nothing would be noticed.
    jclue_writetext(0, "old", "text");
    // The attribute's name is the part before the value, "size" out of "size (7)". The clue shows
    // that name with the label given to it in held_class.
    jbox_quickref_trackitem(box, S("size (7)"), S("attributes"), nullptr);
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{"size", "Sizing", 0}));
    jbox_quickref_trackitem(box, S("mode (1: high)"), S("attributes"), nullptr);
    // mode was given no label, so the clue is cleared and does not keep the text for size. An
    // empty item does the same.
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{"", "", 0}));
    jbox_quickref_trackitem(box, S(""), S("attributes"), nullptr);
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{"", "", 0}));
}

TEST(ObjectList, ItemIdsStayInsideTheirCategory)
{
    // The ids follow category * 200 + index + 1, so category 1 with index 2 gives 203. Index 198
    // is the last that fits, with id 199; index 199 would give 200 and is refused with 0, as are
    // larger indexes and negative categories. 0 is thus never the id of an item.
    struct Case {
        long category, index, id;
    } cases[] = {{0, 0, 1}, {1, 2, 203}, {0, 198, 199}, {0, 199, 0}, {3, 500, 0}, {-1, 0, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(jbox_objectlist_itemid(c.category, c.index), c.id)
            << c.category << " " << c.index;
        long i = -1, j = -1;
        if (c.id) {
            ASSERT_EQ(jbox_objectlist_decodeid(c.id, &i, &j), 0);
            EXPECT_EQ(i, c.category);
            EXPECT_EQ(j, c.index);
        }
    }
    // Neither 0 nor 200 belongs to an item, so both are refused, here with null for the results.
    EXPECT_EQ(jbox_objectlist_decodeid(0, nullptr, nullptr), -1);
    EXPECT_EQ(jbox_objectlist_decodeid(200, nullptr, nullptr), -1);
}

}  // namespace

// The box a chosen item makes: 30 above the box, connected to its inlet 0,
// one undoable step.
class QuickrefMake : public Quickref
{
protected:
    // The class and text of the box the item made, and whether it feeds
    // the held box's left inlet from 30 pixels above it.
    std::string made(const char *item)
    {
        // The boxes there beforehand are noted, so that the one not among them afterwards is the
        // box the action made.
        std::vector<object *> before;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            before.push_back(b);
        jbox_quickref_action(box, nullptr, S(item));
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
            if (std::find(before.begin(), before.end(), b) != before.end())
                continue;
            t_rect r{}, held{};
            jbox_get_patching_rect(b, &r);
            jbox_get_patching_rect(box, &held);
            // The description starts with the class of the object in the box. The text follows in
            // quotes if the box has a text field, then "misplaced" if it is not 30 above with the
            // same left edge.
            std::string s = object_classname(jbox_get_object(b))->name;
            auto *field = (t_textfield *)jbox_get_textfield(b);
            if (field && textfield_getptr(field))
                s += std::string(" '") + textfield_getptr(field) + "'";
            if (r.y != held.y - 30 || r.x != held.x)
                s += " misplaced";
            // The line must run from the new box to the held one, into inlet 0; a line the other
            // way round does not count.
            bool joined = false;
            for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
                joined |= jpatchline_get_box1(l) == b && jpatchline_get_box2(l) == box &&
                          jpatchline_get_inletnum(l) == 0;
            // The next box goes to the same place: this one makes room.
            jpatcher_deleteobj(patcher, b);
            // The description was finished before the box was deleted, and returning here keeps
            // the loop from asking the deleted box for its successor.
            return s + (joined ? " joined" : " loose");
        }
        return "nothing";
    }
};

TEST_F(QuickrefMake, AChosenMessageBecomesAConnectedBoxAbove)
{
    // Puts the box far enough down that 30 pixels above it is still inside the patcher: the made
    // boxes belong at 100, 170.
    t_rect r{100, 200, 60, 22};
    jbox_set_patching_rect(box, &r);
    struct Case {
        const char *item, *made;
    } cases[] = {
        {"three [symbol, int, int [0]]", "message 'three $1 $2 $3' joined"},
        {"pair [int, float]", "message 'pair $1 $2' joined"},
        {"nosuch", "message 'nosuch $1' joined"},
        {"", "nothing"},
    };
    // Each argument in the item's brackets becomes one numbered placeholder, the optional one
    // included, so "three" gets $1 to $3. An item without brackets gets a single $1, and an empty
    // item makes no box.
    for (const Case &c : cases)
        EXPECT_EQ(made(c.item), c.made) << c.item;
    EXPECT_TRUE(jpatchercontroller_canundo(jpatcher_get_controller(patcher)));
}

// The menus a right click shows: the box's own commands over its object's
// quick reference, an inlet's quick reference alone; hovering shows an
// item's help, and a chosen item's box feeds the inlet the menu is for.
class QuickrefMenu : public Quickref
{
protected:
    // Returns the menu as text, one entry per line: "#" marks the title, "(" a disabled entry, ">"
    // a submenu and "-" a separator. Nothing is chosen; with hover set, the entry at index in that
    // submenu is hovered.
    std::string shown(long withCommands, const char *hover = nullptr, long index = 0)
    {
        char text[2048] = "";
        quickrefmenu_probe(box, nullptr, 0, withCommands, hover, index, nullptr, 0, text,
                           sizeof text);
        return text;
    }
    // rfind at position 0 tests whether an item starts with the prefix. The items carry values or
    // argument types after their names, so a whole match would not find them. The first hit
    // counts, and -1 means none.
    long index_of(const std::vector<std::string> &items, const std::string &prefix)
    {
        for (size_t i = 0; i < items.size(); i++)
            if (items[i].rfind(prefix, 0) == 0)
                return (long)i;
        return -1;
    }
};

TEST_F(QuickrefMenu, TheBoxMenuKeepsItsCommandsOverTheQuickReference)
{
    // Without a window to run them for, the commands are shown disabled.
    EXPECT_EQ(shown(1), "#quickreftest.held\n(Cut\n(Copy\n(Duplicate\n(Clear\n-\n(Inspector\n"
                        "(Reference\n-\n>Attributes\n>Messages\n");
    EXPECT_EQ(shown(0), "#quickreftest.held\n>Attributes\n>Messages\n");
}

TEST_F(QuickrefMenu, HoveringAnItemShowsItsHelpAndLeavingItClears)
{
    // The menu is addressed by position, so the index comes from the same list that fills its
    // submenu.
    const long size = index_of(attributes(), "size");
    ASSERT_GE(size, 0);
    shown(0, "attributes", size);
    EXPECT_EQ(kivtest::last_clue(), (kivtest::LastClue{"size", "Sizing", 0}));
    jclue_writetext(0, "before", "text");
    // An index past the last item means that no item is under the mouse, and the clue left just
    // before has to go.
    shown(0, "messages", 9999);
    EXPECT_EQ(kivtest::last_clue().headline, "");
}

TEST_F(QuickrefMenu, AChosenItemFeedsTheInletOfTheMenu)
{
    // With two arguments this object has a second inlet, so the menu can be asked for inlet 1 and
    // a connection to inlet 0 would be noticed.
    object *pack = newobject_sprintf(patcher, "@kivclass newobj @text \"pack 0 0\"");
    ASSERT_NE(pack, nullptr);
    const std::vector<std::string> texts = messages(pack);
    const long count = (long)texts.size();
    const long number = index_of(texts, "float");
    ASSERT_GE(number, 0);
    // Indexes run from 0 to count - 1, so count is the first that names no item and gives 0. The
    // attribute entry gives 0 as well.
    struct Case {
        const char *choose;
        long index, chosen;
    } cases[] = {{"messages", number, 1}, {"messages", count, 0}, {"attributes", 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(
            quickrefmenu_probe(pack, nullptr, 1, 0, nullptr, 0, c.choose, c.index, nullptr, 0),
            c.chosen)
            << c.choose << " " << c.index;
    long wired = 0;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if (jpatchline_get_box2(l) == pack && jpatchline_get_inletnum(l) == 1 &&
            object_classname(jbox_get_object(jpatchline_get_box1(l))) == S("flonum"))
            wired++;
    // The "float" message makes a number box here, not a message box. Exactly one is wired to
    // inlet 1, so the two cases that returned 0 added none.
    EXPECT_EQ(wired, 1);
}
