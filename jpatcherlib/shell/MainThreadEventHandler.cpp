// The main-thread event handler (see the header). A pending kind is due once
// its interval has passed since its last service ended; a service runs as soon
// as any pending kind is due and runs only the due kinds, so a due poll never
// waits behind the longer system-queue interval. The remaining kinds re-arm
// the handler for the smallest remainder. Waits of 1 ms or less go straight
// onto the message queue, longer ones through a one-shot timer descriptor.

#include "core/internal/prefs.h"
#include "jpatcherlib/shell/MainThreadEventHandler.h"
#include "kiv/commonsyms.h"

#include "kiv/clock.h"
#include "kiv/defer.h"
#include "kiv/jcommand.h"
#include "kiv/symbol.h"
#include "kiv/msgstack.h"
#include "kiv/systimer.h"

#include <cmath>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

extern "C" void jmenu_startup(void);

namespace {

enum { kScheduler = 1, kSysqelem = 2, kPoll = 4 };

// The remainder of one kind, or a negative value when it is not pending.
double remainder(char pending, double interval, double last, double now)
{
    if (!pending)
        return -1.0;
    double elapsed = now - last;
    return interval > elapsed ? interval - elapsed : 0.0;
}

}  // namespace

KIV_BEGIN_C

KIV_EXPORT double kivapplication_computewait(const t_kivapp_waitstate *s, double now)
{
    if (!s)
        return 0.0;
    const double r[] = {remainder(s->scheduler, s->eventinterval, s->lastscheduler, now),
                        remainder(s->sysqelem, s->sysqeleminterval, s->lastsysqelem, now),
                        remainder(s->poll, s->eventinterval, s->lastpoll, now)};
    double wait = 0.0;
    for (double v : r) {
        if (v < 0.0)
            continue;
        if (v <= 1.0)
            return 0.0;
        if (wait == 0.0 || v < wait)
            wait = v;
    }
    return wait;
}

KIV_EXPORT long kivapplication_duekinds(const t_kivapp_waitstate *s, double now)
{
    if (!s)
        return 0;
    long due = 0;
    auto isdue = [](double r) { return r >= 0.0 && r <= 1.0; };
    if (isdue(remainder(s->scheduler, s->eventinterval, s->lastscheduler, now)))
        due |= kScheduler;
    if (isdue(remainder(s->sysqelem, s->sysqeleminterval, s->lastsysqelem, now)))
        due |= kSysqelem;
    if (isdue(remainder(s->poll, s->eventinterval, s->lastpoll, now)))
        due |= kPoll;
    return due;
}

KIV_END_C

MainThreadEventHandler::MainThreadEventHandler()
{
    waitFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (waitFd >= 0)
        juce::LinuxEventLoop::registerFdCallback(waitFd, [this](int) { timerFired(); });
}

MainThreadEventHandler::~MainThreadEventHandler()
{
    cancelPendingUpdate();
    if (waitFd >= 0) {
        juce::LinuxEventLoop::unregisterFdCallback(waitFd);
        close(waitFd);
    }
}

// Any thread, lock held. Without a descriptor the wait is cut short: the
// service comes early and arms itself again, which costs turns of the loop
// but never loses a request.
void MainThreadEventHandler::startWait(int ms)
{
    if (waitFd < 0) {
        triggerAsyncUpdate();
        return;
    }
    // A zero time would disarm the descriptor rather than fire at once.
    ms = ms < 1 ? 1 : ms;
    itimerspec when{};
    when.it_value.tv_sec = ms / 1000;
    when.it_value.tv_nsec = (long)(ms % 1000) * 1000000L;
    timerfd_settime(waitFd, 0, &when, nullptr);
}

// Disarming also clears an expiry the loop has not read yet.
void MainThreadEventHandler::stopWait()
{
    if (waitFd < 0)
        return;
    itimerspec none{};
    timerfd_settime(waitFd, 0, &none, nullptr);
}

void MainThreadEventHandler::request(char t_kivapp_waitstate::*flag)
{
    const juce::ScopedLock guard(lock);
    if (state.*flag)
        return;
    state.*flag = 1;
    arm();
}

void MainThreadEventHandler::requestScheduler() { request(&t_kivapp_waitstate::scheduler); }
void MainThreadEventHandler::requestSysqelem() { request(&t_kivapp_waitstate::sysqelem); }
void MainThreadEventHandler::requestPoll() { request(&t_kivapp_waitstate::poll); }

void MainThreadEventHandler::setEventInterval(double ms)
{
    // Whatever a stored preference says, the wait stays in its range.
    const juce::ScopedLock guard(lock);
    state.eventinterval = prefbounds_clamp("eventinterval", ms);
}

double MainThreadEventHandler::getEventInterval()
{
    const juce::ScopedLock guard(lock);
    return state.eventinterval;
}

bool MainThreadEventHandler::enterNestedLoop()
{
    const juce::ScopedLock guard(lock);
    bool was = servicing;
    servicing = false;
    if (state.scheduler || state.sysqelem || state.poll)
        arm();
    return was;
}

void MainThreadEventHandler::leaveNestedLoop(bool wasServicing)
{
    const juce::ScopedLock guard(lock);
    servicing = wasServicing;
}

void MainThreadEventHandler::arm()
{
    if (servicing)
        return;
    const double now = systimer_gettime();
    const double wait = kivapplication_computewait(&state, now);
    // A request due sooner than the service already armed brings that
    // service forward: a queue element set while the system queue waits out
    // its interval (a quit asked for during start-up, say) runs at once.
    if (armed && (armedAsync || now + wait >= armedAt))
        return;
    armed = true;
    armedAt = now + wait;
    armedAsync = wait <= 1.0;
    if (armedAsync) {
        stopWait();
        triggerAsyncUpdate();
    } else {
        startWait((int)wait);
    }
}

// Message thread: the descriptor became readable. A wait disarmed or moved
// since it expired reads nothing and is no service.
void MainThreadEventHandler::timerFired()
{
    uint64_t expiries = 0;
    if (read(waitFd, &expiries, sizeof expiries) != (ssize_t)sizeof expiries)
        return;
    service();
}

void MainThreadEventHandler::service()
{
    const juce::ScopedLock guard(lock);
    armed = false;
    armedAsync = false;
    servicing = true;
    if (!startupDone) {
        startupDone = true;
        const juce::ScopedUnlock unlocked(lock);
        jmenu_startup();
    }
    const double now = systimer_gettime();
    long due = kivapplication_duekinds(&state, now);
    // While the debugger holds, the queue and the poll wait; the system queue
    // elements go on. A held kind is looked at again an interval later rather
    // than at once, so holding never spins the message thread.
    bool held = msg_debug_canstep() != 0;
    if (held) {
        if (due & kScheduler)
            state.lastscheduler = now;
        if (due & kPoll)
            state.lastpoll = now;
        due &= ~(kScheduler | kPoll);
    }
    if (due & kScheduler) {
        state.scheduler = 0;
        {
            const juce::ScopedUnlock unlocked(lock);
            sched_dequeue();
        }
        state.lastscheduler = systimer_gettime();
    }
    if (due & kSysqelem) {
        state.sysqelem = 0;
        {
            const juce::ScopedUnlock unlocked(lock);
            sysqelem_dequeue();
        }
        state.lastsysqelem = systimer_gettime();
    }
    if (due & kPoll) {
        state.poll = 0;
        // In overdrive the timer thread polls the scheduler itself: the
        // request is dropped, not kept pending for ever.
        if (!sched_getoverdrive()) {
            const juce::ScopedUnlock unlocked(lock);
            sched_poll(1);
        }
        state.lastpoll = systimer_gettime();
    }
    servicing = false;
    if (state.scheduler || state.sysqelem || state.poll) {
        arm();
    }
}

// The overdrive command: the scheduler hears of the change before the flag
// moves, and the menu's check mark follows.
KIV_EXPORT void kiv_overdrive(long on)
{
    long old = sched_getoverdrive();
    sched_preempt(old, on ? 1 : 0);
    sched_setoverdrive(on);
    jmenu_command_setstate(_sym_overdrive, on ? 1 : 0);
}
