// The host's restore bracket and the saved state: values parked while the
// bracket is open and applied at its end by kind, stored-only values kept
// through it, the initial value taken once; the device blob both ways, read
// only within the size the host states; the state as a dictionary and as
// JSON text; file references.

#include "parameter/host_fixture.h"

#include "kiv/dictionary.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace hosttest;

class Restore : public DeviceTest
{
protected:
    // An automated Float, a stored-only Float and a stored-only Int.
    void three()
    {
        a = add_box({"a", 0, 0, {F(0), F(100)}, 1});
        s = add_box({"s", 0, 1, {F(0), F(100)}, 2});
        i = add_box({"i", 1, 1, {L(-10), L(10)}, 3});
        register_params();
        ASSERT_EQ(count(), 1);
        set_value(owners[0], {F(10)});
        at(kNow + 1);
        set_value(owners[1], {F(20)});
        set_value(owners[2], {F(4)});
        at(kNow + 2);
    }

    std::string blob()
    {
        void *data = nullptr;
        long size = 0;
        if (call("getblob", &data, &size) != 0 || !data)
            return "";
        return std::string((const char *)data, (size_t)size);
    }

    void setblob(const std::string &bytes)
    {
        // Exactly the bytes, unterminated, as a host's block may be.
        char *block = (char *)malloc(bytes.size() ? bytes.size() : 1);
        std::memcpy(block, bytes.data(), bytes.size());
        call("setblob", (const char *)block, (long)bytes.size());
        free(block);
    }

    object *a = nullptr, *s = nullptr, *i = nullptr;
};

TEST_F(Restore, EndWithoutBeginChangesNothing)
{
    three();
    EXPECT_EQ(call("endrestore"), 0);
    EXPECT_EQ(param_hub_hostprobe(hub, "restore"), 0);
    EXPECT_EQ(value(owners[0]), 10);
    EXPECT_EQ(value(owners[1]), 20);
}

TEST_F(Restore, ParkedValuesApplyAtTheEndAndUnmentionedStoredValuesStay)
{
    three();
    pi->buffer->writes->clear();
    call("beginrestore", S("test"));
    EXPECT_EQ(param_hub_hostprobe(hub, "restore"), 1);
    call("setautomationvalue", 0L, 170.0, kNow + 2, 0.0, 0.0);
    call("setmodulationvalue", 0L, 5.0, kNow + 2, 0.0, 0.0);
    EXPECT_EQ(value(owners[0]), 10);  // parked, not applied
    call("endrestore");
    EXPECT_EQ(param_hub_hostprobe(hub, "restore"), 0);
    EXPECT_EQ(value(owners[0]), 100);  // clipped when it was parked
    EXPECT_EQ(attrf(a, "parameter_modulation_value"), 0);
    EXPECT_EQ(value(owners[1]), 20);
    EXPECT_EQ(value(owners[2]), 4);
    // The restored value is the host's own: no event goes back to it.
    EXPECT_TRUE(pi->buffer->writes->empty());
}

TEST_F(Restore, AnEnabledInitialValueIsTakenAtTheFirstRestoreOnly)
{
    three();
    // Enabling takes the present value as initial value; then it is set.
    object_attr_setlong(s, S("parameter_initial_enable"), 1);
    atom initial = F(55);
    object_attr_setvalueof(s, S("parameter_initial"), 1, &initial);
    call("beginrestore", S("first"));
    call("endrestore");
    EXPECT_EQ(value(owners[1]), 55);
    at(kNow + 3);
    set_value(owners[1], {F(30)});
    call("beginrestore", S("second"));
    call("endrestore");
    EXPECT_EQ(value(owners[1]), 30);
}

TEST_F(Restore, BackToDefaultSetsEveryEnabledInitialValue)
{
    three();
    object_attr_setlong(s, S("parameter_initial_enable"), 1);
    atom initial = F(55);
    object_attr_setvalueof(s, S("parameter_initial"), 1, &initial);
    at(kNow + 3);
    EXPECT_EQ(call("backtodefault"), 0);
    EXPECT_EQ(value(owners[1]), 55);
    EXPECT_EQ(value(owners[0]), 10);  // no initial value enabled
}

TEST_F(Restore, InvalidPresetEndDropsWhatWasParked)
{
    three();
    call("beginrestore", S("test"));
    call("setautomationvalue", 0L, 70.0, kNow + 2, 0.0, 0.0);
    call("endrestorepreset_invalid");
    EXPECT_EQ(param_hub_hostprobe(hub, "restore"), 0);
    call("endrestore");
    EXPECT_EQ(value(owners[0]), 10);
}

TEST_F(Restore, TheBlobHoldsStoredValuesAndSettingItAppliesThemRounded)
{
    three();
    std::string b = blob();
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.back(), '\0');
    t_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_deserializeblob(d, (long)b.size(), b.c_str()), 0);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("s"), &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getfloat(av), 20);
    EXPECT_FALSE(dictionary_hasentry(d, S("a")));  // automated: not in the blob
    object_free(d);

    // The debugging round trip gives every value back as it was.
    EXPECT_EQ(call("blobtest"), 0);
    EXPECT_EQ(value(owners[1]), 20);
    EXPECT_EQ(value(owners[2]), 4);

    struct Case {
        double in, out;
    };
    // Numbers past any integer stand at the range's ends.
    for (Case c :
         {Case{2.5, 3}, Case{-2.5, -3}, Case{7.4, 7}, Case{1e300, 10}, Case{-1e300, -10}}) {
        SCOPED_TRACE(c.in);
        setblob("{ \"i\" : [ " + std::to_string(c.in) + " ], \"s\" : [ 42.5 ] }");
        EXPECT_EQ(value(owners[2]), c.out);
        EXPECT_EQ(value(owners[1]), 42.5);
    }
}

// A host's block need not end in a terminator, and its stated size may run
// past the text in it: the text ends at the size or at its first NUL.
TEST_F(Restore, ABlobIsReadOnlyWithinItsSizeAndItsText)
{
    three();
    setblob("{ \"s\" : [ 61.0 ] }");  // no terminator at all
    EXPECT_EQ(value(owners[1]), 61);
    setblob(std::string("{ \"s\" : [ 62.0 ] }\0{ \"s\" : [ 99 ] }", 34));
    EXPECT_EQ(value(owners[1]), 62);
    setblob("{ \"s\" : [ 63.0 ");  // cut short: nothing applies
    EXPECT_EQ(value(owners[1]), 62);
    call("setblob", (const char *)nullptr, 10L);
    call("setblob", "{}", 0L);
    EXPECT_EQ(value(owners[1]), 62);
}

TEST_F(Restore, DuringARestoreGetblobAnswersTheBlobJustSetAndTheEndAppliesIt)
{
    three();
    call("beginrestore", S("test"));
    std::string sent = std::string("{ \"s\" : [ 33.0 ] }") + '\0';
    setblob(sent);
    EXPECT_EQ(blob(), sent);
    EXPECT_EQ(value(owners[1]), 20);
    device->received->clear();
    call("endrestore");
    EXPECT_EQ(value(owners[1]), 33);
    // A stored value the host gave back tells the device its blob changed,
    // except inside the device's own preset restore.
    EXPECT_EQ(fakehost::count(device, "blob_changed"), 1);
    call("beginrestore", S("preset"));
    setblob(sent);
    call("endrestorepreset");
    EXPECT_EQ(fakehost::count(device, "blob_changed"), 1);
}

// A nested array in a value was parked as a pointer into the blob's own
// dictionary, freed before the end applied it.
TEST_F(Restore, AValueHoldingANestedArrayIsLeftOutAndTheOthersApply)
{
    three();
    for (bool bracket : {true, false}) {
        SCOPED_TRACE(bracket);
        if (bracket)
            call("beginrestore", S("test"));
        setblob("{ \"s\" : [ 12.5, [ ] ], \"i\" : [ 3 ] }");
        if (bracket)
            call("endrestore");
        EXPECT_EQ(value(owners[1]), 20);
        EXPECT_EQ(value(owners[2]), 3);
        setblob("{ \"i\" : [ 4 ] }");
    }
}

TEST_F(Restore, SavedStateReadsBackAsDictionaryAndAsJson)
{
    three();
    char *text = nullptr;
    ASSERT_EQ(call("saveparamstojson", &text), 0);
    ASSERT_NE(text, nullptr);
    std::string saved = text;
    // A target that already holds text is refused and left alone.
    EXPECT_EQ(call("saveparamstojson", &text), -1);
    EXPECT_EQ(std::string(text), saved);
    sysmem_freeptr(text);

    t_dictionary *d = dictionary_fromjson(saved.c_str());
    ASSERT_NE(d, nullptr);
    double v = 0;
    EXPECT_EQ(dictionary_getfloat(d, S("a"), &v), 0);
    EXPECT_EQ(v, 10);
    EXPECT_TRUE(dictionary_entryisdictionary(d, S("blob")));
    EXPECT_FALSE(dictionary_hasentry(d, S("fileref")));
    object_free(d);

    at(kNow + 5);
    set_value(owners[0], {F(90)});
    set_value(owners[1], {F(91)});
    at(kNow + 6);
    EXPECT_EQ(call("restoreparamsfromjson", saved.c_str()), 0);
    EXPECT_EQ(value(owners[0]), 10);
    EXPECT_EQ(value(owners[1]), 20);
    EXPECT_EQ(call("restoreparamsfromjson", "[ 1, 2 ]"), -1);
    EXPECT_EQ(call("restoreparamsfromjson", "{ \"a\" : "), -1);
    EXPECT_EQ(call("restoreparamsfromjson", (const char *)nullptr), -1);
}

TEST_F(Restore, TheValueDictionaryTravelsUnderParameterValues)
{
    three();
    t_dictionary *snapshot = dictionary_new();
    EXPECT_EQ(call("getvaluedictionary", snapshot), 0);
    EXPECT_TRUE(dictionary_entryisdictionary(snapshot, S("parameter_values")));
    at(kNow + 5);
    set_value(owners[0], {F(77)});
    at(kNow + 6);
    EXPECT_EQ(call("setvaluedictionary", snapshot), 0);
    EXPECT_EQ(value(owners[0]), 10);
    t_dictionary *empty = dictionary_new();
    EXPECT_EQ(call("setvaluedictionary", empty), -1);
    object_free(empty);
    object_free(snapshot);
}

TEST_F(Restore, FileReferencesSetPathsAndAFilerefEntryLeavesOthersAlone)
{
    object *one = add_box({"one", 4, 2}, "fakehost.atombox");
    object *two = add_box({"two", 4, 2}, "fakehost.atombox");
    register_params();
    long files = 0;
    call("getfilerefcount", &files);
    ASSERT_EQ(files, 2);
    call("openfileref", "one", "a.wav", "/snd", "/snd/a.wav");
    call("openfileref", "two", "b.wav", "/snd", "/snd/b.wav");
    call("openfileref", "nobody", "c.wav", "/snd", "/snd/c.wav");
    EXPECT_EQ(object_attr_getsym(one, S("parameter_fileref_path")), S("/snd/a.wav"));
    EXPECT_EQ(object_attr_getsym(one, S("parameter_fileref_displayname")), S("a.wav"));
    EXPECT_EQ(object_attr_getsym(one, S("parameter_fileref_displaypath")), S("/snd"));
    ASSERT_FALSE(fakehost::atombox_told(owners[0]).empty());
    EXPECT_EQ(atom_getsym(fakehost::atombox_told(owners[0]).back().data()), S("/snd/a.wav"));

    t_dictionary *state = dictionary_new();
    call("saveparamstodictionary", state);
    object *f = nullptr;
    ASSERT_EQ(dictionary_getdictionary(state, S("fileref"), &f), 0);
    symbol *path = nullptr;
    dictionary_getsym((t_dictionary *)f, S("two"), &path);
    EXPECT_EQ(path, S("/snd/b.wav"));
    object_free(state);

    t_dictionary *d = dictionary_fromjson("{ \"fileref\" : { \"one\" : \"/other/x.wav\" } }");
    EXPECT_EQ(call("restoreparamsfromdictionary", d), 0);
    object_free(d);
    EXPECT_EQ(atom_getsym(fakehost::atombox_told(owners[0]).back().data()), S("/other/x.wav"));
    EXPECT_EQ(object_attr_getsym(two, S("parameter_fileref_path")), S("/snd/b.wav"));

    call("clearfileref", "two");
    EXPECT_EQ(object_attr_getsym(two, S("parameter_fileref_path")), S(""));
}

}  // namespace

namespace {

using namespace hosttest;

class Remotes : public DeviceTest
{
protected:
    symbol *path(fakehost::Remote *r) { return jbox_get_boxpath(&r->box.b_ob); }
    long index_of(fakehost::Remote *r)
    {
        long i = -2;
        call("getremoteindex", path(r), &i);
        return i;
    }
};

TEST_F(Remotes, IndicesFollowLastindexAndTravelByBoxPath)
{
    add_box({"a", 0, 0});
    fakehost::Remote *late = fakehost::remote_add(patcher, 5);
    fakehost::Remote *early = fakehost::remote_add(patcher, 2);
    ASSERT_TRUE(late && early);
    register_params();
    long n = 0;
    EXPECT_EQ(call("getremotecount", &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(index_of(early), 0);
    EXPECT_EQ(index_of(late), 1);
    EXPECT_EQ(late->indices->back(), 1);

    t_dictionary *saved = dictionary_new();
    EXPECT_EQ(call("saveremotestodictionary", saved), 0);
    int64_t v = -1;
    EXPECT_EQ(dictionary_getlong(saved, path(late), &v), 0);
    EXPECT_EQ(v, 1);

    // Swapped round: every remote first loses its index, then each named
    // one takes its saved index and the array follows.
    t_dictionary *swapped = dictionary_new();
    dictionary_appendlong(swapped, path(late), 0);
    dictionary_appendlong(swapped, path(early), 1);
    late->indices->clear();
    EXPECT_EQ(call("restoreremotesfromdictionary", swapped), 0);
    EXPECT_EQ(late->indices->front(), -1);
    EXPECT_EQ(index_of(late), 0);
    EXPECT_EQ(index_of(early), 1);

    char *text = nullptr;
    ASSERT_EQ(call("saveremotestojson", &text), 0);
    EXPECT_EQ(call("restoreremotesfromjson", text), 0);
    EXPECT_EQ(index_of(late), 0);
    sysmem_freeptr(text);
    EXPECT_EQ(call("restoreremotesfromdictionary", (t_dictionary *)nullptr), -1);

    call("resendremotes");
    EXPECT_EQ(late->relinks, 1);
    EXPECT_EQ(early->relinks, 1);
    object_free(saved);
    object_free(swapped);
}

}  // namespace
