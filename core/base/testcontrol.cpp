// The named hooks of testcontrol.h: a small table of plain pointers, filled
// by constant initialisation so a probe's set at load time never runs before
// the table exists.

#include "core/base/testcontrol.h"

#include <cstring>

namespace {

struct NamedHook {
    const char *name;
    void *hook;
};
NamedHook g_hooks[8];

}  // namespace

void *testcontrol_hook(const char *name)
{
    for (const NamedHook &h : g_hooks)
        if (h.name && name && !std::strcmp(h.name, name))
            return h.hook;
    return nullptr;
}

bool testcontrol_sethook(const char *name, void *hook)
{
    if (!name)
        return false;
    NamedHook *free = nullptr;
    for (NamedHook &h : g_hooks) {
        if (h.name && !std::strcmp(h.name, name)) {
            h.hook = hook;
            return true;
        }
        if (!h.name && !free)
            free = &h;
    }
    if (!free)
        return false;
    *free = {name, hook};
    return true;
}

void testcontrol_addmethods(kivclass *c)
{
    if (auto *add = (void (*)(kivclass *))testcontrol_hook("messages"))
        add(c);
}
