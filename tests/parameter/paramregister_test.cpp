// A parameter object's registration: unique long names by bisection, names
// from the box, placeholders of deleted and retyped boxes taken over, the
// hub's saved names and orders picked up, read-only parameters in
// file-backed subpatchers, and renames while loading.

#include "parameter/hub_fixture.h"

#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jedit.h"
#include "kiv/localize.h"
#include "kiv/sysmem.h"

#include <cstdio>

namespace {

using namespace hubtest;

using ParamRegister = HubFixture;

// Returns the table of long names kept for one holder, or null if that holder has none, which the
// subpatcher test relies on. The quotation marks are part of the namespace's name, so a lookup
// without them would search a different one.
t_hashtab *registry_of(object *holder)
{
    char name[64];
    // The key contains the holder's address as %p prints it. It matches only while the registering
    // code formats the address in the same way.
    std::snprintf(name, sizeof name, "__parameter_%p", (void *)holder);
    return (t_hashtab *)object_findregistered(S("\"parameter\""), S(name));
}

TEST_F(ParamRegister, CollidingNamesGetTheFirstFreeNumberByBisection)
{
    struct Case {
        std::vector<const char *> asked;
        std::vector<std::string> registered;
    };
    // In the second row the third parameter asks for vol[3], which is taken, so it goes back to
    // the base vol and gets the first free number, vol[1]. In the last row an unclosed bracket
    // still ends the base: the second a[b becomes a[1], not a[b[1].
    const Case cases[] = {
        {{"vol", "vol", "vol"}, {"vol", "vol[1]", "vol[2]"}},
        // A numbered name that collides is numbered again from its base.
        {{"vol", "vol[3]", "vol[3]"}, {"vol", "vol[3]", "vol[1]"}},
        {{"vol", "vol[1]", "vol"}, {"vol", "vol[1]", "vol[2]"}},
        {{"a[b", "a[b"}, {"a[b", "a[1]"}},
    };
    for (const Case &c : cases) {
        // A new patcher for each row keeps the names of one row from colliding with those of the
        // next.
        object *own = jpatcher_new_fromdictionary(nullptr);
        std::vector<object *> params;
        for (const char *name : c.asked) {
            params.push_back(new_param(own, name));
            register_params(own);  // one at a time, as boxes made one after another
        }
        // Names are read only after the last registration, so a later parameter that disturbed an
        // earlier name would be noticed.
        std::vector<std::string> got;
        for (object *p : params) {
            got.push_back(longname(p));
            EXPECT_EQ(state(p, "initialized"), 1);
        }
        EXPECT_EQ(got, c.registered) << c.asked.size() << " names from " << c.asked[0];
        t_hashtab *table = registry_of(own);
        ASSERT_NE(table, nullptr);
        // One entry per parameter means that no entry is left under a name that was asked for but
        // not granted.
        EXPECT_EQ(hashtab_getsize(table), (long)c.asked.size());
        for (size_t i = 0; i < params.size(); i++) {
            object *held = nullptr;
            hashtab_lookup(table, S(c.registered[i].c_str()), &held);
            EXPECT_EQ(held, params[i]);
        }
        object_free(own);
    }
}

TEST_F(ParamRegister, ANamelessParameterTakesItsBoxsScriptingName)
{
    // The null name leaves the parameter nameless, so both the long and the short name must come
    // from the box's cutoff.
    object *p = attach_param(new_node(patcher, "cutoff"), nullptr);
    register_params(patcher);
    EXPECT_EQ(longname(p), "cutoff");
    EXPECT_EQ(std::string(object_attr_getsym(p, S("parameter_shortname"))->name), "cutoff");
}

TEST_F(ParamRegister, DeleteAndUndoTakesOverThePlaceholdersSettings)
{
    object *box = new_node(patcher);
    object *p = attach_param(box, "vol", 3);
    object_attr_setsym(p, S("parameter_units"), S("dB"));
    object_attr_setfloat(p, S("parameter_mmax"), 10.0);
    register_params(patcher);
    object *hub = hub_of(patcher);
    gather_and_swap(hub);

    jpatcher_deleteobj(patcher, box);
    // The parameter object outlives its box here and can still be read. A plain deletion marks it
    // 2, while a deletion inside a replace transaction marks it 3, and the two tests show that
    // settings are handed on only in the first case.
    ASSERT_EQ(state(p, "bogus"), 2);

    object *again = new_param(patcher, "vol");  // made anew from its saved state
    register_params(patcher);
    EXPECT_EQ(longname(again), "vol");
    EXPECT_EQ(state(again, "bogus"), 0);
    // The new parameter was given nothing but its name, so the order 3, the unit and the maximum
    // of 10 can only have come from the placeholder.
    EXPECT_EQ(object_attr_getlong(again, S("parameter_order")), 3);
    EXPECT_EQ(std::string(object_attr_getsym(again, S("parameter_units"))->name), "dB");
    EXPECT_DOUBLE_EQ(object_attr_getfloat(again, S("parameter_mmax")), 10.0);
    // A single name, with the new object at place 0, shows that the placeholder was replaced. A
    // second entry would have appeared as another name, such as vol[1].
    EXPECT_EQ(names(hub), (std::vector<std::string>{"vol"}));
    EXPECT_EQ(param_hub_itemprobe(hub, "table", 0), again);
    object *held = nullptr;
    hashtab_lookup(registry_of(patcher), S("vol"), &held);
    EXPECT_EQ(held, again);
}

TEST_F(ParamRegister, ARetypedBoxKeepsItsOwnSettingsButTakesTheNameAndPlace)
{
    object *box = new_node(patcher);
    object *p = attach_param(box, "vol", 3);
    object_attr_setsym(p, S("parameter_units"), S("dB"));
    register_params(patcher);
    object *hub = hub_of(patcher);
    gather_and_swap(hub);

    object *controller = jpatcher_get_controller(patcher);
    ASSERT_NE(controller, nullptr);
    // The transaction is opened under the localized text, and the plain word stays as the fallback
    // if the lookup sets nothing. This open transaction is what separates the deletion below from
    // the one in the undo test.
    const char *replace = "replace";
    localize_lookupstring(S("transactions"), S("replace"), &replace);
    jpatchercontroller_begintransaction(controller, replace);
    jpatcher_deleteobj(patcher, box);
    EXPECT_EQ(state(p, "bogus"), 3);
    object *retyped = new_param(patcher, "vol");
    register_params(patcher);
    // Closed only after the new parameter has registered, so the deletion and the takeover fall
    // within the same transaction.
    jpatchercontroller_endtransaction(controller);

    EXPECT_EQ(longname(retyped), "vol");
    // The unit and order stay at the new parameter's own values instead of becoming dB and 3. Only
    // the name and place 0 in the hub's table pass over.
    EXPECT_EQ(object_attr_getsym(retyped, S("parameter_units")), S(""));
    EXPECT_EQ(object_attr_getlong(retyped, S("parameter_order")), 0);
    EXPECT_EQ(param_hub_itemprobe(hub, "table", 0), retyped);
    EXPECT_EQ(state(retyped, "index"), 0);
}

TEST_F(ParamRegister, SavedNamesAndOrderOfTheBoxPathWin)
{
    object *box = new_node(patcher, "knob");
    object *p = attach_param(box, "fresh");
    object *hub = param_hub_probe(patcher, 1);
    t_dictionary *saved = dictionary_new();
    atom v[3];
    atom_setsym(v, S("saved"));
    atom_setsym(v + 1, S("sv"));
    atom_setlong(v + 2, 4);
    // The saved record is keyed by the box's path, not by the parameter's name, and holds long
    // name, short name and order in that sequence. This is how a parameter now called fresh can
    // still find it.
    dictionary_appendatoms(saved, jbox_get_boxpath(box), 3, v);
    // The record has to be in the hub before register_params runs, because registration is when
    // the names are picked up. The dictionary is freed straight afterwards, so the hub can't
    // depend on it later.
    object_method(hub, S("restorefromdictionary"), saved);
    object_free(saved);

    register_params(patcher);
    EXPECT_EQ(longname(p), "saved");
    EXPECT_EQ(std::string(object_attr_getsym(p, S("parameter_shortname"))->name), "sv");
    EXPECT_EQ(object_attr_getlong(p, S("parameter_order")), 4);
}

TEST_F(ParamRegister, ParametersInAFileBackedSubpatcherAreReadOnly)
{
    object *holder_box =
        kivtest::make_box(patcher, R"({"kivclass":"kivtest.holder","patching_rect":[0,0,20,20],)"
                                   R"("patcher":{"filename":"abstraction.kivpat"}})");
    object *sub = kivtest::sub_of(holder_box);
    ASSERT_NE(sub, nullptr);
    // Without a file path on the subpatcher the read-only check below would not be testing the
    // file-backed case, so the test stops here.
    ASSERT_NE(jpatcher_get_filepath(sub), S(""));
    object *top = new_param(patcher, "top");
    object *inner = new_param(sub, "inner");
    register_params(patcher);
    register_params(sub);
    EXPECT_EQ(state(top, "readonly"), 0);
    EXPECT_EQ(state(inner, "readonly"), 1);
    // Registered in the holder's registry, not the subpatcher's.
    object *held = nullptr;
    hashtab_lookup(registry_of(patcher), S("inner"), &held);
    EXPECT_EQ(held, inner);
    EXPECT_EQ(registry_of(sub), nullptr);
}

TEST_F(ParamRegister, ARenameWhileLoadingWaitsForLoadbang)
{
    object *p = new_param(patcher, "first");
    {
        // Lasts to the closing brace, so only the rename to second happens while loading. It
        // queues nothing, and the name reaches the registry through the explicit registration that
        // follows.
        Loading loading;
        object_attr_setsym(p, S("parameter_longname"), S("second"));
    }
    EXPECT_EQ(state(p, "load_queued"), 0);
    register_params(patcher);
    EXPECT_EQ(longname(p), "second");
    object *held = nullptr;
    hashtab_lookup(registry_of(patcher), S("second"), &held);
    EXPECT_EQ(held, p);

    // Outside loading a rename queues a registration, which moves the
    // entry to the new name.
    object_attr_setsym(p, S("parameter_longname"), S("third"));
    EXPECT_EQ(state(p, "load_queued"), 1);
    // Runs the queued registration now, so its effect can be checked at once.
    sched_dequeue();
    EXPECT_EQ(state(p, "load_queued"), 0);
    t_hashtab *table = registry_of(patcher);
    // If the move added third without removing second, the size would be 2.
    EXPECT_EQ(hashtab_getsize(table), 1);
    hashtab_lookup(table, S("third"), &held);
    EXPECT_EQ(held, p);
}

}  // namespace

namespace {

using namespace hubtest;

// Reads the value from the object inside the box, not from the box itself. The result -1 stands
// for no value and can't be mistaken for the 30 and 70 used here.
double slider_value(object *box)
{
    long n = 0;
    atom *av = nullptr;
    object_method(jbox_get_object(box), S("getvalueof"), &n, &av);
    double v = av && n > 0 ? atom_getfloat(av) : -1;
    // The atoms belong to the caller and are freed even if the count came back as 0.
    if (av)
        sysmem_freeptr(av);
    return v;
}

// The fixed id matters: a second slider made in the same patcher gets the same box path as the
// first, which lets the hub match them. Callers must register the parameter themselves, since the
// name and initial value are set under Loading.
object *initial_slider(object *patcher)
{
    object *box = kivtest::make_box(
        patcher, R"({"kivclass":"slider","id":"obj-9","patching_rect":[0,0,20,100]})");
    EXPECT_NE(box, nullptr);
    object_attr_setlong(jbox_get_object(box), S("parameter_enable"), 1);
    object *p = nullptr;
    // The parameter object is looked up only after parameter_enable has been set, since it is the
    // enabled slider that carries it.
    object_obex_lookup(jbox_get_object(box), S("_parameter"), &p);
    EXPECT_NE(p, nullptr);
    Loading loading;
    object_attr_setsym(p, S("parameter_longname"), S("level"));
    atom thirty;
    atom_setfloat(&thirty, 30);
    object_attr_setvalueof(p, S("parameter_initial"), 1, &thirty);
    object_attr_setlong(p, S("parameter_initial_enable"), 1);
    return box;
}

TEST_F(ParamRegister, TheInitialValueIsShownUnlessTheHubKeptAValueForTheBox)
{
    object *box = initial_slider(patcher);
    register_params(patcher);
    EXPECT_DOUBLE_EQ(slider_value(box), 30);

    // Deleted with another value, then made again at the same box path (as
    // undo does): the placeholder's value wins over the initial one.
    atom seventy;
    atom_setlong(&seventy, 70);
    object_method_typed(jbox_get_object(box), S("int"), 1, &seventy, nullptr);
    sched_dequeue();
    // Confirms that 70 was in place before the deletion. Otherwise the last check would say
    // nothing about what the hub kept, because the new slider brings its own initial value of 30.
    ASSERT_DOUBLE_EQ(slider_value(box), 70);
    jpatcher_deleteobj(patcher, box);
    object *again = initial_slider(patcher);
    register_params(patcher);
    EXPECT_DOUBLE_EQ(slider_value(again), 70);
}

}  // namespace
