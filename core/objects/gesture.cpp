// User gestures: the calling thread's current gesture lives under one
// thread-specific key, made on first use; its undo subscribers run once, on
// the thread that ends it. Gestures are per thread, so nothing is locked.

#include "kiv/gesture.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"
#include "kiv/systhread.h"

#include "core/internal/callcast.h"

namespace {

t_systhread_key gesture_key()
{
    static const t_systhread_key key = [] {
        t_systhread_key k = 0;
        systhread_key_create(&k, nullptr);
        return k;
    }();
    return key;
}

long subscriber_compare(t_usergesture_subscriber *s, t_usergesture_subscriber *wanted)
{
    return s->function == wanted->function && s->argument == wanted->argument;
}

void subscriber_call(t_usergesture_subscriber *s, void *)
{
    if (s->function)
        as_fn<void (*)(void *)>(s->function)(s->argument);
}

// 1 when added, 0 when an equal pair is already there (or memory ran out).
long add_subscriber_unique(t_usergesture *g, method function, void *argument)
{
    if (!g->subscribers) {
        g->subscribers = linklist_new();
        if (!g->subscribers)
            return 0;
        linklist_flags(g->subscribers, CONTAINER_FLAG_MEMORY);
    }
    t_usergesture_subscriber wanted{function, argument};
    if (linklist_findfirst(g->subscribers, nullptr, (linklist_matchfn)subscriber_compare,
                           &wanted) >= 0)
        return 0;
    auto *s = (t_usergesture_subscriber *)sysmem_newptr(sizeof(t_usergesture_subscriber));
    if (!s)
        return 0;
    *s = wanted;
    linklist_append(g->subscribers, s);
    return 1;
}

}  // namespace

KIV_EXPORT t_usergesture *usergesture_new(void *owner)
{
    auto *g = (t_usergesture *)sysmem_newptrclear(sizeof(t_usergesture));
    if (g)
        g->owner = owner;
    return g;
}

KIV_EXPORT void usergesture_free(t_usergesture *g)
{
    if (!g)
        return;
    if (g->subscribers)
        object_free(g->subscribers);  // frees the subscriber records with it
    sysmem_freeptr(g);
}

KIV_EXPORT t_usergesture *usergesture_get(void)
{
    return (t_usergesture *)systhread_getspecific(gesture_key());
}

KIV_EXPORT void usergesture_set(t_usergesture *g) { systhread_setspecific(gesture_key(), g); }

KIV_EXPORT t_usergesture *usergesture_begin(void *owner)
{
    t_usergesture *g = usergesture_new(owner);
    usergesture_set(g);
    return g;
}

KIV_EXPORT void usergesture_end(void)
{
    t_usergesture *g = usergesture_get();
    if (!g)
        return;
    // The thread is left without a gesture before the subscribers run, so a
    // subscriber that ends or begins a gesture itself cannot free this one
    // under the walk, and a gesture it begins stays current.
    usergesture_set(nullptr);
    if (g->subscribers)
        linklist_funall(g->subscribers, as_method(subscriber_call), nullptr);
    usergesture_free(g);
}

KIV_EXPORT long usergesture_add_tarsk_undo_subscriber(method function, void *argument)
{
    t_usergesture *g = usergesture_get();
    return g ? add_subscriber_unique(g, function, argument) : 0;
}

KIV_EXPORT long usergesture_isowner(void *owner)
{
    t_usergesture *g = usergesture_get();
    return g && g->owner == owner ? 1 : 0;
}
