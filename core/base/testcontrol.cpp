// The named hooks of testcontrol.h: a small table of atomic pointers, filled
// by constant initialisation so a probe's set at load time never runs before
// the table exists. Atomic because the file database's scanning thread asks
// one while the main thread may clear another.

#include "core/internal/testcontrol.h"

#include <atomic>
#include <cstring>

namespace {

struct NamedHook {
    std::atomic<const char *> name;
    std::atomic<void *> hook;
};
NamedHook g_hooks[16];

}  // namespace

void *testcontrol_hook(const char *name)
{
    for (const NamedHook &h : g_hooks) {
        const char *held = h.name.load();
        if (held && name && !std::strcmp(held, name))
            return h.hook.load();
    }
    return nullptr;
}

bool testcontrol_sethook(const char *name, void *hook)
{
    if (!name)
        return false;
    NamedHook *free = nullptr;
    for (NamedHook &h : g_hooks) {
        const char *held = h.name.load();
        if (held && !std::strcmp(held, name)) {
            h.hook.store(hook);
            return true;
        }
        if (!held && !free)
            free = &h;
    }
    if (!free)
        return false;
    free->hook.store(hook);
    free->name.store(name);
    return true;
}

void testcontrol_addmethods(kivclass *c)
{
    if (auto *add = (void (*)(kivclass *))testcontrol_hook("messages"))
        add(c);
}
