// The parameter hub's and the audio-control object's stand-ins: the hub
// follows the patcher's "embedsnapshot" both ways and tells its clients of
// changes made elsewhere; the audio object lives with its patcher, which
// finds it under its key, and its "audiopower" command switches "started"
// with a notification.

#include "kiv/atom.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/commands.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"

#include "jpatcherlib/patcher_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A client that records what its senders tell it.
struct t_listener {
    object ob;
};
std::vector<std::string> g_heard;

void *listener_notify(t_listener *, symbol *, symbol *msg, void *, void *data)
{
    std::string line = msg->name;
    if (msg == S("attr_modified") && data)
        line += std::string(" ") + ((symbol *)object_method((object *)data, S("getname")))->name;
    g_heard.push_back(line);
    return nullptr;
}

object *new_listener()
{
    static kivclass *c = nullptr;
    if (!c) {
        c = class_new("standins_listener", nullptr, nullptr, sizeof(t_listener), nullptr, 0);
        class_addmethod(c, kivtest::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(S("nobox"), c);
    }
    return (object *)object_alloc(c);
}

using StandIns = kivtest::OnePatcherTest;

TEST_F(StandIns, TheHubFollowsThePatchersEmbedSnapshotBothWays)
{
    object *hub = (object *)object_new(S("nobox"), S("parameterhub"), patcher);
    ASSERT_NE(hub, nullptr);
    object *client = new_listener();
    object_attach_byptr_register(client, hub, S("nobox"));
    g_heard.clear();

    EXPECT_EQ((long)object_method(hub, S("getembedsnapshotstate")), 0);
    object_method(hub, S("setembedsnapshotstate"), (void *)1);
    EXPECT_EQ(object_attr_getlong(patcher, S("embedsnapshot")), 1);
    EXPECT_EQ((long)object_method(hub, S("getembedsnapshotstate")), 1);
    // A change made elsewhere (the inspector, a message) reaches the clients.
    atom a;
    atom_setlong(&a, 0);
    object_attr_setvalueof(patcher, S("embedsnapshot"), 1, &a);
    EXPECT_EQ((long)object_method(hub, S("getembedsnapshotstate")), 0);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"updateembedsnapshotstate", "updateembedsnapshotstate"}));
    object_free(client);
    object_free(hub);
}

TEST_F(StandIns, TheAudioObjectLivesWithItsPatcherAndSwitchesOnItsCommand)
{
    object *audio = (object *)object_new(S("nobox"), S("mixerpatcherowner"), patcher);
    ASSERT_NE(audio, nullptr);
    object *found = nullptr;
    ASSERT_EQ(object_obex_lookup(patcher, S("##mixerpatcherowner##"), &found), 0);
    EXPECT_EQ(found, audio);
    symbol *name = object_attr_getsym(audio, S("uniquename"));
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::string(name->name), "");

    object *client = new_listener();
    object_attach_byptr_register(client, audio, S("nobox"));
    g_heard.clear();
    EXPECT_EQ(object_attr_getlong(audio, S("started")), 0);
    atom on, result;
    atom_setlong(&on, 1);
    object_handlecommand(audio, S("audiopower"), 1, &on, &result);
    EXPECT_EQ(object_attr_getlong(audio, S("started")), 1);
    atom_setlong(&on, 0);
    object_handlecommand(audio, S("audiopower"), 1, &on, &result);
    EXPECT_EQ(object_attr_getlong(audio, S("started")), 0);
    EXPECT_EQ(g_heard,
              (std::vector<std::string>{"attr_modified started", "attr_modified started"}));

    // Freed with the patcher: its client hears it go.
    object_free(patcher);
    patcher = nullptr;
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.back(), "free");
    object_free(client);
}

}  // namespace
