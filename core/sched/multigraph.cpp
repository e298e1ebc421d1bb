// Dependency graphs and their parallel iterator. A node keeps one edge list
// per input and per output; an edge sits in its source's output list and its
// destination's input list. The graph owns its nodes and edges through its
// node and edge lists; sources and sinks are lists of references kept in step
// with the degrees. During a parallel run the scheduler's mutex guards its
// lists and counts; visit functions run without it.

#include "kiv/commonsyms.h"
#include "kiv/multigraph.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/legacy.h"
#include "kiv/method.h"
#include "kiv/object.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Connects nodes into directed graphs, sorts them so that feeders come first, and hands them to
// worker threads in that order. A connection changes both nodes' degrees, which then decide who is
// a source or sink. The dependency walk starts at the sinks, and its list becomes the scheduler's
// pending list. Workers alternate acquire and release: acquire takes a node whose feeders are
// finished, release counts its edges towards the nodes it feeds. After a run,
// multigraph_scheduler_complete must swap the lists before the next one. The class pointers below
// are shared by the constructors, which call multigraph_init first.
kivclass *g_node_class = nullptr;
kivclass *g_edge_class = nullptr;
kivclass *g_graph_class = nullptr;
kivclass *g_scheduler_class = nullptr;

// The list does not own what it holds, so one node or edge can sit in several of these lists and
// freeing a list leaves its items alive. Answers null when no list could be made.
t_linklist *reference_list()
{
    t_linklist *l = linklist_new();
    if (l)
        linklist_flags(l, CONTAINER_FLAG_REFERENCE);
    return l;
}

// Either keep flag leaves the owner to somebody else. Otherwise the memory flag decides how it
// goes: as a plain block, or as an object whose class must clean up.
void release_owner(void *owner, long flags)
{
    if (!owner || (flags & (MULTIGRAPH_OWNER_KEEP | MULTIGRAPH_OWNER_KEEP2)))
        return;
    if (flags & MULTIGRAPH_OWNER_MEMORY)
        sysmem_freeptr(owner);
    else
        freeobject((object *)owner);
}

// Makes or trims an array of edge lists, keeping the first ones.
t_linklist **resize_lists(t_linklist **lists, long old_count, long new_count)
{
    // Going from 3 lists to 2 chucks lists[2]; going from 2 to 4 skips this loop, and the copy
    // below keeps two lists and makes two new ones.
    for (long i = new_count; i < old_count; i++)
        linklist_chuck(lists[i]);
    if (new_count <= 0) {
        sysmem_freeptr(lists);
        return nullptr;
    }
    t_linklist **grown =
        (t_linklist **)sysmem_newptrclear((t_ptr_size)new_count * sizeof(t_linklist *));
    if (!grown)
        return lists;
    // The list pointers move across unchanged, so edges already attached keep their place and
    // order. After this the old array is a bare block and can be freed without touching the lists.
    for (long i = 0; i < new_count; i++)
        grown[i] = i < old_count ? lists[i] : reference_list();
    sysmem_freeptr(lists);
    return grown;
}

// Passes itself as the exception, so each edge is taken out of the far node's list while this
// node's own lists stay unchanged under the loops. The edges are not freed here and must still be
// alive.
void node_free(t_multinode *node)
{
    // Every edge still attached leaves the node at its other end.
    symbol *disconnect = _sym_disconnect;
    for (long i = 0; i < node->numinputs; i++)
        for (long j = 0, n = linklist_getsize(node->inputs[i]); j < n; j++)
            object_method(linklist_getindex(node->inputs[i], j), disconnect, node);
    for (long i = 0; i < node->numoutputs; i++)
        for (long j = 0, n = linklist_getsize(node->outputs[i]); j < n; j++)
            object_method(linklist_getindex(node->outputs[i], j), disconnect, node);
    node->inputs = resize_lists(node->inputs, node->numinputs, 0);
    node->outputs = resize_lists(node->outputs, node->numoutputs, 0);
    // With the counts at zero, the range tests in multiedge_disconnect reject an edge that still
    // names one of this node's inlets or outlets.
    node->numinputs = node->numoutputs = 0;
    release_owner(node->owner, node->flags);
}

void edge_free(t_multiedge *edge) { release_owner(edge->owner, edge->flags); }

// The nodes must go before the edges, because node_free sends a message to every edge still
// attached. When one end of an edge is freed, the edge leaves the other end's list, so the second
// node does not meet it again.
void graph_free(t_multigraph *g)
{
    object_free(g->sources);
    object_free(g->sinks);
    object_free(g->nodes);  // owns the nodes; freeing one unhooks its edges
    object_free(g->edges);
}

void scheduler_free(t_multigraph_scheduler *s)
{
    object_free(s->pending);
    object_free(s->done);
    systhread_mutex_free(s->mutex);
    systhread_cond_free(s->cond);
}

// Lets node_free reach multiedge_disconnect by message; the null answer is there because a method
// returns a pointer.
void *edge_disconnect_message(t_multiedge *edge, t_multinode *except)
{
    multiedge_disconnect(edge, except);
    return nullptr;
}

bool in_list(t_linklist *l, void *item) { return linklist_objptr2index(l, item) >= 0; }

// Keeps the sources and sinks in step with a node's degrees after a change.
void update_membership(t_multigraph *g, t_multinode *node, long in_before, long out_before)
{
    // A list changes only when a degree crosses zero. A node going from 0 to 1 inputs stops being
    // a source, from 1 to 2 nothing happens, and from 1 back to 0 it becomes one again. The
    // in_list test keeps a node from being listed twice.
    if (in_before == 0 && node->indegree > 0)
        linklist_chuckobject(g->sources, node);
    else if (in_before > 0 && node->indegree == 0 && !in_list(g->sources, node))
        linklist_append(g->sources, node);
    if (out_before == 0 && node->outdegree > 0)
        linklist_chuckobject(g->sinks, node);
    else if (out_before > 0 && node->outdegree == 0 && !in_list(g->sinks, node))
        linklist_append(g->sinks, node);
}

// Compares all four ends, since an outlet can feed many inlets. Two edges between the same ports
// are allowed, and then the one attached first is found. Answers null for an outlet out of range.
t_multiedge *find_edge(t_multinode *source, long outlet, t_multinode *destination, long inlet)
{
    if (!source || outlet < 0 || outlet >= source->numoutputs)
        return nullptr;
    t_linklist *l = source->outputs[outlet];
    for (long i = 0, n = linklist_getsize(l); i < n; i++) {
        t_multiedge *e = (t_multiedge *)linklist_getindex(l, i);
        if (e->source == source && e->outlet == outlet && e->destination == destination &&
            e->inlet == inlet)
            return e;
    }
    return nullptr;
}

// ---- dependency order ------------------------------------------------------

// Numbers nodes as they are met walking upstream; a feeder met with a lower
// number than the node it feeds is moved behind it. Reversed at the end, the
// list puts every node after every node that feeds it. The walks keep their
// own stacks, so long chains cannot exhaust the thread's stack.
struct Chain {
    // The goal is that a feeder has a higher number than everything it feeds. Take A feeding B and
    // C, and B feeding C: from C the numbers are C 0, A 1, B 2. Visiting B finds its feeder A
    // lower, so A moves to 3. Read backwards the order is A, B, C.
    std::unordered_map<t_multinode *, long> number;
    std::vector<t_multinode *> order;  // by number; moved nodes leave a null behind
    std::unordered_map<t_multinode *, size_t> position;
    long next = 0;
    // Set when a walk answers false: a node on the loop that was found.
    t_multinode *cycle = nullptr;

    // The size is a starting hint for the hash table, which grows past it; it has no effect on the
    // order.
    explicit Chain(size_t nodes) { number.reserve(nodes > 200 ? 57 : 13); }

    void append(t_multinode *n)
    {
        // The number and the place in the order start at 0 and step together. A moved node leaves
        // a null instead of closing the gap, so the places of all the others stay valid.
        number[n] = next++;
        position[n] = order.size();
        order.push_back(n);
    }

    void move_last(t_multinode *n)
    {
        order[position[n]] = nullptr;
        append(n);
    }

    // Moves s behind the node being visited, then, depth first, every feeder
    // of a moved node that now has a lower number than it. A feeder that is
    // the visited node, or a node being moved, closes a cycle.
    bool shift(t_multinode *s, t_multinode *visiting)
    {
        struct Frame {
            t_multinode *node;
            // The node's number when it was moved. It stays right while the frame is on the stack,
            // because moving a node that is on the path counts as a cycle and ends the walk.
            long mine;
            long input, edge;
        };
        std::unordered_set<t_multinode *> path;
        std::vector<Frame> stack;
        move_last(s);
        path.insert(s);
        stack.push_back({s, number[s], 0, 0});
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.input >= f.node->numinputs) {
                // Leaving the path lets another branch move this node again, which is not a cycle.
                // Two moved nodes may share a feeder, and it has to end up behind both.
                path.erase(f.node);
                stack.pop_back();
                continue;
            }
            t_linklist *l = f.node->inputs[f.input];
            if (f.edge >= linklist_getsize(l)) {
                f.input++;
                f.edge = 0;
                continue;
            }
            // The edge index steps on before anything is pushed, so the frame resumes at the next
            // edge when its turn comes again.
            t_multinode *t = ((t_multiedge *)linklist_getindex(l, f.edge++))->source;
            if (t == visiting || path.count(t)) {
                cycle = t;
                return false;
            }
            auto it = number.find(t);
            // A feeder that already has a higher number is in place and is not followed. One
            // without a number is left alone too; it gets its number when the node it feeds is
            // expanded.
            if (it != number.end() && it->second < f.mine) {
                move_last(t);
                path.insert(t);
                stack.push_back({t, number[t], 0, 0});  // f is not used past here
            }
        }
        return true;
    }

    // Numbers the node and its feeders; the feeders met for the first time
    // are answered, to be visited in turn.
    bool expand(t_multinode *node, std::vector<t_multinode *> &fresh)
    {
        if (!number.count(node))
            append(node);
        for (long i = 0; i < node->numinputs; i++) {
            t_linklist *l = node->inputs[i];
            for (long j = 0, n = linklist_getsize(l); j < n; j++) {
                t_multinode *s = ((t_multiedge *)linklist_getindex(l, j))->source;
                // A node feeding itself has no valid place in the order, and shift expects a
                // feeder other than the node being visited.
                if (s == node) {
                    cycle = s;
                    return false;
                }
                auto it = number.find(s);
                if (it == number.end()) {
                    // Numbered at once, before the feeder is visited, so a second edge from the
                    // same feeder finds it and does not put it in the fresh list again.
                    append(s);
                    fresh.push_back(s);
                } else if (it->second < number[node] && !shift(s, node)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Called once for each sink on the same Chain, so numbers carry over. If X feeds sinks S and
    // T, the first visit gives S 0 and X 1, the second gives T 2 and moves X to 3, and the result
    // is X, T, S.
    bool visit(t_multinode *root)
    {
        struct Frame {
            std::vector<t_multinode *> fresh;
            size_t next;
        };
        std::vector<Frame> stack(1);
        if (!expand(root, stack.back().fresh))
            return false;
        while (!stack.empty()) {
            // Frames are reached by index, because emplace_back may move the whole vector and
            // leave a reference dangling.
            size_t top = stack.size() - 1;
            if (stack[top].next >= stack[top].fresh.size()) {
                stack.pop_back();
                continue;
            }
            t_multinode *n = stack[top].fresh[stack[top].next++];
            stack.emplace_back();
            if (!expand(n, stack.back().fresh))
                return false;
        }
        return true;
    }

    // The caller frees the list; the nodes in it still belong to whoever held them before.
    t_linklist *result()
    {
        t_linklist *l = reference_list();
        if (!l)
            return nullptr;
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (*it)
                linklist_append(l, *it);
        return l;
    }
};

// ---- traversal -----------------------------------------------------------------

// Depth first along output (or input) lists in list order, each item passed
// to the function before the walk goes on from it.
struct Walk {
    long flags;
    multinode_iter_fn fn;
    void *data;
    // Holds what the function was given, so with owners it is the owners that are remembered, and
    // with edges the edges.
    std::unordered_set<void *> seen;  // with MULTINODE_ITER_ONCE
    long stopped = 0;

    // Edges and owners combine: both flags together give the edge's owner.
    void *item_for(t_multinode *node, t_multiedge *edge)
    {
        void *item = (flags & MULTINODE_ITER_EDGES) ? (void *)edge : (void *)node;
        if (flags & MULTINODE_ITER_OWNERS)
            item = (flags & MULTINODE_ITER_EDGES) ? edge->owner : node->owner;
        return item;
    }

    // Answers false once the function asked to stop.
    bool call(void *item)
    {
        // An item already passed counts as success, so the walk carries on past it.
        if (flags & MULTINODE_ITER_ONCE) {
            if (seen.count(item))
                return true;
            seen.insert(item);
        }
        long r = fn(item, data);
        if ((flags & MULTINODE_ITER_STOP) && r) {
            stopped = r;
            return false;
        }
        return true;
    }

    void walk(t_multinode *start)
    {
        struct Frame {
            t_multinode *node;
            long list, edge;
        };
        // Going up follows input lists to each edge's source; going down follows output lists to
        // its destination. The rest of the loop is the same for both.
        bool up = flags & MULTINODE_ITER_INPUTS;
        // The nodes on the current path: a loop made without the cycle test
        // is not followed round again.
        std::unordered_set<t_multinode *> path{start};
        std::vector<Frame> stack{{start, 0, 0}};
        while (!stack.empty()) {
            Frame &f = stack.back();
            long count = up ? f.node->numinputs : f.node->numoutputs;
            if (f.list >= count) {
                // Once off the path, a node can be entered again by another route. With A feeding
                // B and C, and both feeding D, a walk from A passes D twice unless the once flag
                // is set.
                path.erase(f.node);
                stack.pop_back();
                continue;
            }
            t_linklist *l = (up ? f.node->inputs : f.node->outputs)[f.list];
            if (f.edge >= linklist_getsize(l)) {
                f.list++;
                f.edge = 0;
                continue;
            }
            t_multiedge *e = (t_multiedge *)linklist_getindex(l, f.edge++);
            t_multinode *next = up ? e->source : e->destination;
            void *item = item_for(next, e);
            // Looked up before the call, since the call itself adds the item and the test would
            // then hold for new items too. An item seen earlier is neither passed again nor
            // followed.
            bool once_seen = (flags & MULTINODE_ITER_ONCE) && seen.count(item) != 0;
            if (!once_seen && !call(item))
                return;
            // The path is tested after the call, so the node that closes a loop is still passed to
            // the function but not entered. The neighbours flag stops every step beyond the first
            // edge.
            if (once_seen || (flags & MULTINODE_ITER_NEIGHBOURS) || path.count(next))
                continue;
            path.insert(next);
            stack.push_back({next, 0, 0});  // f is not used past here
        }
    }
};

// Used with the stop flag, so the first match ends the walk.
long is_node(void *item, void *other) { return item == other; }

void *iterator_workerproc_entry(t_sysparallel_worker *w)
{
    multigraph_parallel_iterator_workerproc(w);
    return nullptr;
}

}  // namespace

KIV_EXPORT void multigraph_init(void)
{
    // The node class is stored last, so once it is set the other three are set as well.
    if (g_node_class)
        return;
    symbol *nobox = _sym_nobox;
    kivclass *edge = class_new("multiedge", nullptr, as_method(edge_free),
                               (long)sizeof(t_multiedge), nullptr, 0);
    class_addmethod(edge, as_method(edge_disconnect_message), "disconnect", ATOM_CANT, 0);
    class_register(nobox, edge);
    g_edge_class = edge;
    kivclass *graph =
        class_new("graph", nullptr, as_method(graph_free), (long)sizeof(t_multigraph), nullptr, 0);
    class_obexoffset_set(graph, (long)offsetof(t_multigraph, obex));
    class_register(nobox, graph);
    g_graph_class = graph;
    kivclass *sched = class_new("multigraph_scheduler", nullptr, as_method(scheduler_free),
                                (long)sizeof(t_multigraph_scheduler), nullptr, 0);
    class_register(nobox, sched);
    g_scheduler_class = sched;
    gensym("add");
    kivclass *node = class_new("multinode", nullptr, as_method(node_free),
                               (long)sizeof(t_multinode), nullptr, 0);
    class_register(nobox, node);
    g_node_class = node;
}

// ---- nodes and edges -------------------------------------------------------------

KIV_EXPORT t_multinode *multinode_new(long inputs, long outputs, void *owner, long flags)
{
    multigraph_init();
    t_multinode *node = (t_multinode *)object_alloc(g_node_class);
    if (!node)
        return nullptr;
    node->flags = flags;
    node->owner = owner;
    // Reads the arrays and counts of the new node, so object_alloc has to hand it over with null
    // arrays and zero counts.
    multinode_resizeio(node, inputs, outputs);
    return node;
}

KIV_EXPORT long multinode_resizeio(t_multinode *node, long inputs, long outputs)
{
    if (!node)
        return -1;
    // A negative count is taken as zero, which leaves the node without an array on that side.
    inputs = inputs < 0 ? 0 : inputs;
    outputs = outputs < 0 ? 0 : outputs;
    node->inputs = resize_lists(node->inputs, node->numinputs, inputs);
    // The count follows the array: with a null array it is zero, so loops over the lists never
    // index it.
    node->numinputs = node->inputs ? inputs : 0;
    node->outputs = resize_lists(node->outputs, node->numoutputs, outputs);
    node->numoutputs = node->outputs ? outputs : 0;
    return -1;
}

// Only hooks the edge into both lists. The degrees are not counted here, so code that relies on
// them goes through multinode_connect. Both ports must exist and have a list, otherwise nothing is
// made and the owner stays with the caller.
KIV_EXPORT t_multiedge *multiedge_new(t_multinode *source, long outlet, t_multinode *destination,
                                      long inlet, void *owner, long flags)
{
    if (!source || !destination || outlet < 0 || outlet >= source->numoutputs || inlet < 0 ||
        inlet >= destination->numinputs || !source->outputs[outlet] || !destination->inputs[inlet])
        return nullptr;
    multigraph_init();
    t_multiedge *e = (t_multiedge *)object_alloc(g_edge_class);
    if (!e)
        return nullptr;
    e->flags = flags;
    e->owner = owner;
    e->source = source;
    e->outlet = outlet;
    e->destination = destination;
    e->inlet = inlet;
    linklist_append(source->outputs[outlet], e);
    linklist_append(destination->inputs[inlet], e);
    return e;
}

KIV_EXPORT t_multiedge *multinode_connect(t_multinode *source, long outlet,
                                          t_multinode *destination, long inlet, void *owner,
                                          long flags)
{
    t_multiedge *e = multiedge_new(source, outlet, destination, inlet, owner, flags);
    if (e) {
        source->outdegree++;
        destination->indegree++;
    }
    return e;
}

// Takes the edge out of the lists at both ends, except at the given node, whose lists may be in
// the middle of a loop. It leaves the degrees alone and does not free the edge.
KIV_EXPORT void multiedge_disconnect(t_multiedge *edge, t_multinode *except)
{
    if (!edge)
        return;
    t_multinode *s = edge->source, *d = edge->destination;
    if (s && s != except && edge->outlet >= 0 && edge->outlet < s->numoutputs)
        linklist_chuckobject(s->outputs[edge->outlet], edge);
    if (d && d != except && edge->inlet >= 0 && edge->inlet < d->numinputs)
        linklist_chuckobject(d->inputs[edge->inlet], edge);
}

// Undoes multinode_connect, degrees included. The edge is handed back still allocated, and the
// caller has to free it.
KIV_EXPORT t_multiedge *multinode_disconnect(t_multinode *source, long outlet,
                                             t_multinode *destination, long inlet)
{
    t_multiedge *e = find_edge(source, outlet, destination, inlet);
    if (!e)
        return nullptr;
    source->outdegree--;
    if (destination)
        destination->indegree--;
    multiedge_disconnect(e, nullptr);
    return e;
}

// ---- graphs --------------------------------------------------------------------

KIV_EXPORT t_multigraph *multigraph_new(void *owner, long flags)
{
    multigraph_init();
    t_multigraph *g = (t_multigraph *)object_alloc(g_graph_class);
    if (!g)
        return nullptr;
    g->flags = flags;
    g->owner = owner;
    g->nodes = linklist_new();
    g->edges = linklist_new();
    g->sources = reference_list();
    g->sinks = reference_list();
    if (!g->nodes || !g->edges || !g->sources || !g->sinks) {
        // Freed through its class, so graph_free releases the lists that were made.
        object_free(g);
        return nullptr;
    }
    return g;
}

KIV_EXPORT long multigraph_add(t_multigraph *g, t_multinode *node)
{
    if (!g || !node)
        return g ? linklist_getsize(g->nodes) : 0;
    // The node is in all its lists before listeners hear of it. Its degrees decide the membership,
    // so a node that is already connected is not listed as a source or sink by mistake.
    linklist_append(g->nodes, node);
    if (node->indegree == 0)
        linklist_append(g->sources, node);
    if (node->outdegree == 0)
        linklist_append(g->sinks, node);
    object_notify(g, _sym_add, node);
    return linklist_getsize(g->nodes);
}

KIV_EXPORT long multigraph_remove(t_multigraph *g, t_multinode *node)
{
    if (!g || !node)
        return g ? linklist_getsize(g->nodes) : 0;
    // Must come before the chucks below: as the last edge goes, update_membership puts the node
    // back among the sources or sinks. The node itself is not freed here and passes to the caller.
    multigraph_disconnectnode(g, node);
    linklist_chuckobject(g->nodes, node);
    linklist_chuckobject(g->sources, node);
    linklist_chuckobject(g->sinks, node);
    object_notify(g, _sym_remove, node);
    return linklist_getsize(g->nodes);
}

KIV_EXPORT long multigraph_connect_relaxed(t_multigraph *g, t_multinode *source, long outlet,
                                           t_multinode *destination, long inlet, void *owner,
                                           long flags)
{
    if (!g || !source || !destination)
        return -1;
    // The old degrees are read before connecting, because update_membership needs both values to
    // see a crossing of zero. The cycle test is left to multigraph_connect.
    long sin = source->indegree, sout = source->outdegree;
    long din = destination->indegree, dout = destination->outdegree;
    t_multiedge *e = multinode_connect(source, outlet, destination, inlet, owner, flags);
    if (!e)
        return -1;
    linklist_append(g->edges, e);
    update_membership(g, source, sin, sout);
    // For a loop on one node, the call above has already compared both of its degrees.
    if (destination != source)
        update_membership(g, destination, din, dout);
    object_notify(g, _sym_connect, e);
    return 0;
}

KIV_EXPORT long multigraph_connect(t_multigraph *g, t_multinode *source, long outlet,
                                   t_multinode *destination, long inlet, void *owner, long flags)
{
    if (!g || !source || !destination)
        return -1;
    // The edge would close a cycle when the source lies downstream of the
    // destination (or is the destination).
    if (source == destination || multinode_hasdescendant(destination, source))
        return -1;
    return multigraph_connect_relaxed(g, source, outlet, destination, inlet, owner, flags);
}

KIV_EXPORT long multigraph_disconnect(t_multigraph *g, t_multinode *source, long outlet,
                                      t_multinode *destination, long inlet)
{
    if (!g)
        return -1;
    t_multiedge *e = find_edge(source, outlet, destination, inlet);
    if (!e)
        return -1;
    // Listeners are told first, while the edge is still attached and its ends can be read.
    object_notify(g, _sym_disconnect, e);
    long sin = source->indegree, sout = source->outdegree;
    long din = destination->indegree, dout = destination->outdegree;
    multinode_disconnect(source, outlet, destination, inlet);
    // The graph's list owns the edge, so it is taken out before being freed; otherwise freeing the
    // list later would free the edge again.
    linklist_chuckobject(g->edges, e);
    object_free(e);
    update_membership(g, source, sin, sout);
    if (destination != source)
        update_membership(g, destination, din, dout);
    return 0;
}

KIV_EXPORT void multigraph_disconnectnode(t_multigraph *g, t_multinode *node)
{
    if (!g || !node)
        return;
    // Collected first, because each disconnect shortens the very lists being read and frees its
    // edge.
    std::vector<t_multiedge *> edges;
    for (long i = 0; i < node->numinputs; i++)
        for (long j = 0, n = linklist_getsize(node->inputs[i]); j < n; j++)
            edges.push_back((t_multiedge *)linklist_getindex(node->inputs[i], j));
    for (long i = 0; i < node->numoutputs; i++)
        for (long j = 0, n = linklist_getsize(node->outputs[i]); j < n; j++) {
            t_multiedge *e = (t_multiedge *)linklist_getindex(node->outputs[i], j);
            if (e->destination != node)  // a loop on the node is listed once
                edges.push_back(e);
        }
    for (t_multiedge *e : edges)
        multigraph_disconnect(g, e->source, e->outlet, e->destination, e->inlet);
}

// ---- order and traversal -------------------------------------------------------------

KIV_EXPORT t_linklist *multigraph_dependency_chain(t_multigraph *g, t_multinode **cycle_node)
{
    // Cleared up front, so a null answer with a node set here means a cycle, and one without means
    // there was no graph or no list could be made.
    if (cycle_node)
        *cycle_node = nullptr;
    if (!g)
        return nullptr;
    Chain chain((size_t)linklist_getsize(g->nodes));
    for (long i = 0, n = linklist_getsize(g->sinks); i < n; i++) {
        if (!chain.visit((t_multinode *)linklist_getindex(g->sinks, i))) {
            if (cycle_node)
                *cycle_node = chain.cycle;
            return nullptr;
        }
    }
    return chain.result();
}

// Covers just the node and what lies upstream of it, with the node itself last. The caller frees
// the list.
KIV_EXPORT t_linklist *multinode_dependency_chain(t_multinode *node, t_multinode **cycle_node)
{
    if (cycle_node)
        *cycle_node = nullptr;
    if (!node)
        return nullptr;
    Chain chain(0);
    if (!chain.visit(node)) {
        if (cycle_node)
            *cycle_node = chain.cycle;
        return nullptr;
    }
    return chain.result();
}

KIV_EXPORT long multinode_iterfun(t_multinode *node, long flags, method function, void *data)
{
    if (!node || !function)
        return 0;
    Walk w{flags, as_fn<multinode_iter_fn>(function), data, {}, 0};
    // No edge leads to the starting node, so the self flag has no effect when edges are asked for.
    if ((flags & MULTINODE_ITER_SELF) && !(flags & MULTINODE_ITER_EDGES) &&
        !w.call((flags & MULTINODE_ITER_OWNERS) ? node->owner : (void *)node))
        return w.stopped;
    w.walk(node);
    return w.stopped;
}

// Follows outputs through any number of nodes. The once flag keeps shared branches from being
// walked again and again.
KIV_EXPORT long multinode_hasdescendant(t_multinode *node, t_multinode *other)
{
    if (!node || !other)
        return 0;
    return multinode_iterfun(node, MULTINODE_ITER_ONCE | MULTINODE_ITER_STOP, as_method(is_node),
                             other)
               ? 1
               : 0;
}

// ---- parallel iteration -------------------------------------------------------------------

KIV_EXPORT t_multigraph_scheduler *multigraph_scheduler_new(t_multigraph *g)
{
    if (!g)
        return nullptr;
    multigraph_init();
    t_multinode *cycle = nullptr;
    // A snapshot of the order: nodes added to the graph later are not in it. A cycle gives no
    // chain, and so no scheduler.
    t_linklist *chain = multigraph_dependency_chain(g, &cycle);
    if (!chain)
        return nullptr;
    t_multigraph_scheduler *s = (t_multigraph_scheduler *)object_alloc(g_scheduler_class);
    if (!s) {
        object_free(chain);
        return nullptr;
    }
    systhread_mutex_new(&s->mutex, SYSTHREAD_MUTEX_NORMAL);
    systhread_cond_new(&s->cond, 0);
    s->graph = g;
    s->pending = chain;
    s->done = reference_list();
    // Counts nodes that can be taken now and have not been. Sources wait for nobody, so they are
    // what a run starts with. It becomes -1 when the run is over.
    s->ready = linklist_getsize(g->sources);
    for (long i = 0, n = linklist_getsize(chain); i < n; i++)
        ((t_multinode *)linklist_getindex(chain, i))->readycount = 0;
    return s;
}

KIV_EXPORT t_multinode *multigraph_scheduler_acquire(t_multigraph_scheduler *s)
{
    if (!s)
        return nullptr;
    t_multinode *node = nullptr;
    systhread_mutex_lock(s->mutex);
    // A thread asking for work does not count as active while it waits. Execute starts the count
    // at the number of workers, so that each one's first call balances.
    s->active--;
    // Tested in a loop, as a wait can return without a node being there. The value -1 also ends
    // the wait, and the answer is then null.
    while (s->ready == 0)
        systhread_cond_wait(s->cond, s->mutex);
    s->active++;
    if (s->ready > 0) {
        for (long i = 0, n = linklist_getsize(s->pending); i < n; i++) {
            t_multinode *candidate = (t_multinode *)linklist_getindex(s->pending, i);
            // A node is ready when every incoming edge has been counted. Searching from the front
            // prefers nodes early in the dependency order.
            if (__atomic_load_n(&candidate->readycount, __ATOMIC_ACQUIRE) >= candidate->indegree) {
                linklist_chuckindex(s->pending, i);
                // Nodes are added in the order they are taken, and none is taken before its
                // feeders are released, so this list is itself a valid order for the next run.
                linklist_append(s->done, candidate);
                s->ready--;
                node = candidate;
                break;
            }
        }
    }
    // Active threads come back for work by themselves, so a sleeper is woken only for the surplus.
    // With one active thread, one ready node sends no signal, while two wake one sleeper.
    bool wake = s->ready > s->active;
    systhread_mutex_unlock(s->mutex);
    if (wake)
        systhread_cond_signal(s->cond);
    return node;
}

KIV_EXPORT long multigraph_scheduler_release(t_multigraph_scheduler *s, t_multinode *node)
{
    if (!s || !node)
        return 0;
    long newly = 0;
    systhread_mutex_lock(s->mutex);
    for (long i = 0; i < node->numoutputs; i++) {
        t_linklist *l = node->outputs[i];
        for (long j = 0, n = linklist_getsize(l); j < n; j++) {
            t_multinode *d = ((t_multiedge *)linklist_getindex(l, j))->destination;
            // Counted per edge, like the degree, so two edges between the same nodes count twice
            // on both sides. Testing for equality reports a node once, on its last edge: with an
            // indegree of 2, the second release makes it ready.
            if (__atomic_add_fetch(&d->readycount, 1, __ATOMIC_ACQ_REL) == d->indegree)
                newly++;
        }
    }
    // After the end the value stays at -1, since workers still visiting the last nodes release
    // them later.
    if (s->ready >= 0)
        s->ready += newly;
    // Back to zero for the next run; the node has been taken, so its count is no longer needed in
    // this one.
    __atomic_store_n(&node->readycount, 0, __ATOMIC_RELEASE);
    // Nothing is ready and nothing is left to take, so every waiting worker must wake and leave; a
    // single signal would free just one of them.
    if (s->ready == 0 && linklist_getsize(s->pending) == 0) {
        s->ready = -1;
        systhread_cond_broadcast(s->cond);
    }
    bool wake = s->ready > s->active;
    systhread_mutex_unlock(s->mutex);
    if (wake)
        systhread_cond_signal(s->cond);
    return newly;
}

// Call it once the workers have finished. The finished list becomes the pending one, and the
// sources are ready again. Without it ready stays at -1, and another execute hands out no nodes.
KIV_EXPORT void multigraph_scheduler_complete(t_multigraph_scheduler *s)
{
    if (!s)
        return;
    systhread_mutex_lock(s->mutex);
    t_linklist *t = s->pending;
    s->pending = s->done;
    s->done = t;
    s->ready = s->graph ? linklist_getsize(s->graph->sources) : 0;
    systhread_mutex_unlock(s->mutex);
}

KIV_EXPORT t_multigraph_parallel_iterator *
multigraph_parallel_iterator_new(t_multigraph_scheduler *scheduler, void *data, method visit,
                                 long workercount, long priority)
{
    t_multigraph_parallel_iterator *it = (t_multigraph_parallel_iterator *)sysmem_newptrclear(
        sizeof(t_multigraph_parallel_iterator));
    if (!it)
        return nullptr;
    it->task = sysparallel_task_new(it, as_method(iterator_workerproc_entry), workercount);
    if (!it->task) {
        sysmem_freeptr(it);
        return nullptr;
    }
    it->task->priority = (char)priority;
    it->scheduler = scheduler;
    // Without data of its own, the visit function is given the iterator. The setter further down
    // stores null as it is.
    it->data = data ? data : it;
    it->visit = visit;
    return it;
}

KIV_EXPORT void multigraph_parallel_iterator_scheduler(t_multigraph_parallel_iterator *it,
                                                       t_multigraph_scheduler *scheduler)
{
    if (it)
        it->scheduler = scheduler;
}

KIV_EXPORT void multigraph_parallel_iterator_data(t_multigraph_parallel_iterator *it, void *data)
{
    if (it)
        it->data = data;
}

KIV_EXPORT void multigraph_parallel_iterator_workerproc(t_sysparallel_worker *w)
{
    t_multigraph_parallel_iterator *it = (t_multigraph_parallel_iterator *)w->data;
    t_multigraph_scheduler *s = it->scheduler;
    multigraph_visit_fn visit = as_fn<multigraph_visit_fn>(it->visit);
    // Every node acquired has to be released, even when there is no visit function; otherwise the
    // nodes it feeds never become ready and other workers wait without end.
    while (t_multinode *node = multigraph_scheduler_acquire(s)) {
        if (visit)
            visit(w, node, it->data);
        multigraph_scheduler_release(s, node);
    }
}

KIV_EXPORT long multigraph_parallel_iterator_execute(t_multigraph_parallel_iterator *it)
{
    if (!it || !it->scheduler)
        return -1;
    t_multigraph_scheduler *s = it->scheduler;
    systhread_mutex_lock(s->mutex);
    // With an empty graph no release would ever set the end mark, and the workers would sleep in
    // acquire, so the task is not started.
    bool nothing = s->ready == 0 && linklist_getsize(s->pending) == 0;
    systhread_mutex_unlock(s->mutex);
    if (nothing)
        return 0;
    it->task->execflags = 0;
    // Set before the workers start, as each one's first acquire takes one off. With 4 workers and
    // one source, the first goes 4, 3, 4 and the other three wait, leaving 1 active.
    s->active = it->task->workercount;
    return sysparallel_task_execute(it->task);
}

// Frees the task and the iterator; the scheduler and the data stay with the caller.
KIV_EXPORT void multigraph_parallel_iterator_free(t_multigraph_parallel_iterator *it)
{
    if (!it)
        return;
    object_free(it->task);
    sysmem_freeptr(it);
}
