// Sets the "messages" test hook when the library loads, so that the classes
// made afterwards take the tests' own messages (test_messages.h).

#include "tests/probes/test_messages.h"

#include "core/internal/testcontrol.h"

namespace {

void add_test_messages(kivclass *c)
{
    probes::add_dataview_messages(c);
    probes::add_codeedit_messages(c);
    probes::add_uibox_messages(c);
    probes::add_hookrecord_messages(c);
}

[[maybe_unused]] const bool g_set = testcontrol_sethook("messages", (void *)&add_test_messages);

}  // namespace
