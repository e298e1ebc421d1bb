// Dependency graphs: refusal of edges that would close a cycle, source and
// sink membership, the dependency order, cycle reports, traversal flags and
// the parallel iterator's guarantee that every node runs once, after every
// node that feeds it.

#include "kiv/multigraph.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using kivtest::as_method;

// Copies the list's pointers in list order so that a whole membership can be compared at once. The
// vector only borrows the nodes.
std::vector<t_multinode *> items(t_linklist *l)
{
    std::vector<t_multinode *> out;
    for (long i = 0, n = linklist_getsize(l); i < n; i++)
        out.push_back((t_multinode *)linklist_getindex(l, i));
    return out;
}

// A graph of named nodes with one input and one output each.
class Graph : public ::testing::Test
{
protected:
    void SetUp() override { g = multigraph_new(nullptr, 0); }
    void TearDown() override { object_free(g); }

    // The name is stored before the node joins the graph. The tests use names of one letter, so a
    // string from text() has one character per node and its size and positions can be checked
    // directly.
    t_multinode *node(const std::string &name)
    {
        t_multinode *n = multinode_new(1, 1, nullptr, MULTIGRAPH_OWNER_KEEP);
        names[n] = name;
        multigraph_add(g, n);
        return n;
    }
    // Joins output 0 to input 0, the only pair these nodes have, and passes on the graph's answer:
    // 0 when the edge is made, -1 when it is refused.
    long connect(t_multinode *a, t_multinode *b)
    {
        return multigraph_connect(g, a, 0, b, 0, nullptr, 1);
    }

    // A null entry shows as "?". A node missing from the map gets an empty name from operator[],
    // so it adds nothing to the string.
    std::string text(const std::vector<t_multinode *> &nodes)
    {
        std::string s;
        for (t_multinode *n : nodes)
            s += n ? names[n] : "?";
        return s;
    }

    t_multigraph *g = nullptr;
    std::map<t_multinode *, std::string> names;
};

TEST_F(Graph, EdgeThatWouldCloseACycleIsRefused)
{
    t_multinode *a = node("A"), *b = node("B"), *c = node("C");
    ASSERT_EQ(connect(a, b), 0);
    ASSERT_EQ(connect(b, c), 0);
    // The three refusals cover a loop of two nodes, a loop of three and a node feeding itself.
    // Each has to leave the graph untouched, which the counts and lists below confirm.
    EXPECT_EQ(connect(b, a), -1);
    EXPECT_EQ(connect(c, a), -1);
    EXPECT_EQ(connect(a, a), -1);
    EXPECT_EQ(linklist_getsize(g->edges), 2);
    // A refused edge that had still been counted would show here: B to A, for one, would raise the
    // indegree of A from 0 to 1.
    EXPECT_EQ((std::vector<long>{a->indegree, a->outdegree, b->indegree, c->outdegree}),
              (std::vector<long>{0, 1, 1, 0}));
    EXPECT_EQ(text(items(g->sources)), "A");
    EXPECT_EQ(text(items(g->sinks)), "C");
    EXPECT_EQ(multinode_hasdescendant(a, c), 1);
    EXPECT_EQ(multinode_hasdescendant(c, a), 0);
}

TEST_F(Graph, SourcesAndSinksFollowTheDegrees)
{
    t_multinode *a = node("A"), *b = node("B");
    // Without edges a node is both source and sink, and both lists keep the order in which the
    // nodes were added.
    EXPECT_EQ(text(items(g->sources)), "AB");
    EXPECT_EQ(text(items(g->sinks)), "AB");
    ASSERT_EQ(connect(a, b), 0);
    EXPECT_EQ(text(items(g->sources)), "A");
    EXPECT_EQ(text(items(g->sinks)), "B");
    // Direction counts: the edge runs from A to B, so asking for B to A finds nothing and leaves
    // the real edge for the next line to remove.
    EXPECT_EQ(multigraph_disconnect(g, b, 0, a, 0), -1);
    ASSERT_EQ(multigraph_disconnect(g, a, 0, b, 0), 0);
    // Nodes that regain membership join at the end.
    EXPECT_EQ(text(items(g->sources)), "AB");
    // The edge had taken A out of the sinks and left "B", so A comes back behind it as "BA". In
    // the sources B was the one to leave, which gives "AB".
    EXPECT_EQ(text(items(g->sinks)), "BA");
    EXPECT_EQ(linklist_getsize(g->edges), 0);
    // The edge is put back so that removing B has something to take with it: A drops to no outputs
    // in use and becomes a sink again.
    ASSERT_EQ(connect(a, b), 0);
    EXPECT_EQ(multigraph_remove(g, b), 1);
    EXPECT_EQ(a->outdegree, 0);
    EXPECT_EQ(text(items(g->sinks)), "A");
    // Once removed, B no longer belongs to the graph, so freeing the graph in TearDown does not
    // cover it and the test frees it here.
    object_free(b);
}

TEST_F(Graph, DependencyOrderPutsFeedersFirst)
{
    t_multinode *a = node("A"), *b = node("B"), *c = node("C"), *d = node("D");
    ASSERT_EQ(connect(a, b), 0);
    ASSERT_EQ(connect(a, c), 0);
    ASSERT_EQ(connect(b, d), 0);
    ASSERT_EQ(connect(c, d), 0);
    // Starts as a real node, so that finding null afterwards shows the call itself cleared it when
    // there was no cycle.
    t_multinode *cycle = a;
    t_linklist *chain = multigraph_dependency_chain(g, &cycle);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(cycle, nullptr);
    // B and C do not depend on each other, so ABCD and ACBD are both valid. The test therefore
    // fixes only the length and the two ends.
    std::string order = text(items(chain));
    EXPECT_EQ(order.size(), 4u);
    EXPECT_EQ(order.front(), 'A');
    EXPECT_EQ(order.back(), 'D');
    object_free(chain);
    // A feeder met late is moved ahead of what it feeds.
    t_multinode *e = node("E");
    // E is one step from A but also lies behind B and D, so its place must follow from the longest
    // way to it, not from the first edge that reaches it.
    ASSERT_EQ(connect(a, e), 0);
    ASSERT_EQ(connect(d, e), 0);
    ASSERT_EQ(connect(b, e), 0);
    chain = multigraph_dependency_chain(g, nullptr);
    ASSERT_NE(chain, nullptr);
    order = text(items(chain));
    EXPECT_EQ(order.front(), 'A');
    EXPECT_EQ(order.back(), 'E');
    // find answers npos, the largest value, for a missing name, so a chain that had lost B or C
    // would fail here as well.
    EXPECT_LT(order.find('B'), order.find('D'));
    EXPECT_LT(order.find('C'), order.find('D'));
    object_free(chain);
}

TEST_F(Graph, CycleGivesNoOrderAndNamesANodeOnIt)
{
    t_multinode *a = node("A"), *b = node("B"), *c = node("C"), *d = node("D");
    ASSERT_EQ(connect(a, b), 0);
    ASSERT_EQ(connect(b, c), 0);
    ASSERT_EQ(connect(c, d), 0);
    // The ordinary connect would refuse this edge, so the relaxed form is used to build the cycle
    // of B and C. A only leads into it and D only hangs off it, so neither may be reported.
    ASSERT_EQ(multigraph_connect_relaxed(g, c, 0, b, 0, nullptr, 1), 0);
    t_multinode *cycle = nullptr;
    EXPECT_EQ(multigraph_dependency_chain(g, &cycle), nullptr);
    EXPECT_TRUE(cycle == b || cycle == c) << (cycle ? names[cycle] : "null");
    // Without a dependency order there can be no scheduler, and the answer is null rather than a
    // partial one.
    EXPECT_EQ(multigraph_scheduler_new(g), nullptr);
}

struct Visits {
    // Items stay untyped because a traversal hands over nodes or edges, depending on its flags.
    std::vector<void *> seen;
};

long record(void *item, void *data)
{
    ((Visits *)data)->seen.push_back(item);
    return 0;
}

// Asks for a stop at the item given as data. Under MULTINODE_ITER_STOP this 1 becomes the result
// of the whole traversal.
long stop_at(void *item, void *data) { return item == data ? 1 : 0; }

TEST_F(Graph, TraversalFollowsItsFlags)
{
    t_multinode *a = node("A"), *b = node("B"), *c = node("C"), *d = node("D");
    connect(a, b);
    connect(b, c);
    connect(a, d);
    connect(d, c);
    // The graph is a diamond, and visited spells the expected names in order. Without flags C
    // comes once per path, "BCDC". Against the edges from C the walk goes to B, on to A, and then
    // to D, which gives "BAD".
    struct Case {
        t_multinode *start;
        long flags;
        const char *visited;
    } cases[] = {
        {a, 0, "BCDC"},
        {a, MULTINODE_ITER_ONCE, "BCD"},
        {a, MULTINODE_ITER_ONCE | MULTINODE_ITER_SELF, "ABCD"},
        {a, MULTINODE_ITER_NEIGHBOURS, "BD"},
        {c, MULTINODE_ITER_INPUTS | MULTINODE_ITER_ONCE, "BAD"},
        {c, 0, ""},
    };
    for (const Case &k : cases) {
        Visits v;
        multinode_iterfun(k.start, k.flags, as_method(record), &v);
        std::vector<t_multinode *> nodes;
        for (void *p : v.seen)
            nodes.push_back((t_multinode *)p);
        EXPECT_EQ(text(nodes), k.visited) << names[k.start] << " flags " << k.flags;
    }
    Visits edges;
    // With MULTINODE_ITER_EDGES the recorded items are edges, so they are cast to t_multiedge
    // below. A has two, and the one to B was made first.
    multinode_iterfun(a, MULTINODE_ITER_EDGES | MULTINODE_ITER_NEIGHBOURS, as_method(record),
                      &edges);
    ASSERT_EQ(edges.seen.size(), 2u);
    EXPECT_EQ(((t_multiedge *)edges.seen[0])->destination, b);
    EXPECT_EQ(multinode_iterfun(a, MULTINODE_ITER_STOP, as_method(stop_at), c), 1);
}

TEST(MultigraphNodes, ResizingKeepsTheFirstListsAndOwnersAreReleasedByFlags)
{
    // A negative count gives no outputs at all. The memory block is handed over to the node
    // through the flag, so the test keeps no pointer to free.
    t_multinode *a = multinode_new(2, -1, sysmem_newptr(16), MULTIGRAPH_OWNER_MEMORY);
    t_multinode *b = multinode_new(1, 3, nullptr, 0);
    EXPECT_EQ((std::vector<long>{a->numinputs, a->numoutputs}), (std::vector<long>{2, 0}));
    EXPECT_EQ(multinode_connect(b, 2, a, 1, nullptr, 1) != nullptr, true);
    // B has outputs 0 to 2, so index 3 is refused until the resize to four outputs below. The edge
    // already on output 2 must survive that resize.
    EXPECT_EQ(multinode_connect(b, 3, a, 0, nullptr, 1), nullptr);
    multinode_resizeio(b, 1, 4);
    EXPECT_EQ(linklist_getsize(b->outputs[2]), 1);
    EXPECT_EQ(linklist_getsize(b->outputs[3]), 0);
    // Disconnecting takes the edge out of both nodes but does not free it; the caller receives it
    // and has to.
    t_multiedge *e = multinode_disconnect(b, 2, a, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((std::vector<long>{b->outdegree, a->indegree}), (std::vector<long>{0, 0}));
    EXPECT_EQ(linklist_getsize(a->inputs[1]), 0);
    object_free(e);
    object_free(a);  // frees its memory owner
    object_free(b);
}

// Records when each node starts and finishes, and on which thread.
struct RunLog {
    // Guards all the fields below, since visit runs on several threads at once.
    std::mutex m;
    // A counter, not a time. It advances under the lock, so no two events share a number and
    // comparing two numbers gives their order.
    long clock = 0;
    std::map<t_multinode *, long> start, finish, visits;
    std::set<std::thread::id> threads;
};

void visit(t_sysparallel_worker *, t_multinode *node, void *data)
{
    RunLog *r = (RunLog *)data;
    {
        std::lock_guard<std::mutex> lock(r->m);
        r->start[node] = r->clock++;
        r->visits[node]++;
        r->threads.insert(std::this_thread::get_id());
    }
    // The lock is released between start and finish, so other nodes can start in the gap. Holding
    // it throughout would run the visits one by one and hide a node that starts before its feeder
    // is done.
    std::this_thread::yield();
    std::lock_guard<std::mutex> lock(r->m);
    r->finish[node] = r->clock++;
}

TEST(MultigraphParallel, EveryNodeRunsOnceAfterAllItsFeeders)
{
    // A layered random graph: nodes of a layer are fed by nodes of earlier ones.
    t_multigraph *g = multigraph_new(nullptr, 0);
    // The fixed seed gives the same numbers each time the test runs, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::vector<t_multinode *>> layers(8);
    std::vector<t_multiedge *> edges;
    for (size_t l = 0; l < layers.size(); l++) {
        for (int i = 0; i < 12; i++) {
            t_multinode *n = multinode_new(2, 2, nullptr, MULTIGRAPH_OWNER_KEEP);
            multigraph_add(g, n);
            // Layer 0 gets no edges, and testing l first also keeps rng() % l from dividing by
            // zero. Later nodes get three edges each from earlier layers, so no cycle can arise,
            // though the same source may be drawn twice.
            for (size_t k = 0; l > 0 && k < 3; k++) {
                auto &from = layers[rng() % l];
                t_multinode *src = from[rng() % from.size()];
                ASSERT_EQ(
                    multigraph_connect(g, src, (long)(rng() % 2), n, (long)(rng() % 2), nullptr, 1),
                    0);
            }
            layers[l].push_back(n);
        }
    }
    t_multigraph_scheduler *s = multigraph_scheduler_new(g);
    ASSERT_NE(s, nullptr);
    RunLog run;
    t_multigraph_parallel_iterator *it =
        multigraph_parallel_iterator_new(s, &run, as_method(visit), 4, 0);
    ASSERT_NE(it, nullptr);
    for (int pass = 0; pass < 5; pass++) {
        run.start.clear();
        run.finish.clear();
        run.visits.clear();
        ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
        // Eight layers of twelve nodes make 96.
        EXPECT_EQ(run.visits.size(), 96u) << "pass " << pass;
        for (auto &[n, count] : run.visits)
            EXPECT_EQ(count, 1);
        for (long i = 0, n = linklist_getsize(g->edges); i < n; i++) {
            t_multiedge *e = (t_multiedge *)linklist_getindex(g->edges, i);
            // If a feeder finishes at 9, the node it feeds may start at 10 or later, but not at 8.
            // Checking this for each edge covers the whole order.
            EXPECT_LT(run.finish[e->source], run.start[e->destination]);
        }
        multigraph_scheduler_complete(s);
    }
    // Freed in the reverse of the order in which each was made from the one before.
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(g);
}

TEST(MultigraphParallel, DiamondRunsItsJoinExactlyOnce)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    t_multinode *a = multinode_new(0, 1, nullptr, 1), *b = multinode_new(1, 1, nullptr, 1),
                *c = multinode_new(1, 1, nullptr, 1), *d = multinode_new(2, 0, nullptr, 1);
    for (t_multinode *n : {a, b, c, d})
        multigraph_add(g, n);
    ASSERT_EQ(multigraph_connect(g, a, 0, b, 0, nullptr, 1), 0);
    ASSERT_EQ(multigraph_connect(g, a, 0, c, 0, nullptr, 1), 0);
    ASSERT_EQ(multigraph_connect(g, b, 0, d, 0, nullptr, 1), 0);
    ASSERT_EQ(multigraph_connect(g, c, 0, d, 1, nullptr, 1), 0);
    t_multigraph_scheduler *s = multigraph_scheduler_new(g);
    RunLog run;
    t_multigraph_parallel_iterator *it =
        multigraph_parallel_iterator_new(s, &run, as_method(visit), 3, 0);
    // B and C may finish at nearly the same moment, and only one of them may release D. Many
    // passes give that timing more chances to occur.
    for (int pass = 0; pass < 50; pass++) {
        run.visits.clear();
        ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
        EXPECT_EQ(run.visits[d], 1);
        EXPECT_EQ(run.visits.size(), 4u);
        EXPECT_LT(run.finish[a], run.start[b]);
        EXPECT_LT(run.finish[a], run.start[c]);
        // D waits for both feeders, so the later of their two finishes is the one that counts.
        EXPECT_LT(std::max(run.finish[b], run.finish[c]), run.start[d]);
        multigraph_scheduler_complete(s);
    }
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(g);
}

long count_visit(void *, void *data)
{
    ++*(long *)data;
    return 0;
}

void count_node(t_sysparallel_worker *, t_multinode *, void *data)
{
    ((std::atomic<long> *)data)->fetch_add(1);
}

TEST(MultigraphLong, LongChainsAreOrderedAndWalkedWithoutDeepRecursion)
{
    // In a single chain the path is as long as the graph, so a walk that called itself once per
    // node would need 20000 nested calls.
    constexpr long kNodes = 20000;
    t_multigraph *g = multigraph_new(nullptr, 0);
    std::vector<t_multinode *> nodes;
    for (long i = 0; i < kNodes; i++) {
        nodes.push_back(multinode_new(1, 1, nullptr, MULTIGRAPH_OWNER_KEEP));
        multigraph_add(g, nodes.back());
        if (i > 0) {
            ASSERT_EQ(multigraph_connect(g, nodes[i - 1], 0, nodes[i], 0, nullptr, 1), 0);
        }
    }
    // Only following the chain from end to end shows that this edge would close a cycle.
    EXPECT_EQ(multigraph_connect(g, nodes.back(), 0, nodes.front(), 0, nullptr, 1), -1);
    long visited = 0;
    multinode_iterfun(nodes.front(), MULTINODE_ITER_ONCE, (method)(void (*)(void))count_visit,
                      &visited);
    // The start is not visited without MULTINODE_ITER_SELF, which leaves 19999 nodes.
    EXPECT_EQ(visited, kNodes - 1);
    t_linklist *chain = multigraph_dependency_chain(g, nullptr);
    ASSERT_NE(chain, nullptr);
    // A chain has just one valid order, so the whole sequence can be compared.
    EXPECT_EQ(items(chain), nodes);
    object_free(chain);
    t_multigraph_scheduler *s = multigraph_scheduler_new(g);
    std::atomic<long> runs{0};
    t_multigraph_parallel_iterator *it =
        multigraph_parallel_iterator_new(s, &runs, (method)(void (*)(void))count_node, 2, 0);
    ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_EQ(runs.load(), kNodes);
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(g);
}

TEST(MultigraphParallel, EmptyGraphDoesNothing)
{
    t_multigraph *g = multigraph_new(nullptr, 0);
    t_multigraph_scheduler *s = multigraph_scheduler_new(g);
    // An empty graph still gets a scheduler, unlike one with a cycle, which gets null.
    ASSERT_NE(s, nullptr);
    RunLog run;
    t_multigraph_parallel_iterator *it =
        multigraph_parallel_iterator_new(s, &run, as_method(visit), 4, 0);
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_TRUE(run.visits.empty());
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(g);
}

}  // namespace
