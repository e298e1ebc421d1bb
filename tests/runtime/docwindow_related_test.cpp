// The documentation window's related pages: titles read from the heads of
// page files (private pages dropped, entities converted back), the order of
// numbered titles, the folder key of a page's address, and which patcher a
// page's "patch" command opens, over a small documentation tree.

#include "runtime/docwindow.h"

#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DocWindowRelated, PageHeads)
{
    struct Case {
        const char *head, *titletag, *patchtag;
        bool listed;
        const char *title, *patch;
    } cases[] = {
        {"<?xml?><chapter name=\"Loops &amp; Ticks\" x=\"1\">", "chapter", nullptr, true,
         "Loops & Ticks", ""},
        // The name must be in the element itself, not a longer attribute.
        {"<chapter classname=\"no\" name=\"yes\">", "chapter", nullptr, true, "yes", ""},
        {"<chapter other=\"1\"><b name=\"later\">", "chapter", nullptr, true, "", ""},
        // A longer tag is another element.
        {"<chapters name=\"no\"><chapter name=\"yes\">", "chapter", nullptr, true, "yes", ""},
        {"<chapter name=\"Hidden\" private=\"1\">", "chapter", nullptr, false, "", ""},
        {"<chapter name=\"Shown\" private=\"0\">", "chapter", nullptr, true, "Shown", ""},
        {"<chapter name=\"T\"><openfile name=\"loop.kivpat\"/>", "chapter", "openfile", true, "T",
         "loop.kivpat"},
        {"<chapter name=\"cut", "chapter", nullptr, true, "", ""},
        {"", "chapter", "openfile", true, "", ""},
    };
    for (const Case &c : cases) {
        DocEntry e;
        EXPECT_EQ(docwindow_readentry(c.head, c.titletag, c.patchtag, &e), c.listed) << c.head;
        if (c.listed) {
            EXPECT_EQ(e.title, c.title) << c.head;
            EXPECT_EQ(e.patch, c.patch) << c.head;
        }
    }
}

TEST(DocWindowRelated, TitleOrder)
{
    struct Case {
        const char *a, *b;
        bool before;
    } cases[] = {
        {"Tutorial 2: Loops", "Tutorial 10: Audio", true},
        {"Tutorial 10: Audio", "Tutorial 2: Loops", false},
        // Different prefixes, or no colon, go by text.
        {"Lesson 2: A", "Tutorial 10: B", true},
        {"Tutorial 10 Audio", "Tutorial 2 Loops", true},
        {"Tutorial 3: B", "Tutorial 3: A", false},
        {"abs", "metro", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(docwindow_titlebefore(c.a, c.b), c.before) << c.a << " / " << c.b;
}

TEST(DocWindowRelated, Keys)
{
    struct Case {
        const char *url, *key;
    } cases[] = {
        {"file:///opt/kiv/docs/tutorials/kiv-tut/loops.kivtut.xml", "tutorials|kiv-tut"},
        {"file:///opt/kiv/docs/refpages/kiv-ref/metro.kivref.xml#top", "refpages|kiv-ref"},
        {"file:///tmp/kiv/docwindow/search/results/searchresults1.html", ""},
        {"page.xml", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(docwindow_relatedkey(c.url), c.key) << c.url;
}

TEST(DocWindowRelated, BuiltFromTheDocumentationFolders)
{
    kivtest::TempTree docs;
    docs.file("tutorials/kiv-tut/b.kivtut.xml",
              "<chapter name=\"Tutorial 10: Audio\"><openfile name=\"audio.kivpat\"/>");
    docs.file("tutorials/kiv-tut/a.kivtut.xml", "<chapter name=\"Tutorial 2: Loops\">");
    docs.file("tutorials/kiv-tut/hidden.kivtut.xml", "<chapter name=\"X\" private=\"2\">");
    docs.file("tutorials/kiv-tut/notes.txt", "not a page");
    docs.file("refpages/kiv-ref/metro.kivref.xml", "<oqzobject name=\"metro\">");
    docs.file("vignettes/core/plain.kivvig.xml", "<vignette>");
    ASSERT_EQ(docwindow_buildrelated(docs.root.c_str()), 0);
    ASSERT_TRUE(docwindow_hasrelatedtable());

    const std::string tut = "file://" + docs.root.string() + "/tutorials/kiv-tut/";
    const DocRelated *r = docwindow_related(tut + "a.kivtut.xml");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> shown;
    for (const DocEntry &e : r->entries)
        shown.push_back(e.shown());
    EXPECT_EQ(shown, (std::vector<std::string>{"Tutorial 2: Loops", "Tutorial 10: Audio"}));
    EXPECT_EQ(r->suffix, ".kivtut.xml");
    EXPECT_TRUE(r->haspatches);

    // A tutorial opens its own example patcher, a reference page the help
    // patcher named after it; a page without either opens nothing.
    EXPECT_EQ(docwindow_patchfor(tut + "b.kivtut.xml"), "audio.kivpat");
    EXPECT_EQ(docwindow_patchfor(tut + "a.kivtut.xml"), "");
    EXPECT_EQ(docwindow_patchfor("file://" + docs.root.string() +
                                 "/refpages/kiv-ref/metro.kivref.xml#inlets"),
              "metro.kivhelp");
    const DocRelated *vig =
        docwindow_related("file://" + docs.root.string() + "/vignettes/core/plain.kivvig.xml");
    ASSERT_NE(vig, nullptr);
    ASSERT_EQ(vig->entries.size(), 1u);
    EXPECT_EQ(vig->entries[0].shown(), "plain");  // no title tag: the name
    EXPECT_EQ(
        docwindow_patchfor("file://" + docs.root.string() + "/vignettes/core/plain.kivvig.xml"),
        "");

    // Without a documentation folder there are no related pages.
    EXPECT_EQ(docwindow_buildrelated((docs.root / "missing").c_str()), -1);
    EXPECT_FALSE(docwindow_hasrelatedtable());
    EXPECT_EQ(docwindow_related(tut + "a.kivtut.xml"), nullptr);
    EXPECT_EQ(docwindow_patchfor(tut + "b.kivtut.xml"), "");
}

}  // namespace
