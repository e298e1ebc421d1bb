// The shipped reference pages: every registered box class, the patcher and
// "kiv" have one, found by the lookups, with its hand-written digest, every
// message and attribute a page documents exists on its class, and See Also
// names real pages.

#include "kiv/attrtable.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/dictionary.h"
#include "kiv/method.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A null page, a missing section and a null section all give an empty vector, so a loop over a
// section the page lacks checks nothing and passes. The vector holds the symbol pointers
// themselves; only the array that carried them is released.
std::vector<symbol *> keys_of(t_dictionary *d, const char *section)
{
    object *part = nullptr;
    std::vector<symbol *> out;
    if (!d || dictionary_getdictionary(d, gensym(section), &part) != 0 || !part)
        return out;
    long count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered((t_dictionary *)part, &count, &keys);
    out.assign(keys, keys + count);
    dictionary_freekeys((t_dictionary *)part, count, keys);
    return out;
}

// The messages a shared display name stands for.
bool has_shown_message(kivclass *c, symbol *shown)
{
    // One message of a group is enough: a class with just "mouseup" satisfies "(mouse)". Names
    // outside this table are looked up as they are.
    static const std::vector<std::pair<const char *, std::vector<const char *>>> shared = {
        {"(MIDI)", {"input1", "input"}},
        {"(mouse)", {"dblclick", "mousedown", "mousedrag", "mouseup", "mousedoubleclick"}},
        {"(drag)", {"dropfiles", "acceptsdrag_unlocked", "acceptsdrag_locked"}},
    };
    for (const auto &s : shared)
        if (!strcmp(shown->name, s.first)) {
            for (const char *m : s.second)
                if (class_mess(c, gensym(m)))
                    return true;
            // A shared name with no message behind it fails here, without a lookup of the display
            // name itself.
            return false;
        }
    return class_mess(c, shown) != nullptr;
}

}  // namespace

TEST(RefpageShipped, EveryBoxClassHasItsPage)
{
    symbol **names = nullptr;
    long count = object_refpage_boxclassnames(&names);
    std::vector<symbol *> classes(names, names + count);
    sysmem_freeptr(names);
    // Without a lower limit, an empty or short list would let the loop below pass while checking
    // little.
    ASSERT_GT(classes.size(), 100u);
    // Added by hand so that the page of "jbox" goes through the same checks as the listed classes.
    classes.push_back(gensym("jbox"));
    for (symbol *name : classes) {
        SCOPED_TRACE(name->name);
        // This dictionary belongs to the cache and is not freed here, unlike one from
        // object_refpage_getdictionary.
        t_dictionary *page = object_refpage_get_class_info_fromclassname(name);
        ASSERT_NE(page, nullptr) << "no page";
        const char *digest = object_refpage_digest(name);
        ASSERT_NE(digest, nullptr) << "no digest";
        const char *desc = nullptr;
        EXPECT_EQ(dictionary_getstring(page, gensym("description"), &desc), 0);
        // "jbox" is not looked up under its own name: its messages and attributes are checked
        // against the "newobj" class.
        kivclass *c = name == gensym("jbox") ? class_findbyname(_sym_box, _sym_newobj)
                                             : class_findbyname(_sym_box, name);
        ASSERT_NE(c, nullptr);
        // For "jbox", c is the "newobj" class, so its page is not the one to compare with.
        if (name != gensym("jbox")) {
            EXPECT_EQ(object_refpage_get_class_info(c), page) << "one cached page per class";
        }
        // The check runs one way: a documented message must exist on the class, but a message the
        // page leaves out is not reported.
        for (symbol *m : keys_of(page, "methods"))
            EXPECT_TRUE(has_shown_message(c, m)) << "message " << m->name;
        for (symbol *a : keys_of(page, "attributes"))
            EXPECT_NE(class_attr_get(c, a), nullptr) << "attribute " << a->name;
        // See Also names other pages, never the generator's fill-in entry.
        for (symbol *other : keys_of(page, "seealsos"))
            EXPECT_STRNE(other->name, "bogus");
    }
    t_dictionary *plus = object_refpage_get_class_info_fromclassname(gensym("+"));
    EXPECT_EQ(keys_of(plus, "seealsos"),
              (std::vector<symbol *>{gensym("-"), gensym("*"), gensym("/"), gensym("expr")}));
}

TEST(RefpageShipped, ClassInformationAnswersFromThePages)
{
    t_dictionary *plus = object_refpage_get_class_info_fromclassname(gensym("+"));
    ASSERT_NE(plus, nullptr);
    EXPECT_STREQ(object_refpage_digest(gensym("+")), "Add two numbers");
    // Asking with the box namespace gives the same pointer as asking without it, not an equal
    // copy.
    EXPECT_EQ(object_refpage_get_class_info_fromclassname_ex(gensym("+"), _sym_box), plus);
    EXPECT_EQ(object_refpage_get_class_info_fromclassname(gensym("no.such.class")), nullptr);
    EXPECT_EQ(object_refpage_digest(gensym("no.such.class")), nullptr);
    EXPECT_EQ(object_refpage_get_class_info(nullptr), nullptr);
    // Two reads give two dictionaries of equal content.
    t_dictionary *a = object_refpage_getdictionary(gensym("trigger"));
    t_dictionary *b = object_refpage_getdictionary(gensym("trigger"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each read makes its own dictionary, which is why both are freed below.
    EXPECT_NE(a, b);
    EXPECT_EQ(keys_of(a, "methods"), keys_of(b, "methods"));
    const char *reffile = nullptr;
    dictionary_getstring(a, gensym("reffile"), &reffile);
    // The key holds the bare file name. The string is checked before its dictionary is freed.
    EXPECT_STREQ(reffile, "trigger.kivref.xml");
    object_free(a);
    object_free(b);
    // The cache goes at shutdown and fills again on the next question.
    object_refpage_free();
    // plus came from the cache just emptied, so it is not used from here on; the digest is asked
    // for by name again.
    EXPECT_STREQ(object_refpage_digest(gensym("+")), "Add two numbers");
}

TEST(RefpageShipped, ThePatcherAndKivHavePages)
{
    // "jpatcher" and "patcher" lead to the same file, so the name asked for need not be the name
    // of the file.
    struct Case {
        const char *asked, *file, *digest, *message;
    } cases[] = {
        {"jpatcher", "patcher.kivref.xml", "A document of boxes joined by patch cords", "front"},
        {"patcher", "patcher.kivref.xml", "A document of boxes joined by patch cords", "front"},
        {"kiv", "kiv.kivref.xml", "Messages to the program itself", "setslop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        t_dictionary *page = object_refpage_getdictionary(gensym(c.asked));
        ASSERT_NE(page, nullptr);
        // Both start as null, so a missing key fails the string comparison below instead of
        // reading an unset pointer.
        const char *reffile = nullptr, *digest = nullptr;
        dictionary_getstring(page, gensym("reffile"), &reffile);
        dictionary_getstring(page, gensym("digest"), &digest);
        EXPECT_STREQ(reffile, c.file);
        EXPECT_STREQ(digest, c.digest);
        const std::vector<symbol *> messages = keys_of(page, "methods");
        // Only one known message is looked for, so the page can gain others without a change here.
        EXPECT_NE(std::find(messages.begin(), messages.end(), gensym(c.message)), messages.end());
        object_free(page);
    }
}
