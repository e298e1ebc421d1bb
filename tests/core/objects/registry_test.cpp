// Registration by name in name spaces, registration counts and the release
// of registered objects, clients and their notifications, subscriptions
// with class filters, unique names and single-symbol names.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"
#include "support/console_capture.h"
#include "support/fresh_process.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using kivtest::as_method;
using kivtest::ConsoleCapture;
using kivtest::events;
using kivtest::unique_name;

namespace {

struct thing {
    object ob;
    void *extension;
    int id;
};

// One notification as a client received it.
struct Heard {
    int client;
    std::string sender_name;
    std::string message;
    void *sender;
    void *data;
};

std::vector<Heard> &heard()
{
    static std::vector<Heard> log;
    return log;
}

void thing_notify(thing *x, symbol *name, symbol *message, void *sender, void *data)
{
    heard().push_back({x->id, name ? name->name : "", message->name, sender, data});
}

void thing_free(thing *x) { events().push_back("free " + std::to_string(x->id)); }

kivclass *make_class(const char *suffix, bool with_notify = true, uint64_t flags = 0)
{
    kivclass *c = class_new(unique_name(suffix).c_str(), nullptr, as_method(thing_free),
                            sizeof(thing), nullptr, 0);
    c->obex_offset = offsetof(thing, extension);
    c->flags |= flags;
    if (with_notify)
        class_addmethod(c, as_method(thing_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    return c;
}

thing *make(kivclass *c, int id)
{
    thing *x = (thing *)object_alloc(c);
    x->id = id;
    return x;
}

// The messages client `id` heard, in order.
std::vector<std::string> messages_of(int id)
{
    std::vector<std::string> out;
    for (const Heard &h : heard())
        if (h.client == id)
            out.push_back(h.message);
    return out;
}

using Strings = std::vector<std::string>;

}  // namespace

class Registry : public testing::Test
{
protected:
    void SetUp() override
    {
        events().clear();
        heard().clear();
    }
};

TEST_F(Registry, RegisterFindAndUnregisterKeepNameSpacesApart)
{
    kivclass *c = make_class("c");
    for (const char *ns : {"box", "nobox", "ravlen", "dictionary", "registry_test_space"}) {
        SCOPED_TRACE(ns);
        symbol *space = gensym(ns);
        symbol *other = gensym(strcmp(ns, "nobox") == 0 ? "box" : "nobox");
        symbol *name = gensym("registry_test_name");
        thing *x = make(c, 1);
        ASSERT_EQ(object_register(space, name, x), x);
        EXPECT_EQ(object_findregistered(space, name), x);
        EXPECT_EQ(object_findregistered(other, name), nullptr);
        EXPECT_EQ(object_obex_registered_get(x), 1);
        symbol *found_space = nullptr, *found_name = nullptr;
        EXPECT_EQ(object_findregisteredbyptr(&found_space, &found_name, x), 0);
        EXPECT_EQ(found_space, space);
        EXPECT_EQ(found_name, name);
        EXPECT_NE(reg_object_namespace_lookup(space), nullptr);

        long count = 0;
        symbol **names = nullptr;
        ASSERT_EQ(object_register_getnames(space, &count, &names), 0);
        EXPECT_EQ(std::count(names, names + count, name), 1);
        sysmem_freeptr(names);

        EXPECT_EQ(object_unregister(x), 0);
        EXPECT_EQ(object_findregistered(space, name), nullptr);
        EXPECT_EQ(object_obex_registered_get(x), 0);
        EXPECT_EQ(object_findregisteredbyptr(&found_space, &found_name, x), -1);
        EXPECT_EQ(found_name, nullptr);
        object_free(x);
    }
    // A null name space is "nobox"; the empty symbol as name unregisters.
    thing *y = make(c, 2);
    symbol *name = gensym("registry_test_default");
    ASSERT_EQ(object_register(nullptr, name, y), y);
    EXPECT_EQ(object_findregistered(gensym("nobox"), name), y);
    EXPECT_EQ(object_register(gensym("nobox"), gensym(""), y), y);
    EXPECT_EQ(object_findregistered(gensym("nobox"), name), nullptr);
    // Name spaces never asked for have no table, and none is made by asking.
    EXPECT_EQ(reg_object_namespace_lookup(gensym("registry_test_never")), nullptr);
    long count = 0;
    symbol **names = nullptr;
    EXPECT_EQ(object_register_getnames(gensym("registry_test_never"), &count, &names), -1);
    EXPECT_EQ(reg_object_namespace_lookup(gensym("registry_test_never")), nullptr);
    EXPECT_EQ(object_findregistered(gensym("nobox"), nullptr), nullptr);
    EXPECT_EQ(object_register(gensym("nobox"), name, nullptr), nullptr);
    object_free(y);
}

TEST_F(Registry, RefusalsAndSingleSymbolNames)
{
    kivclass *c = make_class("c");
    thing *x = make(c, 1);
    ConsoleCapture console;
    // The single-symbol syntax is not a name.
    EXPECT_EQ(object_register(gensym("nobox"), gensym("obj:nobox:x"), x), x);
    EXPECT_EQ(object_obex_registered_get(x), 0);
    EXPECT_TRUE(console.contains("object_register: trying to register object using single symbol "
                                 "registered object syntax obj:nobox:x"));

    symbol *name = gensym("registry_test_single");
    ASSERT_EQ(object_register(gensym("box"), name, x), x);
    // Registered objects stay in their name space.
    EXPECT_EQ(object_register(gensym("nobox"), gensym("elsewhere"), x), nullptr);
    EXPECT_TRUE(console.contains(
        "object_register: object already registered in box, cannot reregister in nobox"));

    symbol *single = object_singlesym_make(gensym("box"), name);
    ASSERT_NE(single, nullptr);
    EXPECT_STREQ(single->name, "obj:box:registry_test_single");
    EXPECT_EQ(object_findregistered(gensym("box"), single), x);
    console.clear();
    EXPECT_EQ(object_findregistered(gensym("nobox"), single), nullptr);
    EXPECT_TRUE(
        console.contains("object_findregistered: looking for single sym registered object "
                         "obj:box:registry_test_single in namespace:nobox, but found in box"));
    EXPECT_EQ(object_singlesym_make(gensym("nobox"), name), nullptr);
    EXPECT_EQ(object_findregistered(gensym("box"), gensym("obj:box:nobody")), nullptr);
    EXPECT_EQ(object_findregistered(gensym("box"), gensym("obj:nocolon")), nullptr);
    object_free(x);
}

TEST_F(Registry, RegisteringTwiceNeedsTwoReleasesBeforeClientsHearFree)
{
    kivclass *c = make_class("c");
    thing *x = make(c, 1);
    thing *client = make(c, 2);
    symbol *ns = gensym("nobox");
    symbol *name = gensym("registry_test_twice");
    ASSERT_EQ(object_register(ns, name, x), x);
    ASSERT_EQ(object_register(ns, name, x), x);
    ASSERT_EQ(object_attach(ns, name, client), x);

    object_release((object *)x);
    EXPECT_EQ(messages_of(2), Strings{});
    EXPECT_EQ(object_findregistered(ns, name), x);
    EXPECT_EQ(events(), Strings{});

    object_release((object *)x);
    EXPECT_EQ(messages_of(2), (Strings{"willfree", "free"}));
    EXPECT_EQ(events(), Strings{"free 1"});
    EXPECT_EQ(object_findregistered(ns, name), nullptr);
    for (const Heard &h : heard()) {
        EXPECT_EQ(h.sender_name, "registry_test_twice");
        EXPECT_EQ(h.data, nullptr);
    }
    // The freed object was taken off the client's list: freeing the client
    // touches nothing that is gone.
    object_free(client);
}

TEST_F(Registry, UnregisterWhileHeldCountsDown)
{
    kivclass *c = make_class("c");
    thing *x = make(c, 1);
    symbol *name = gensym("registry_test_held");
    ASSERT_EQ(object_register(gensym("nobox"), name, x), x);
    ASSERT_EQ(object_register(gensym("nobox"), name, x), x);
    EXPECT_EQ(object_unregister(x), -1);
    EXPECT_EQ(object_findregistered(gensym("nobox"), name), x);
    EXPECT_EQ(object_unregister(x), 0);
    EXPECT_EQ(object_findregistered(gensym("nobox"), name), nullptr);
    EXPECT_EQ(events(), Strings{});
    object_free(x);
    EXPECT_EQ(events(), Strings{"free 1"});
}

// A name already held gives the caller the held object and releases the
// caller's own: callers rely on the answer replacing their pointer.
TEST_F(Registry, NameHeldByAnotherObjectReleasesTheCallersObject)
{
    kivclass *c = make_class("c");
    kivclass *other = make_class("other");
    symbol *ns = gensym("nobox");
    symbol *name = gensym("registry_test_taken");
    thing *held = make(c, 1);
    ASSERT_EQ(object_register(ns, name, held), held);

    struct Case {
        kivclass *cls;
        bool same_class;
    } cases[] = {{c, true}, {other, false}};
    int id = 10;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.same_class ? "same class" : "other class");
        events().clear();
        thing *late = make(k.cls, id);
        void *answer = object_register(ns, name, late);
        EXPECT_EQ(answer, k.same_class ? (void *)held : nullptr);
        EXPECT_EQ(events(), Strings{"free " + std::to_string(id)});
        EXPECT_EQ(object_findregistered(ns, name), held);
        id++;
    }
    // The same-class answer counted as a registration of the held object.
    events().clear();
    object_release((object *)held);
    EXPECT_EQ(events(), Strings{});
    object_release((object *)held);
    EXPECT_EQ(events(), Strings{"free 1"});
}

TEST_F(Registry, NotificationsReachEachAttachedClientOnceUntilItDetaches)
{
    kivclass *c = make_class("c");
    symbol *ns = gensym("nobox");
    symbol *name = gensym("registry_test_notify");
    thing *x = make(c, 1);
    thing *a = make(c, 2);
    thing *b = make(c, 3);
    ASSERT_EQ(object_register(ns, name, x), x);
    EXPECT_EQ(object_attach(ns, name, a), x);
    EXPECT_EQ(object_attach(ns, name, a), x);  // already attached: once only
    EXPECT_EQ(object_attach_byptr(b, x), 0);
    symbol *changed = gensym("changed");
    int payload = 7;
    EXPECT_EQ(object_notify(x, changed, &payload), 0);
    ASSERT_EQ(heard().size(), 2u);
    std::set<int> clients;
    for (const Heard &h : heard()) {
        clients.insert(h.client);
        EXPECT_EQ(h.sender_name, "registry_test_notify");
        EXPECT_EQ(h.message, "changed");
        EXPECT_EQ(h.sender, x);
        EXPECT_EQ(h.data, &payload);
    }
    EXPECT_EQ(clients, (std::set<int>{2, 3}));

    heard().clear();
    EXPECT_EQ(object_detach(ns, name, a), 0);
    EXPECT_EQ(object_detach(ns, name, a), 0);  // not attached: silently 0
    object_notify(x, changed, nullptr);
    EXPECT_EQ(messages_of(2), Strings{});
    EXPECT_EQ(messages_of(3), Strings{"changed"});
    EXPECT_EQ(object_detach_byptr(b, x), 0);

    // The object as its own client hears its own notifications.
    heard().clear();
    EXPECT_EQ(object_attach(ns, name, x), x);
    object_notify(x, changed, nullptr);
    EXPECT_EQ(messages_of(1), Strings{"changed"});
    EXPECT_EQ(object_detach(ns, name, x), 0);
    heard().clear();
    object_notify(x, changed, nullptr);
    EXPECT_TRUE(heard().empty());

    // Refusals.
    ConsoleCapture console;
    thing *loose = make(c, 4);
    EXPECT_EQ(object_notify(nullptr, changed, nullptr), -1);
    EXPECT_EQ(object_notify(loose, changed, nullptr), 0);
    EXPECT_EQ(object_attach(ns, gensym("registry_test_nobody"), a), nullptr);
    EXPECT_EQ(object_attach(ns, name, nullptr), nullptr);
    EXPECT_EQ(object_detach(ns, gensym("registry_test_nobody"), a), -1);
    EXPECT_EQ(object_detach_byptr(a, loose), -1);
    EXPECT_EQ(object_attach_byptr(a, loose), -1);
    std::string cls = object_classname(loose)->name;
    EXPECT_TRUE(console.contains("object_attach_byptr: " + cls +
                                 " is not registered. trying to "
                                 "attach " +
                                 cls));
    // attach_byptr_register names the object first.
    EXPECT_EQ(object_attach_byptr_register(a, loose, ns), 0);
    EXPECT_EQ(object_obex_registered_get(loose), 1);
    heard().clear();
    object_notify(loose, changed, nullptr);
    EXPECT_EQ(messages_of(2), Strings{"changed"});
    for (thing *t : {loose, a, b, x})
        object_free(t);
}

// An object renamed, or unregistered and registered again, notifies the
// clients of its current name only, while another object holds its old name
// with clients of its own.
TEST_F(Registry, ObjectNamedAgainNotifiesOnlyTheClientsOfItsCurrentName)
{
    kivclass *c = make_class("c");
    symbol *ns = gensym("nobox");
    symbol *first = gensym("registry_test_first_name");
    symbol *second = gensym("registry_test_second_name");
    symbol *third = gensym("registry_test_third_name");
    thing *x = make(c, 1);
    thing *y = make(c, 2);
    thing *old_client = make(c, 10);
    thing *y_client = make(c, 11);
    thing *new_client = make(c, 12);
    symbol *ping = gensym("ping");

    ASSERT_EQ(object_register(ns, first, x), x);
    ASSERT_EQ(object_attach(ns, first, old_client), x);
    object_notify(x, ping, nullptr);
    EXPECT_EQ(messages_of(10), Strings{"ping"});

    ASSERT_EQ(object_register(ns, second, x), x);
    ASSERT_EQ(object_register(ns, first, y), y);
    ASSERT_EQ(object_attach(ns, first, y_client), y);
    ASSERT_EQ(object_attach(ns, second, new_client), x);
    heard().clear();
    object_notify(x, ping, nullptr);
    EXPECT_EQ(messages_of(10), Strings{});
    EXPECT_EQ(messages_of(11), Strings{});
    ASSERT_EQ(messages_of(12), Strings{"ping"});
    EXPECT_EQ(heard()[0].sender_name, "registry_test_second_name");
    object_notify(y, ping, nullptr);
    EXPECT_EQ(messages_of(11), Strings{"ping"});

    // Unregistered, x has no clients; registered again it has only the new
    // name's.
    ASSERT_EQ(object_unregister(x), 0);
    heard().clear();
    object_notify(x, ping, nullptr);
    EXPECT_TRUE(heard().empty());
    ASSERT_EQ(object_register(ns, third, x), x);
    object_notify(x, ping, nullptr);
    EXPECT_TRUE(heard().empty());
    ASSERT_EQ(object_attach(ns, third, old_client), x);
    object_notify(x, ping, nullptr);
    EXPECT_EQ(messages_of(10), Strings{"ping"});
    EXPECT_EQ(messages_of(12), Strings{});

    object_unregister(x);
    object_unregister(y);
    for (thing *t : {x, y, old_client, y_client, new_client})
        object_free(t);
}

// Whether another thread could enter the global region while a client was
// told "free": clients' handlers take other locks, so the region must be
// free by then, however the registration ended.
std::vector<bool> &region_free_when_told()
{
    static std::vector<bool> log;
    return log;
}

void region_probe_notify(thing *, symbol *, symbol *message, void *, void *)
{
    if (message != gensym("free"))
        return;
    bool entered = false;
    std::thread([&] {
        entered = critical_tryenter(0) == 0;
        if (entered)
            critical_exit(0);
    }).join();
    region_free_when_told().push_back(entered);
}

TEST_F(Registry, ClientsHearFreeOutsideTheGlobalRegionWhenUnregisteredOrNamedAgain)
{
    kivclass *c = make_class("c");
    kivclass *probe =
        class_new(unique_name("probe").c_str(), nullptr, nullptr, sizeof(thing), nullptr, 0);
    probe->obex_offset = offsetof(thing, extension);
    class_addmethod(probe, as_method(region_probe_notify), "notify", ATOM_CANT, 0);
    class_register(gensym("nobox"), probe);
    symbol *ns = gensym("nobox");
    symbol *name = gensym("registry_test_region_name");
    struct Case {
        const char *how;
        void (*end)(thing *x);
    };
    const Case cases[] = {
        {"unregistered", [](thing *x) { object_unregister(x); }},
        {"named again",
         [](thing *x) { object_register(gensym("nobox"), gensym("registry_test_region_new"), x); }},
    };
    for (const Case &k : cases) {
        thing *x = make(c, 1);
        thing *client = make(probe, 2);
        ASSERT_EQ(object_register(ns, name, x), x);
        ASSERT_EQ(object_attach(ns, name, client), x);
        region_free_when_told().clear();
        k.end(x);
        EXPECT_EQ(region_free_when_told(), std::vector<bool>{true}) << k.how;
        EXPECT_EQ(object_findregistered(ns, name), nullptr) << k.how;
        object_unregister(x);
        object_free(x);
        object_free(client);
    }
}

TEST_F(Registry, ClientFreedWhileAttachedStopsObservingEveryObject)
{
    kivclass *c = make_class("c");
    symbol *ns = gensym("nobox");
    thing *x = make(c, 1);
    thing *y = make(c, 2);
    thing *z = make(c, 3);
    thing *client = make(c, 9);
    object_register(ns, gensym("registry_test_x"), x);
    object_register(ns, gensym("registry_test_y"), y);
    object_register(ns, gensym("registry_test_z"), z);
    for (thing *t : {x, y, z})
        ASSERT_EQ(object_attach_byptr(client, t), 0);
    // Leaving one object first shrinks the client's list from three to two.
    EXPECT_EQ(object_detach_byptr(client, y), 0);
    object_free(client);
    heard().clear();
    // Nothing is told to the freed client (the sanitizer would see it).
    for (thing *t : {x, y, z})
        EXPECT_EQ(object_notify(t, gensym("changed"), nullptr), 0);
    EXPECT_TRUE(heard().empty());
    for (thing *t : {x, y, z})
        object_free(t);
}

TEST_F(Registry, SubscriptionAttachesOnlyToObjectsOfItsClass)
{
    kivclass *wanted = make_class("wanted");
    kivclass *other = make_class("other");
    symbol *ns = gensym("nobox");
    struct Case {
        const char *label;
        bool subscribe_first;
        symbol *filter;
        kivclass *registered;
        bool attaches;
    } cases[] = {
        {"later, no filter", true, nullptr, other, true},
        {"later, empty filter", true, gensym(""), other, true},
        {"later, matching", true, wanted->name, wanted, true},
        {"later, other class", true, wanted->name, other, false},
        {"already there, matching", false, wanted->name, wanted, true},
        {"already there, other class", false, wanted->name, other, false},
        {"already there, no filter", false, nullptr, other, true},
    };
    int n = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        symbol *name = gensym(("registry_test_sub" + std::to_string(n++)).c_str());
        heard().clear();
        thing *client = make(wanted, 100);
        thing *x = make(k.registered, 1);
        void *answer = nullptr;
        if (k.subscribe_first) {
            EXPECT_EQ(object_subscribe(ns, name, k.filter, client), nullptr);
            EXPECT_EQ(object_register(ns, name, x), x);
        } else {
            EXPECT_EQ(object_register(ns, name, x), x);
            answer = object_subscribe(ns, name, k.filter, client);
            EXPECT_EQ(answer, k.attaches ? (void *)x : nullptr);
        }
        // A second subscription of the same client is refused.
        EXPECT_EQ(object_subscribe(ns, name, k.filter, client), nullptr);
        Strings expected_attach = k.attaches ? Strings{"subscribe_attach"} : Strings{};
        EXPECT_EQ(messages_of(100), expected_attach);
        if (k.attaches) {
            EXPECT_EQ(heard().back().sender, x);
            EXPECT_EQ(heard().back().data, x);
        }
        heard().clear();
        object_notify(x, gensym("changed"), nullptr);
        EXPECT_EQ(messages_of(100), k.attaches ? Strings{"changed"} : Strings{});

        EXPECT_EQ(object_unsubscribe(ns, name, k.filter, client), 0);
        EXPECT_EQ(object_unsubscribe(ns, name, k.filter, client), -1);
        heard().clear();
        object_notify(x, gensym("changed"), nullptr);
        EXPECT_TRUE(heard().empty());
        object_free(x);
        object_free(client);
    }
}

TEST_F(Registry, FreedSubscriberIsNeverAttachedLater)
{
    // Subscribers whose extension is a word of their own and ones that keep
    // it in their first inlet.
    for (long offset : {(long)offsetof(thing, extension), 0L}) {
        SCOPED_TRACE(offset);
        heard().clear();
        kivclass *c = make_class("c");
        kivclass *client = make_class("client");
        client->obex_offset = offset;
        symbol *ns = gensym("nobox");
        symbol *name = gensym(unique_name("registry_test_gone").c_str());
        thing *gone = make(client, 1);
        thing *stays = make(client, 2);
        EXPECT_EQ(object_subscribe(ns, name, nullptr, gone), nullptr);
        EXPECT_EQ(object_subscribe(ns, gensym("registry_test_other"), nullptr, gone), nullptr);
        EXPECT_EQ(object_subscribe(ns, name, nullptr, stays), nullptr);
        object_free(gone);
        thing *x = make(c, 3);
        ASSERT_EQ(object_register(ns, name, x), x);
        EXPECT_EQ(messages_of(2), Strings{"subscribe_attach"});
        EXPECT_EQ(messages_of(1), Strings{});
        heard().clear();
        object_notify(x, gensym("changed"), nullptr);
        EXPECT_EQ(messages_of(2), Strings{"changed"});
        EXPECT_EQ(heard().size(), 1u);
        EXPECT_EQ(object_unsubscribe(ns, name, nullptr, stays), 0);
        object_free(x);
        object_free(stays);
    }
}

TEST_F(Registry, ClientWithoutNotifyIsNeverAskedAgain)
{
    kivclass *silent = make_class("silent", false);
    kivclass *c = make_class("c");
    symbol *ns = gensym("nobox");
    symbol *name = gensym("registry_test_silent");
    thing *x = make(c, 1);
    thing *client = make(silent, 2);
    object_register(ns, name, x);
    object_attach(ns, name, client);
    object_notify(x, gensym("first"), nullptr);
    // The class learns "notify" only now; the client's cached answer stands.
    class_addmethod(silent, as_method(thing_notify), "notify", ATOM_CANT, 0);
    object_notify(x, gensym("second"), nullptr);
    EXPECT_TRUE(heard().empty());
    // A fresh instance looks the method up and hears.
    thing *fresh = make(silent, 3);
    object_attach(ns, name, fresh);
    object_notify(x, gensym("third"), nullptr);
    EXPECT_EQ(messages_of(3), Strings{"third"});
    EXPECT_EQ(messages_of(2), Strings{});
    for (thing *t : {client, fresh, x})
        object_free(t);
}

TEST_F(Registry, NotifyOnABoxObjectAlsoReachesItsBoxClients)
{
    kivclass *inner_class = make_class("inner", true, CLASS_FLAG_BOX);
    kivclass *ui_class = make_class("ui", true, CLASS_FLAG_BOX | CLASS_FLAG_UI);
    kivclass *c = make_class("c");
    symbol *ns = gensym("nobox");
    thing *box = make(c, 1);
    thing *watcher = make(c, 2);
    object_register(ns, gensym("registry_test_box"), box);
    object_attach(ns, gensym("registry_test_box"), watcher);
    struct Case {
        kivclass *cls;
        bool forwards;
    } cases[] = {{inner_class, true}, {ui_class, false}};
    for (const Case &k : cases) {
        heard().clear();
        thing *inner = make(k.cls, 3);
        object_obex_store(inner, gensym("#B"), (object *)box);
        int payload = 0;
        EXPECT_EQ(object_notify(inner, gensym("changed"), &payload), 0);
        if (k.forwards) {
            ASSERT_EQ(heard().size(), 1u);
            EXPECT_EQ(heard()[0].client, 2);
            EXPECT_EQ(heard()[0].sender, box);
            EXPECT_EQ(heard()[0].data, &payload);
        } else {
            EXPECT_TRUE(heard().empty());
        }
        object_free(inner);
    }
    object_free(watcher);
    object_free(box);
}

namespace {

// Clients that, on hearing, detach every other client of the sender.
std::vector<thing *> &rivals()
{
    static std::vector<thing *> list;
    return list;
}

void rival_notify(thing *x, symbol *name, symbol *message, void *sender, void *data)
{
    thing_notify(x, name, message, sender, data);
    for (thing *other : rivals())
        if (other != x)
            object_detach_byptr(other, sender);
}

}  // namespace

TEST_F(Registry, EveryClientHearsOnceAndOneDetachedMeanwhileNotAtAll)
{
    kivclass *c = make_class("c");
    kivclass *rival_class = make_class("rival", false);
    class_addmethod(rival_class, as_method(rival_notify), "notify", ATOM_CANT, 0);
    symbol *ns = gensym("nobox");
    thing *x = make(c, 0);
    object_register(ns, gensym("registry_test_many"), x);
    symbol *changed = gensym("changed");

    // More clients than a notification keeps at hand without allocating.
    std::vector<thing *> plain;
    for (int id = 1; id <= 20; id++) {
        plain.push_back(make(c, id));
        ASSERT_EQ(object_attach_byptr(plain.back(), x), 0);
    }
    object_notify(x, changed, nullptr);
    std::multiset<int> ids;
    for (const Heard &h : heard())
        ids.insert(h.client);
    std::multiset<int> all;
    for (int id = 1; id <= 20; id++)
        all.insert(id);
    EXPECT_EQ(ids, all);

    // Down to one client and up again: the one left, then both, hear.
    for (size_t i = 1; i < plain.size(); i++)
        ASSERT_EQ(object_detach_byptr(plain[i], x), 0);
    heard().clear();
    object_notify(x, changed, nullptr);
    EXPECT_EQ(messages_of(1), Strings{"changed"});
    EXPECT_EQ(heard().size(), 1u);
    ASSERT_EQ(object_detach_byptr(plain[0], x), 0);
    heard().clear();
    object_notify(x, changed, nullptr);
    EXPECT_TRUE(heard().empty());
    ASSERT_EQ(object_attach_byptr(plain[1], x), 0);
    heard().clear();
    object_notify(x, changed, nullptr);
    EXPECT_EQ(messages_of(2), Strings{"changed"});
    EXPECT_EQ(heard().size(), 1u);
    ASSERT_EQ(object_detach_byptr(plain[1], x), 0);

    // Whichever rival hears first detaches the others, which then hear
    // nothing, with one rival or many.
    for (int count : {2, 12}) {
        rivals().clear();
        for (int i = 0; i < count; i++) {
            rivals().push_back(make(rival_class, 100 + i));
            ASSERT_EQ(object_attach_byptr(rivals().back(), x), 0);
        }
        heard().clear();
        object_notify(x, changed, nullptr);
        EXPECT_EQ(heard().size(), 1u) << count << " rivals";
        heard().clear();
        object_notify(x, changed, nullptr);
        EXPECT_EQ(heard().size(), 1u) << count << " rivals, again";
        for (thing *r : rivals())
            object_free(r);
    }
    rivals().clear();
    heard().clear();
    object_notify(x, changed, nullptr);
    EXPECT_TRUE(heard().empty());
    for (thing *t : plain)
        object_free(t);
    object_free(x);
}

TEST_F(Registry, UniqueNamesAreFreshAndReusedOldestFirst)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; i++) {
        std::string s = symbol_unique()->name;
        ASSERT_EQ(s.size(), 10u) << s;
        EXPECT_EQ(s[0], 'u');
        for (size_t k = 1; k < s.size(); k++)
            EXPECT_TRUE(isdigit((unsigned char)s[k])) << s;
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 50u);

    // Objects registered without a name get unique names, which return to a
    // pool when released; after 10001 of them the oldest comes back. The pool
    // is process-wide, so names released by earlier tests would come first.
    kivtest::in_fresh_process([&] {
        kivclass *c = make_class("c");
        std::vector<thing *> things;
        symbol *first = nullptr;
        for (int i = 0; i < 10001; i++) {
            thing *x = make(c, i);
            ASSERT_EQ(object_register(gensym("nobox"), nullptr, x), x);
            if (i == 0) {
                symbol *ns = nullptr;
                object_findregisteredbyptr(&ns, &first, x);
            }
            things.push_back(x);
        }
        ASSERT_NE(first, nullptr);
        for (thing *x : things)
            ASSERT_EQ(object_unregister(x), 0);
        EXPECT_EQ(symbol_unique(), first);
        EXPECT_NE(symbol_unique(), first);
        for (thing *x : things)
            object_free(x);
    });
}
