// A* search over an unbounded grid of cells (kiv/gridsearch.h). The open
// set is ordered by total cost; among equal totals the node opened last is
// taken first, which decides between paths of equal cost. Open and closed
// cells are found by their key. Any thread; a search is used by one thread.

#include "core/internal/callcast.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/gridsearch.h"

#include "kiv/mess.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"
#include "kiv/systimer.h"

#include <cstdlib>
#include <deque>
#include <map>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

using CostFn = long (*)(object *, t_astar *, t_astarnode *, long, long, long);
using EstimateFn = long (*)(object *, t_astar *, long, long);

// The index is the direction handed to the cost function and stored in the node. Straight steps
// sit at the odd indices, which kAxes relies on.
const int kMoves[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

// Packs y above the low 16 bits of x: (3, 2) gives 131075 and (-1, 2) gives 196607. Within a row,
// keys are distinct only while the x values span fewer than 65536 cells.
long cell_key(long x, long y) { return (long)(((uint64_t)y << 16) + (uint64_t)(x & 0xffff)); }

}  // namespace

// Each node is owned by opentable or closedtable, while the buckets in open merely order the same
// pointers. Closed nodes stay allocated after the search because the parent links of the path run
// through them.
struct _astar {
    object *client = nullptr;
    long timelimit = 0;
    long startx = 0, starty = 0, goalx = 0, goaly = 0;
    long orthogonal = 0;
    // Total cost -> the open nodes of that total, the newest first.
    std::map<long, std::deque<t_astarnode *>> open;
    std::unordered_map<long, t_astarnode *> opentable;
    std::unordered_map<long, t_astarnode *> closedtable;

    // Deletes through the two tables only; the buckets hold the nodes of opentable again, and
    // deleting there too would free them twice.
    void clear()
    {
        for (auto &kv : opentable)
            delete kv.second;
        for (auto &kv : closedtable)
            delete kv.second;
        open.clear();
        opentable.clear();
        closedtable.clear();
    }
    void open_insert(t_astarnode *n)
    {
        open[n->f].push_front(n);
        opentable[cell_key(n->x, n->y)] = n;
    }
    // Finds the bucket by n->f, so the node must still have the total it was inserted with.
    void open_remove(t_astarnode *n)
    {
        auto it = open.find(n->f);
        if (it != open.end()) {
            for (auto d = it->second.begin(); d != it->second.end(); ++d)
                if (*d == n) {
                    it->second.erase(d);
                    break;
                }
            if (it->second.empty())
                open.erase(it);
        }
        opentable.erase(cell_key(n->x, n->y));
    }
    // The map's first bucket has the lowest total and its front is the newest node. The node
    // returned is in no table, so the caller must close or delete it.
    t_astarnode *open_take()
    {
        if (open.empty())
            return nullptr;
        auto it = open.begin();
        t_astarnode *n = it->second.front();
        it->second.pop_front();
        if (it->second.empty())
            open.erase(it);
        opentable.erase(cell_key(n->x, n->y));
        return n;
    }
};

KIV_EXPORT t_astar *astar_new(object *client, long timelimit_ms)
{
    t_astar *x = new (std::nothrow) t_astar;
    if (!x)
        return nullptr;
    x->client = client;
    x->timelimit = timelimit_ms;
    return x;
}

KIV_EXPORT void astar_free(t_astar *x)
{
    if (!x)
        return;
    x->clear();
    delete x;
}

KIV_EXPORT void astar_setorthogonal(t_astar *x, long orthogonal)
{
    if (x)
        x->orthogonal = orthogonal;
}

// A diagonal step costs 14, about 10 times the square root of 2, and a straight one 10. An offset
// of (2, 1) is charged as straight steps, 30.
KIV_EXPORT long astar_movementcost(t_astar *, t_astarnode *parent, long x1, long y1, long)
{
    if (!parent)
        return 0;
    long dx = std::labs(parent->x - x1), dy = std::labs(parent->y - y1);
    return dx == dy ? 14 * dx : 10 * (dx + dy);
}

// Counts straight steps only: 3 cells across and 4 down give 70.
KIV_EXPORT long astar_heuristiccost(t_astar *x, long x1, long y1)
{
    return x ? 10 * (std::labs(x1 - x->goalx) + std::labs(y1 - x->goaly)) : 0;
}

KIV_EXPORT long astar_process(t_astar *x, long startx, long starty, long goalx, long goaly)
{
    if (!x)
        return -1;
    const double began = systimer_gettime();
    // The client's methods are looked up once per search; where one is null, the built-in cost or
    // estimate is used for each cell.
    CostFn cost = x->client ? reinterpret_cast<CostFn>(reinterpret_cast<void (*)(void)>(
                                  zgetfn(x->client, gensym("movementcost"))))
                            : nullptr;
    EstimateFn estimate = x->client ? reinterpret_cast<EstimateFn>(reinterpret_cast<void (*)(void)>(
                                          zgetfn(x->client, gensym("heuristiccost"))))
                                    : nullptr;
    static const int kAll[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static const int kAxes[4] = {1, 3, 5, 7};
    const int *moves = x->orthogonal ? kAxes : kAll;
    const int nmoves = x->orthogonal ? 4 : 8;

    // Results of the previous search last until here, so nodes obtained from it must not be used
    // after this call.
    x->clear();
    x->startx = startx;
    x->starty = starty;
    x->goalx = goalx;
    x->goaly = goaly;
    t_astarnode *start = new (std::nothrow) t_astarnode{nullptr, 0, startx, starty, 0, 0, 0};
    if (!start)
        return -1;
    x->open_insert(start);
    for (;;) {
        t_astarnode *node = x->open_take();
        if (!node)
            return -1;
        // The node was just taken out of the open set and is not yet closed, so clear() would not
        // reach it; it is deleted here.
        if (systimer_gettime() > began + (double)x->timelimit) {
            delete node;
            return -1;
        }
        // Closing comes before the neighbours are opened: their parent pointers need a node that
        // stays allocated, and astar_goalnode looks for the goal among closed cells.
        x->closedtable[cell_key(node->x, node->y)] = node;
        if (node->x == goalx && node->y == goaly)
            return 0;
        for (int m = 0; m < nmoves; m++) {
            const int dir = moves[m];
            const long nx = node->x + kMoves[dir][0], ny = node->y + kMoves[dir][1];
            const long key = cell_key(nx, ny);
            if (x->closedtable.count(key))
                continue;
            long g = node->g;
            // Entering the goal cell adds nothing and does not ask the client, so a cost function
            // cannot make the goal itself expensive.
            if (nx != goalx || ny != goaly)
                g += cost ? cost(x->client, x, node, nx, ny, dir)
                          : astar_movementcost(x, node, nx, ny, dir);
            t_astarnode *next = nullptr;
            auto open = x->opentable.find(key);
            if (open != x->opentable.end()) {
                // On equal cost the earlier parent stays.
                if (open->second->g <= g)
                    continue;
                next = open->second;
                // Must precede the new costs, since removal searches the bucket of the old total.
                x->open_remove(next);
            } else {
                next = new (std::nothrow) t_astarnode{};
                if (!next)
                    return -1;
            }
            next->g = g;
            next->h = estimate ? estimate(x->client, x, nx, ny) : astar_heuristiccost(x, nx, ny);
            // With built-in costs from (0, 0) to (2, 0), cell (1, 0) gets 10 + 10 = 20 and (1, 1)
            // gets 14 + 20 = 34, so (1, 0) is expanded first.
            next->f = next->g + next->h;
            next->parent = node;
            next->direction = dir;
            next->x = nx;
            next->y = ny;
            x->open_insert(next);
        }
    }
}

KIV_EXPORT t_astarnode *astar_goalnode(t_astar *x)
{
    if (!x)
        return nullptr;
    // Null until a search has reached its goal. The node still belongs to the search object.
    auto it = x->closedtable.find(cell_key(x->goalx, x->goaly));
    return it == x->closedtable.end() ? nullptr : it->second;
}

KIV_EXPORT long astar_getpath(t_astar *x, long *count, int64_t **points)
{
    if (!count || !points)
        return -1;
    *count = 0;
    *points = nullptr;
    t_astarnode *goal = astar_goalnode(x);
    if (!goal)
        return -1;
    long n = 0;
    for (t_astarnode *p = goal; p; p = p->parent)
        n++;
    int64_t *out = (int64_t *)sysmem_newptr((t_ptr_size)(2 * n * sizeof(int64_t)));
    if (!out)
        return -1;
    // Parents lead from goal to start, so the array is filled from its end and reads start first.
    // With three nodes the goal lands in out[4] and out[5], the start in out[0] and out[1].
    long i = n;
    for (t_astarnode *p = goal; p; p = p->parent) {
        --i;
        out[2 * i] = p->x;
        out[2 * i + 1] = p->y;
    }
    *count = n;
    *points = out;
    return -1;
}
