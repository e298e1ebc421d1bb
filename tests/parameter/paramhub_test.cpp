// The parameter hub: one per patcher tree with its registry, the sorted list
// and the host's table, placeholders taken over in place, incremental
// gathering, the sub-hub cleanup, the saved names handed out once, and
// parameters leaving the hub's records when they are freed.

#include "parameter/hub_fixture.h"

#include "kiv/atomarray.h"
#include "kiv/dictionary.h"
#include "kiv/hashtab.h"
#include "kiv/jpatcher_messages.h"

#include <cstdio>

namespace {

using namespace hubtest;

using ParamHub = HubFixture;

TEST_F(ParamHub, IsMadeOnceForItsHolderWithTheRegistryItWatches)
{
    EXPECT_EQ(param_hub_probe(patcher, 0), nullptr);
    EXPECT_EQ(object_method(patcher, S("gethub")), nullptr);
    object *hub = param_hub_probe(patcher, 1);
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(object_classname(hub), S("param_hub"));
    EXPECT_EQ(param_hub_probe(patcher, 1), hub);
    EXPECT_EQ(object_method(patcher, S("gethub")), hub);
    EXPECT_EQ(object_method(hub, S("getowner")), patcher);

    object *stored = nullptr;
    object_obex_lookup(patcher, S("_parameter_hub"), &stored);
    EXPECT_EQ(stored, hub);
    char name[64];
    std::snprintf(name, sizeof name, "__parameter_%p", (void *)patcher);
    object *registry = (object *)object_findregistered(S("\"parameter\""), S(name));
    ASSERT_NE(registry, nullptr);
    object_obex_lookup(patcher, S("_parameter_hash"), &stored);
    EXPECT_EQ(stored, registry);
    EXPECT_NE(S(name)->thing, nullptr) << "the reverse table";
    EXPECT_EQ(object_method(hub, S("has_gathered")), nullptr);
}

TEST_F(ParamHub, SortsByOrderThenLongNameAndNumbersOnlyTheAutomatable)
{
    struct Row {
        const char *name;
        long order;
        long type;
        long invisible;
    };
    const Row rows[] = {
        {"b", 0, 0, 0},      {"a", 0, 1, 0},    {"Z", 0, 2, 0},      {"c", -1, 0, 0},
        {"stored", 0, 0, 1}, {"blob", 0, 3, 1}, {"hidden", 2, 0, 2}, {"late", 5, 0, 0},
    };
    std::vector<object *> params;
    for (const Row &r : rows) {
        object *p = new_param(patcher, r.name, r.order);
        object_attr_setlong(p, S("parameter_type"), r.type);
        object_attr_setlong(p, S("parameter_invisible"), r.invisible);
        params.push_back(p);
    }
    register_params(patcher);
    object *hub = hub_of(patcher);
    ASSERT_NE(hub, nullptr);
    gather_and_swap(hub);

    // Byte order: capitals before small letters.
    EXPECT_EQ(names(hub),
              (std::vector<std::string>{"c", "Z", "a", "b", "blob", "stored", "hidden", "late"}));
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"c", "Z", "a", "b", "late"}));
    EXPECT_NE(object_method(hub, S("has_gathered")), nullptr);
    for (object *p : params) {
        long expected = -1;
        std::vector<std::string> table = names(hub, "table");
        for (size_t i = 0; i < table.size(); i++)
            if (table[i] == longname(p))
                expected = (long)i;
        EXPECT_EQ(state(p, "index"), expected) << longname(p);
    }

    // A new order re-sorts the current list at once.
    object_attr_setlong(params[7], S("parameter_order"), -5);
    EXPECT_EQ(names(hub).front(), "late");
}

TEST_F(ParamHub, APlaceholdersSuccessorTakesItsPositionSlotAndIndex)
{
    object *a = new_param(patcher, "a");
    object *box_b = new_node(patcher);
    object *b = attach_param(box_b, "b");
    new_param(patcher, "c");
    register_params(patcher);
    object *hub = hub_of(patcher);
    gather_and_swap(hub);
    ASSERT_EQ(names(hub, "table"), (std::vector<std::string>{"a", "b", "c"}));

    jpatcher_deleteobj(patcher, box_b);
    EXPECT_EQ(state(b, "bogus"), 2);
    // The placeholder keeps its place until something takes it.
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a", "b", "c"}));

    object *b2 = new_param(patcher, "b", 7);  // a later order: appending would move it
    register_params(patcher);
    EXPECT_EQ(param_hub_itemprobe(hub, "list", 1), b2);
    EXPECT_EQ(param_hub_itemprobe(hub, "table", 1), b2);
    EXPECT_EQ(state(b2, "index"), 1);
    EXPECT_EQ(longname(b2), "b");
    EXPECT_EQ(param_hub_itemprobe(hub, "list", 0), a);
}

TEST_F(ParamHub, IncrementalGatherCountsNewSubpatcherParametersOnly)
{
    new_param(patcher, "top1");
    object *holder_box =
        kivtest::make_box(patcher, R"({"kivclass":"kivtest.holder","patching_rect":[0,0,20,20]})");
    ASSERT_NE(holder_box, nullptr);
    object *sub = kivtest::sub_of(holder_box);
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(jpatcher_get_hubholder(sub), patcher);
    register_params(patcher);
    object *hub = hub_of(patcher);
    gather_and_swap(hub);
    ASSERT_EQ(param_hub_countprobe(hub, "count"), 1);

    new_param(patcher, "top2");
    new_param(sub, "inner");
    register_params(patcher);
    register_params(sub);
    object_method(hub, S("gather"), (void *)1);
    object_method(hub, S("swap"));
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"inner", "top1"}));

    gather_and_swap(hub, 0);
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"inner", "top1", "top2"}));

    // "pupdate" of the holder gathers incrementally and, without a host
    // device, swaps at once.
    new_param(patcher, "top3");
    register_params(patcher);
    object_notify(patcher, S("pupdate"), nullptr);
    EXPECT_EQ(param_hub_countprobe(hub, "count"), 3);
}

TEST_F(ParamHub, TheHoldersHubFreesSubpatcherHubs)
{
    object *holder_box =
        kivtest::make_box(patcher, R"({"kivclass":"kivtest.holder","patching_rect":[0,0,20,20]})");
    object *sub = kivtest::sub_of(holder_box);
    ASSERT_NE(sub, nullptr);

    struct Case {
        const char *what;
        bool loading;  // made while loading: the cleanup waits for loadbang_start
    };
    for (Case c : {Case{"deferred", false}, Case{"at loadbang_start", true}}) {
        SCOPED_TRACE(c.what);
        object *sub_hub = param_hub_probe(sub, 1);  // as made while sub stood alone
        ASSERT_NE(sub_hub, nullptr);
        object *hub = nullptr;
        {
            Loading loading;
            if (c.loading)
                hub = param_hub_probe(patcher, 1);
        }
        if (!c.loading)
            hub = param_hub_probe(patcher, 1);
        ASSERT_NE(hub, nullptr);
        EXPECT_EQ(param_hub_probe(sub, 0), sub_hub);
        if (c.loading)
            object_notify(patcher, S("loadbang_start"), nullptr);
        else
            sched_dequeue();
        EXPECT_EQ(param_hub_probe(sub, 0), nullptr);
        EXPECT_EQ(param_hub_probe(patcher, 0), hub);
        char name[64];
        std::snprintf(name, sizeof name, "__parameter_%p", (void *)sub);
        EXPECT_EQ(object_findregistered(S("\"parameter\""), S(name)), nullptr);
        EXPECT_EQ(S(name)->thing, nullptr);
        // The second case starts with a fresh holder hub (on the same
        // registry); the last one goes with the patcher.
        if (!c.loading) {
            object_obex_chuck(patcher, S("_parameter_hub"));
            object_free(hub);
        }
    }
}

// A sub-patcher that stood as its own hub holder (a device of its own) and
// then joined its parent's tree loses its hub to the holder's cleanup. Its
// parameters must not reach that freed hub, nor keep the host index it gave
// them; they register again with the tree's holder.
TEST_F(ParamHub, ParametersOfAFreedSubpatcherHubRegisterWithTheHolder)
{
    object *holder_box =
        kivtest::make_box(patcher, R"({"kivclass":"kivtest.holder","patching_rect":[0,0,20,20]})");
    object *sub = kivtest::sub_of(holder_box);
    ASSERT_NE(sub, nullptr);
    object *device = jbox_get_object(new_node(patcher));
    object_obex_storeflags(sub, S("##plugdevice##"), device, CONTAINER_FLAG_REFERENCE);
    ASSERT_EQ(jpatcher_get_hubholder(sub), sub);
    new_param(sub, "other");
    object *p = new_param(sub, "inner");
    register_params(sub);
    object *sub_hub = hub_of(sub);
    ASSERT_NE(sub_hub, nullptr);
    gather_and_swap(sub_hub);
    ASSERT_EQ(state(p, "index"), 0);
    param_object_outputprobe(p, "automation", 3, 0);
    EXPECT_EQ(param_object_field(p, "automation_value", 0, 0), 3);

    object_obex_chuck(sub, S("##plugdevice##"));
    ASSERT_EQ(jpatcher_get_hubholder(sub), patcher);
    object *hub = nullptr;
    {
        Loading loading;  // the cleanup waits for "loadbang_start"
        hub = param_hub_probe(patcher, 1);
    }
    new_param(patcher, "top");
    register_params(patcher);
    gather_and_swap(hub);
    object_notify(patcher, S("loadbang_start"), nullptr);
    ASSERT_EQ(hub_of(sub), nullptr);
    EXPECT_EQ(state(p, "index"), -1);

    // Before it registers again, a value has no hub to go through (and under
    // ASan, touching the freed one fails here).
    param_object_outputprobe(p, "automation", 5, 0);
    EXPECT_EQ(param_object_field(p, "automation_value", 0, 0), 3);

    sched_dequeue();
    char name[64];
    std::snprintf(name, sizeof name, "__parameter_%p", (void *)patcher);
    auto *registry = (t_hashtab *)object_findregistered(S("\"parameter\""), S(name));
    ASSERT_NE(registry, nullptr);
    object *found = nullptr;
    hashtab_lookup(registry, S("inner"), &found);
    EXPECT_EQ(found, p);
    gather_and_swap(hub);
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"inner", "other", "top"}));
    param_object_outputprobe(p, "automation", 7, 0);
    EXPECT_EQ(param_object_field(p, "automation_value", 0, 0), 7);
}

// The atoms of an answer of "getcachedvalsforboxpath" as text.
std::string answer_text(t_atomarray *a)
{
    if (!a)
        return "null";
    long n = 0;
    atom *av = nullptr;
    atomarray_getatoms(a, &n, &av);
    std::string out;
    for (long i = 0; i < n; i++) {
        if (!out.empty())
            out += ' ';
        if (atom_gettype(av + i) == ATOM_SYM)
            out += atom_getsym(av + i)->name;
        else if (atom_gettype(av + i) == ATOM_LONG)
            out += std::to_string(atom_getlong(av + i));
        else if (atom_gettype(av + i) == ATOM_OBJ)
            out += "[array]";
    }
    atomarray_free(a);
    return out;
}

TEST_F(ParamHub, ASavedEntryIsAnsweredOnceThenPlaceholdersAnswer)
{
    object *box = new_node(patcher, "knob");
    object *p = attach_param(box, "gain");
    register_params(patcher);
    object *hub = hub_of(patcher);
    symbol *path = jbox_get_boxpath(box);

    t_dictionary *saved = dictionary_new();
    atom v[3];
    atom_setsym(v, S("saved"));
    atom_setsym(v + 1, S("sv"));
    atom_setlong(v + 2, 4);
    dictionary_appendatoms(saved, path, 3, v);
    object_method(hub, S("restorefromdictionary"), saved);
    object_free(saved);  // the hub keeps its own copy

    auto ask = [&] {
        return answer_text((t_atomarray *)object_method(hub, S("getcachedvalsforboxpath"), path));
    };
    EXPECT_EQ(ask(), "saved sv 4");
    EXPECT_EQ(ask(), "null");

    // Once the box is gone its placeholder answers for the same path.
    object_attr_setsym(p, S("parameter_shortname"), S("g"));
    gather_and_swap(hub);
    jpatcher_deleteobj(patcher, box);
    EXPECT_EQ(ask().substr(0, 8), "gain g 0");
}

TEST_F(ParamHub, AFreedParameterLeavesBothRecords)
{
    new_param(patcher, "a");
    object *b = new_param(patcher, "b");
    register_params(patcher);
    object *hub = hub_of(patcher);
    gather_and_swap(hub);
    object_method(hub, S("gather"), (void *)0);  // the other record lists b as well
    object_free(b);
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a"}));
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"a", "-"}));
    object_method(hub, S("swap"));
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a"}));
}

// Each gather fills the list of the record the swap before let go: it must
// list exactly the registry, sorted, whether the registry grew or shrank
// since, and the record still read until the swap must keep its own list.
TEST_F(ParamHub, RepeatedGathersListTheRegistryAsItGrowsAndShrinks)
{
    std::vector<object *> params = {new_param(patcher, "c"), new_param(patcher, "a"),
                                    new_param(patcher, "e")};
    register_params(patcher);
    object *hub = hub_of(patcher);
    ASSERT_NE(hub, nullptr);
    gather_and_swap(hub);
    gather_and_swap(hub);
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a", "c", "e"}));

    params.push_back(new_param(patcher, "b"));
    params.push_back(new_param(patcher, "d"));
    register_params(patcher);
    std::vector<std::string> current = names(hub);
    object_method(hub, S("gather"), (void *)0);
    EXPECT_EQ(names(hub), current) << "read until the swap";
    object_method(hub, S("swap"));
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    gather_and_swap(hub);  // fewer nodes kept than parameters: the rest appended
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    object_free(params[0]);  // "c"
    object_free(params[3]);  // "b"
    gather_and_swap(hub);    // more nodes kept than parameters
    gather_and_swap(hub);
    EXPECT_EQ(names(hub), (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_EQ(names(hub, "table"), (std::vector<std::string>{"a", "d", "e"}));
    for (object *p : {params[1], params[4], params[2]})
        EXPECT_EQ(names(hub, "table")[(size_t)state(p, "index")], longname(p));
}

TEST_F(ParamHub, GatheringPrunesPlaceholders)
{
    object *box = new_node(patcher);
    attach_param(box, "gone");
    new_param(patcher, "kept");
    register_params(patcher);
    object *hub = hub_of(patcher);
    gather_and_swap(hub);
    jpatcher_deleteobj(patcher, box);
    ASSERT_EQ(names(hub).size(), 2u);
    gather_and_swap(hub);
    EXPECT_EQ(names(hub), (std::vector<std::string>{"kept"}));
}

}  // namespace
