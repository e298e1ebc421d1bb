// The "kiv" receiver's messages of remote objects, which the remote layer
// installs from its start-up slot: they reach the layer instead of answering
// that they are not available.

#include "support/console_capture.h"

#include "kiv/atom.h"
#include "kiv/mess.h"
#include "kiv/remote.h"
#include "kiv/symbol.h"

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

}  // namespace
