// The ordered clock list of a scheduler: a doubly linked list sorted by fire
// time, equal fire times in the order they were set. A long list that gets a
// clock in its middle is indexed by a treap keyed by (fire time, order of
// setting), which finds where a clock goes in logarithmic time. Used by the
// clock and scheduler files; the list's scheduler mutex is held throughout.

#include "core/sched/clock_parts.h"

namespace clock_parts {

namespace {

uint64_t hash_order(uint64_t order)
{
    uint64_t z = order + 0x9e3779b97f4a7c15ull;  // splitmix64's finaliser
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t priority(const t_clock *c) { return c->priority; }

bool before(const t_clock *a, const t_clock *b)
{
    return a->fire < b->fire || (a->fire == b->fire && a->order < b->order);
}

// Joins two treaps whose every key in a is before every key in b.
t_clock *treap_merge(t_clock *a, t_clock *b)
{
    t_clock *root = nullptr, **link = &root;
    while (a && b) {
        if (priority(a) > priority(b)) {
            *link = a;
            link = &a->right;
            a = a->right;
        } else {
            *link = b;
            link = &b->left;
            b = b->left;
        }
    }
    *link = a ? a : b;
    return root;
}

// Splits at c's key: *lo gets the clocks before c, *hi the rest.
void treap_split(t_clock *t, const t_clock *c, t_clock **lo, t_clock **hi)
{
    while (t) {
        if (before(t, c)) {
            *lo = t;
            lo = &t->right;
            t = t->right;
        } else {
            *hi = t;
            hi = &t->left;
            t = t->left;
        }
    }
    *lo = *hi = nullptr;
}

void treap_insert(ClockList *list, t_clock *c)
{
    c->left = c->right = nullptr;
    t_clock **link = &list->root;
    while (*link && priority(*link) > priority(c))
        link = before(c, *link) ? &(*link)->left : &(*link)->right;
    treap_split(*link, c, &c->left, &c->right);
    *link = c;
}

void treap_remove(ClockList *list, t_clock *c)
{
    t_clock **link = &list->root;
    while (*link && *link != c)
        link = before(c, *link) ? &(*link)->left : &(*link)->right;
    if (*link)
        *link = treap_merge(c->left, c->right);
    c->left = c->right = nullptr;
}

// The last clock that fires at or before c (c's order is newer than every
// clock's in the list, so that is the last clock before c's key).
t_clock *treap_predecessor(const ClockList *list, const t_clock *c)
{
    t_clock *found = nullptr;
    for (t_clock *t = list->root; t;) {
        if (before(t, c)) {
            found = t;
            t = t->right;
        } else {
            t = t->left;
        }
    }
    return found;
}

// Indexes the list: orders are given again along it, so the keys increase
// strictly in list order whatever happened to the fire times since.
}  // namespace

void list_index(ClockList *list)
{
    list->root = nullptr;
    list->orders = 0;
    for (t_clock *c = list->head; c; c = c->next) {
        c->order = list->orders++;
        c->priority = hash_order(c->order);
        treap_insert(list, c);
    }
    list->indexed = true;
}

void list_link(ClockList *list, t_clock *c)
{
    // At or after every other clock, as a repeating clock usually is, needs
    // no search.
    bool at_end = !list->last || list->last->fire <= c->fire;
    if (!at_end && !list->indexed && list->count >= kIndexFrom)
        list_index(list);
    c->order = list->orders++;
    c->priority = hash_order(c->order);
    t_clock *after = list->last;
    if (!at_end && list->indexed) {
        after = treap_predecessor(list, c);
    } else if (!at_end) {
        while (after && after->fire > c->fire)
            after = after->prev;
    }
    if (list->indexed)
        treap_insert(list, c);
    list->count++;
    c->prev = after;
    c->next = after ? after->next : list->head;
    if (c->next)
        c->next->prev = c;
    else
        list->last = c;
    if (after)
        after->next = c;
    else
        list->head = c;
    set_list(c, &list->head);
}

void list_unlink(ClockList *list, t_clock *c)
{
    if (list->indexed)
        treap_remove(list, c);
    if (c->prev)
        c->prev->next = c->next;
    else
        list->head = c->next;
    if (c->next)
        c->next->prev = c->prev;
    else
        list->last = c->prev;
    c->next = c->prev = nullptr;
    set_list(c, nullptr);
    if (--list->count <= kIndexUntil && list->indexed) {
        list->indexed = false;
        list->root = nullptr;
    }
}

// After every fire time moved by the same amount rounding can make two times
// equal, which the index's keys cannot follow; it is built again when needed.
void list_unindex(ClockList *list)
{
    list->indexed = false;
    list->root = nullptr;
}

}  // namespace clock_parts
