// A collection of texts is an object of its class, and a box's own text is
// taken as a recent text of the box's class.

#include "jpatcherlib/patcher_support.h"

#include "kiv/filedb.h"
#include "kiv/jbox.h"
#include "kiv/object.h"
#include "kiv/objectcollection.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <gtest/gtest.h>

namespace {

class ObjectCollectionBox : public kivtest::OnePatcherTest
{
};

TEST_F(ObjectCollectionBox, IsAClassAndTakesABoxsText)
{
    object *c = (object *)object_new(gensym("nobox"), gensym("objectcollection"), gensym("box"),
                                     gensym("objcoll_test_class"));
    ASSERT_NE(c, nullptr);
    object_free(c);

    object *box = kivtest::make_box(patcher, R"({"kivclass":"newobj","text":"metro 250"})");
    ASSERT_NE(box, nullptr);
    symbol *ns = gensym("objcoll_test_ns"), *recent = gensym("recent");
    EXPECT_NE(objectcollection_addobject(ns, recent, box), 0);
    EXPECT_EQ(objectcollection_addobject(ns, recent, box), 0);  // already listed
    EXPECT_EQ(objectcollection_addobject(ns, recent, nullptr), 0);
    long count = 0;
    symbol **items = nullptr;
    objectcollection_getitems(ns, object_classname(jbox_get_object(box)), recent, &count, &items);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(items[0]->name, "metro 250");
    sysmem_freeptr(items);
}

}  // namespace
