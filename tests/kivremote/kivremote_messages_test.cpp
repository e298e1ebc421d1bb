// The "kiv" receiver's messages of remote objects, which the remote layer
// installs from its start-up slot: they reach the layer instead of answering
// that they are not available.

#include "kivremote/remote_support.h"
#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/defer.h"
#include "kiv/mess.h"
#include "kiv/remote.h"
#include "kiv/symbol.h"
#include "kiv/sysalert.h"
#include "probes/probes.h"

#include <gtest/gtest.h>

using namespace kivtest;

namespace {

object *kiv() { return gensym("kiv")->thing; }

void send(const char *selector, long value)
{
    atom a;
    atom_setlong(&a, value);
    typedmess(kiv(), gensym(selector), 1, &a);
}

TEST(RemoteReceiverMessages, DebugipcSwitchesTheRemoteTrace)
{
    ASSERT_NE(kiv(), nullptr);
    ConsoleCapture console;
    {
        SystemLogCapture log;
        send("debugipc", 1);
        kivremote_cpost(0, "trace probe on\n");
        send("debugipc", 0);
        kivremote_cpost(0, "trace probe off\n");
        EXPECT_NE(log.text().find("trace probe on"), std::string::npos);
        EXPECT_EQ(log.text().find("trace probe off"), std::string::npos);
    }
    EXPECT_FALSE(console.contains("debugipc: not available in this build"));
}

TEST(RemoteReceiverMessages, StopkivserverReachesTheServer)
{
    ASSERT_NE(kiv(), nullptr);
    ConsoleCapture console;
    typedmess(kiv(), gensym("stopkivserver"), 0, nullptr);
    EXPECT_FALSE(console.contains("stopkivserver: not available in this build"));
}

// A document's "startkivserver" asks the user: the server starts only on
// "Allow" (the second button); the first, which no-one-to-answer chooses,
// refuses with a console line.
TEST(RemoteReceiverMessages, StartkivserverStartsOnlyWhenTheUserAllows)
{
    ASSERT_NE(kiv(), nullptr);
    struct Case {
        long answer;
        bool started;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.answer);
        ConsoleCapture console;
        sysalert_answerprobe(c.answer);
        send("startkivserver", remotetest::free_port());
        sched_dequeue();  // listening starts from the queue
        EXPECT_EQ(gensym("s_kivserver_instance")->thing != nullptr, c.started);
        EXPECT_EQ(console.contains("startkivserver: not started: a document asked for the "
                                   "remote-object server and the user did not allow it"),
                  !c.started);
        kivserver_stopkivserver();
    }
}

}  // namespace
