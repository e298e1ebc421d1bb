// What a patcher gives the objects made while it loads: a top-level patcher
// brings its own scheduler (current while it is made, chained to the global
// one) and a loading context; sub-patchers share their loader's scheduler.

#include "jpatcherlib/patcher_support.h"

#include "kiv/clock.h"
#include "kiv/eventcontext.h"
#include "kiv/obex.h"

#include <gtest/gtest.h>

using namespace kivtest;

namespace {

// One record per Witness built: the scheduler current at that moment, the patcher bound to #P and
// whether that patcher counted as loading. The loader calls the constructor, so the test can only
// learn these through this list.
struct Seen {
    t_scheduler *current;
    object *patcher;
    long loading;
};
// The list lives as long as the program, so a test has to clear it before loading or records of
// earlier loads would be counted.
std::vector<Seen> &seen()
{
    static std::vector<Seen> s;
    return s;
}

// A box class whose constructor notes the scheduler and loading state it
// was made in.
struct Witness {
    // Must stay the first member: witness_new casts the same pointer to object *, and the box and
    // its object are one allocation.
    t_jbox box;
};
void *witness_new(symbol *, long argc, atom *argv);
void witness_free(Witness *x) { jbox_free(&x->box); }
// Builds and registers the class on the first call and returns the same one afterwards. It has to
// run before a document naming kivtest.witness is loaded, since the loader finds the class by name
// in the "box" namespace.
kivclass *witness_class()
{
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.witness", as_method(witness_new), as_method(witness_free),
                                sizeof(Witness), nullptr, ATOM_GIMME, 0);
        k->flags |= CLASS_FLAG_DICTIONARY_CONSTRUCTOR;
        jbox_initclass(k, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}
void *witness_new(symbol *, long argc, atom *argv)
{
    Witness *x = (Witness *)object_alloc(witness_class());
    jbox_new(&x->box, 0, argc, argv);
    x->box.b_object = (object *)x;
    // The constructor is not handed its patcher; it reads it from the binding of #P, which is why
    // the record must be taken here and not after the load.
    object *p = gensym("#P")->thing;
    seen().push_back({scheduler_get(), p, jpatcher_isloadingcontext(p)});
    jbox_ready(&x->box);
    return x;
}

TEST(PatcherObject, ObjectsMadeWhileLoadingUseTheTopPatchersScheduler)
{
    register_test_boxes();
    witness_class();
    seen().clear();
    // Kept to show that loading puts the current scheduler back once the patcher is made.
    t_scheduler *before = scheduler_get();
    const char *doc =
        "{\"boxes\": [{\"box\": {\"kivclass\": \"kivtest.witness\", \"id\": \"obj-1\", "
        "\"patching_rect\": [0, 0, 20, 20]}}, {\"box\": {\"kivclass\": \"kivtest.holder\", "
        "\"id\": \"obj-2\", \"patching_rect\": [0, 40, 20, 20], \"patcher\": {\"boxes\": "
        "[{\"box\": {\"kivclass\": \"kivtest.witness\", \"id\": \"obj-1\", "
        "\"patching_rect\": [0, 0, 20, 20]}}]}}}]}";
    t_dictionary *d = dictionary_fromjson(doc);
    object *p = jpatcher_new_fromdictionary(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(scheduler_get(), before);
    // Having no event context at all and having one of kind 0 both count as being outside a load.
    EXPECT_EQ(eventcontext_get() ? eventcontext_get()->kind : 0, 0);
    t_scheduler *own = scheduler_fromobject(p);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, scheduler_getglobal());
    EXPECT_EQ(object_attr_getobj(own, gensym("owner")), p);
    EXPECT_EQ(object_attr_getlong(own, gensym("chaintoglobal")), 1);  // the global poll runs it
    // One witness sits in the top patcher and one in the holder's sub-patcher; both may be called
    // obj-1 because they are in different patchers. The count is asserted first, as the loop below
    // would pass on an empty list.
    ASSERT_EQ(seen().size(), 2u);
    for (const Seen &s : seen()) {
        EXPECT_EQ(s.current, own);
        EXPECT_EQ(s.loading, 1);
    }
    object *sub = jpatcher_subpatcherfrombox(jpatcher_getboxfromid(p, gensym("obj-2")), 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(scheduler_fromobject(sub), own);
    // Made outside any creation, a patcher is not in a loading context.
    EXPECT_EQ(jpatcher_isloadingcontext(p), 0);
    object_free(p);
    object_free(d);
}

TEST(PatcherObject, TheTopPatcherListsTheExternalClassesOfItsTree)
{
    register_test_boxes();
    // A class loaded from a bundle has a path; built-in classes have none.
    kivclass *ext = node_class_named("kivtest.ext");
    // Here the number only has to be nonzero: it gives the class a path, while kivtest.node stays
    // without one.
    class_setpath(ext, 7);
    // The class with a path is used twice, but only inside the holder, so the entry at the top can
    // only come from looking into the sub-patcher.
    const char *doc =
        "{\"boxes\": [{\"box\": {\"kivclass\": \"kivtest.node\", \"id\": \"obj-1\", "
        "\"patching_rect\": [0, 0, 20, 20]}}, {\"box\": {\"kivclass\": \"kivtest.holder\", "
        "\"id\": \"obj-2\", \"patching_rect\": [0, 40, 20, 20], \"patcher\": {\"boxes\": "
        "[{\"box\": {\"kivclass\": \"kivtest.ext\", \"id\": \"obj-1\", "
        "\"patching_rect\": [0, 0, 20, 20]}}, {\"box\": {\"kivclass\": \"kivtest.ext\", "
        "\"id\": \"obj-2\", \"patching_rect\": [0, 0, 20, 20]}}]}}}]}";
    t_dictionary *d = dictionary_fromjson(doc);
    object *p = jpatcher_new_fromdictionary(d);
    ASSERT_NE(p, nullptr);
    t_dictionary *out = dictionary_new();
    jpatcher_appendtodictionary(p, out);
    std::string text = json_text(out);
    // One entry for the class, however many boxes use it, and only at the
    // top: the sub-patcher's dictionary has none.
    size_t at = text.find("\"dependency_cache\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.find("\"dependency_cache\"", at + 1), std::string::npos);
    // The search starts at the cache's key. The boxes' own "kivtest.ext" cannot match, because the
    // quoted name looked for goes on with .kvo.
    EXPECT_NE(text.find("\"kivtest.ext.kvo\"", at), std::string::npos);
    EXPECT_NE(text.find("\"iLaX\"", at), std::string::npos);
    EXPECT_EQ(text.find("kivtest.node.kvo"), std::string::npos);
    // Takes the path away again, so the class does not keep it after this test.
    class_setpath(ext, 0);
    object_free(out);
    object_free(p);
    object_free(d);
}

}  // namespace

namespace {

// The box and sub-patcher pairs passed to holder_pupdate, in call order.
std::vector<std::pair<object *, object *>> &updated()
{
    static std::vector<std::pair<object *, object *>> u;
    return u;
}
void holder_pupdate(object *, object *box, object *sub) { updated().push_back({box, sub}); }

TEST(PatcherObject, AReplacedFileUpdatesTheBoxesThatShowIt)
{
    register_test_boxes();
    // The method goes on the shared holder class, so every holder box reports to updated() from
    // here on.
    class_addmethod(holder_class(), as_method(holder_pupdate), "pupdate", ATOM_CANT, 0);
    // Builds a holder box with an embedded, empty patcher. The two boxes differ only in id and
    // filename, so the filename alone decides which one is updated.
    auto holder = [](const char *id, const char *file) {
        return std::string("{\"box\": {\"kivclass\": \"kivtest.holder\", \"id\": \"") + id +
               "\", \"patching_rect\": [0, 0, 20, 20], \"patcher\": {\"filename\": \"" + file +
               "\", \"boxes\": []}}}";
    };
    std::string doc = "{\"boxes\": [" + holder("obj-1", "kivtest_abs.kivpat") + ", " +
                      holder("obj-2", "kivtest_other.kivpat") + "]}";
    t_dictionary *d = dictionary_fromjson(doc.c_str());
    object *p = jpatcher_new_fromdictionary(d);
    ASSERT_NE(p, nullptr);
    // Cleared after the load, so that only calls caused by jpatcher_dopupdate are counted.
    updated().clear();
    jpatcher_dopupdate(gensym("kivtest_abs.kivpat"));
    object *box = jpatcher_getboxfromid(p, gensym("obj-1"));
    // Exactly one call: obj-2 shows kivtest_other.kivpat and must be passed over. The size is
    // asserted before element 0 is read.
    ASSERT_EQ(updated().size(), 1u);
    EXPECT_EQ(updated()[0].first, box);
    EXPECT_EQ(updated()[0].second, jpatcher_subpatcherfrombox(box, 0));
    updated().clear();
    jpatcher_dopupdate(gensym("kivtest_none.kivpat"));
    EXPECT_TRUE(updated().empty());
    object_free(p);
    object_free(d);
}

}  // namespace

namespace {

TEST(PatcherObject, AccessorsGoThroughTheAttributes)
{
    // A null dictionary still yields a patcher, one with no document content.
    object *p = jpatcher_new_fromdictionary(nullptr);
    t_jrgba c = {0.1, 0.2, 0.3, 0.4}, got{};
    EXPECT_EQ(jpatcher_set_bgcolor(p, &c), 0);
    EXPECT_EQ(jpatcher_get_bgcolor(p, &got), 0);
    EXPECT_DOUBLE_EQ(got.blue, 0.3);
    t_rect r = {5, 6, 300, 200}, rr{};
    jpatcher_set_rect(p, &r);
    // Reads the default rectangle after setting the plain one: the width of 300 must arrive there
    // too.
    jpatcher_get_defrect(p, &rr);
    EXPECT_DOUBLE_EQ(rr.width, 300);
    jpatcher_set_gridsize(p, 8, 9);
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(p, &gx, &gy);
    EXPECT_DOUBLE_EQ(gy, 9);
    jpatcher_set_title(p, gensym("kivtest title"));
    EXPECT_EQ(jpatcher_get_title(p), gensym("kivtest title"));
    // Any nonzero value is stored as 1, so 5 reads back as 1.
    jpatcher_set_bglocked(p, 5);
    EXPECT_EQ(jpatcher_get_bglocked(p), 1);
    EXPECT_EQ(jpatcher_get_kivclass(p), gensym("jpatcher"));
    EXPECT_EQ(jpatcher_is_patcher(p), 1);
    EXPECT_EQ(jpatcher_is_box_namespace(p), 1);
    // The answer follows the classnamespace attribute: with another namespace the object is no
    // longer a box-namespace patcher.
    object_attr_setsym(p, gensym("classnamespace"), gensym("kivtest.space"));
    EXPECT_EQ(jpatcher_is_box_namespace(p), 0);
    jpatcher_set_locked(p, 0);
    EXPECT_EQ(jpatcher_get_locked(p), 0);
    // Null is tolerated: the query answers 0 and the setter returns -1.
    EXPECT_EQ(jpatcher_is_patcher(nullptr), 0);
    EXPECT_EQ(jpatcher_set_rect(nullptr, &r), -1);
    object_free(p);
}

}  // namespace

namespace {

// Stands in for the patcher's "defaults" object. The object header comes first so that the
// allocated pointer and &ob are the same address; made counts the calls to fake_create.
struct FakeDefaults {
    object ob;
    long made;
};
// Returns a new dictionary on every call, so getting the same pointer twice means that the first
// result was kept.
void *fake_create(FakeDefaults *x, kivclass *)
{
    x->made++;
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("kivtest_value"), 3);
    return d;
}

TEST(PatcherObject, OverriddenPrototypesAreMadeOncePerClass)
{
    static kivclass *fake = [] {
        kivclass *k =
            class_new("kivtest.fakedefaults", nullptr, nullptr, sizeof(FakeDefaults), nullptr, 0);
        class_addmethod(k, as_method(fake_create), "createoverridenprototype", ATOM_CANT, 0);
        return k;
    }();
    register_test_boxes();
    kivclass *node = node_class_named("kivtest.node");
    object *p = jpatcher_new_fromdictionary(nullptr);
    // With no "defaults" stored there is nothing to ask, so the result is null, and the lookup
    // below shows that no overriddenprototypes entry was stored on the way.
    EXPECT_EQ(object_method(p, gensym("getoverriddenprototype"), node), nullptr);
    object *none = nullptr;
    EXPECT_NE(object_obex_lookup(p, gensym("overriddenprototypes"), &none), 0);
    FakeDefaults *defaults = (FakeDefaults *)object_alloc(fake);
    defaults->made = 0;
    // Stored by reference: the test keeps ownership of defaults and frees it itself at the end.
    object_obex_storeflags(p, gensym("defaults"), &defaults->ob, CONTAINER_FLAG_REFERENCE);
    t_dictionary *first = (t_dictionary *)object_method(p, gensym("getoverriddenprototype"), node);
    ASSERT_NE(first, nullptr);
    // The second request for the same class must be served from the stored prototype, leaving made
    // at 1.
    EXPECT_EQ(object_method(p, gensym("getoverriddenprototype"), node), first);
    EXPECT_EQ(defaults->made, 1);
    object *bound = nullptr;
    // fake_create does not set #P, so the patcher itself adds this binding to the prototype it
    // receives.
    EXPECT_EQ(dictionary_getobject(first, gensym("#P"), &bound), 0);
    EXPECT_EQ(bound, p);
    // Detaches defaults without freeing it, before the patcher goes; the object is then freed
    // once, by the test.
    object_obex_chuck(p, gensym("defaults"));
    object_free(p);
    object_free(&defaults->ob);
}

}  // namespace
