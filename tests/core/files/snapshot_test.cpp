// Snapshot files: written and read back with the same fields and payload,
// found by name with or without their extension, a file missing a field
// read up to it, and payload copies that never share.

#include "kiv/dictionary.h"
#include "kiv/object.h"
#include "kiv/snapshot.h"
#include "kiv/symbol.h"
#include "support/temp_tree.h"

#include <gtest/gtest.h>

#include <string>

using kivtest::TempTree;

TEST(Snapshot, WrittenAndReadBack)
{
    TempTree tree;
    t_snapshotwriter *w = snapshotwriter_new(gensym("take 1"), gensym("obj-3"), "patcher", "");
    ASSERT_NE(w, nullptr);
    t_dictionary *payload = dictionary_fromjson(R"({"value":7,"list":[1,2.5,"x"]})");
    snapshotwriter_addpayload(w, payload);
    // Freed before the save, so the writer must hold its own copy of the payload.
    object_free(payload);
    ASSERT_EQ(snapshotwriter_saveto(w, "one.kivsnap", tree.id()), 0);
    object_free(w);

    // The second name lacks the extension and must still find "one.kivsnap".
    for (const char *name : {"one.kivsnap", "one"}) {
        SCOPED_TRACE(name);
        std::string full = (tree.root / name).string();
        t_snapshotreader *r = snapshotreader_newfrompath(gensym(full.c_str()));
        ASSERT_NE(r, nullptr);
        // gensym gives one symbol per text, so comparing pointers compares the texts.
        EXPECT_EQ(r->filetype, gensym("OQZSnapshot"));
        EXPECT_EQ(r->version, 1);
        EXPECT_EQ(r->name, gensym("take 1"));
        EXPECT_EQ(r->origin, gensym("obj-3"));
        EXPECT_EQ(r->type, gensym("patcher"));
        // An empty subtype comes back as the empty symbol, not as null.
        EXPECT_EQ(r->subtype, gensym(""));
        // Each call hands out a separate dictionary that the caller frees, here before the reader
        // itself.
        t_dictionary *a = nullptr, *b = nullptr;
        snapshotreader_getsnapshot(r, &a);
        snapshotreader_getsnapshot(r, &b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        int64_t value = 0;
        EXPECT_EQ(dictionary_getlong(a, gensym("value"), &value), 0);
        EXPECT_EQ(value, 7);
        object_free(a);
        object_free(b);
        object_free(r);
    }
}

TEST(Snapshot, ReadersStopAtTheFirstMissingField)
{
    TempTree tree;
    // The name is missing, so reading stops there: the type is already set, but the snapshot stays
    // null although the file has one.
    tree.file("partial.kivsnap",
              R"({"filetype":"OQZSnapshot","type":"patcher","version":1,"snapshot":{"a":1}})");
    tree.file("junk.kivsnap", "not json at all");
    t_snapshotreader *r = snapshotreader_new("partial.kivsnap", tree.id());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, gensym("patcher"));
    EXPECT_EQ(r->name, nullptr);
    EXPECT_EQ(r->snapshot, nullptr);
    object_free(r);
    // An unreadable text still gives a reader, with a null dictionary. Only the absent file below
    // gives no reader at all.
    r = snapshotreader_new("junk.kivsnap", tree.id());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->dictionary, nullptr);
    object_free(r);
    EXPECT_EQ(snapshotreader_new("absent.kivsnap", tree.id()), nullptr);
    // A null type is refused, whereas the empty subtype is allowed.
    EXPECT_EQ(snapshotwriter_new(gensym("n"), gensym("o"), nullptr, ""), nullptr);
}
