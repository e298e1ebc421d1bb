// Processing domains (kiv/patcherdomain.h): the graph registry (one graph
// per patcher and domain name, registered in the patcher's own name space),
// inlet and outlet arrays, and the connection handlers that keep the graph
// acyclic and in step with the cords. Main thread only.

#include "kiv/commonsyms.h"
#include "kiv/patcherdomain.h"

#include "jpatcherlib/document/classfactory.h"

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/inlet.h"
#include "kiv/jpatchline.h"
#include "kiv/jpatchline_geometry.h"
#include "kiv/linklist.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/registry.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The patcher an object sits in: its "#P" entry.
symbol *patcher_space(object *x)
{
    object *p = nullptr;
    // A null result covers both a missing "#P" entry and an empty one, and callers then treat the
    // object as having no graph.
    if (!x || object_obex_lookup(x, _sym_pound_P, &p) != 0 || !p)
        return nullptr;
    // The patcher itself is the name space: a symbol made from its address.
    char name[64];
    // Two patchers alive together have different addresses, so the same domain name used in both
    // leads to two separate graphs.
    std::snprintf(name, sizeof name, "patcherdomain-%p", (void *)p);
    return gensym(name);
}

// Allocates one cleared slot more than there are items, so the array ends in null. The resize
// functions and patcherdomain_freeinlets find the end by that null, and an item that is itself
// null would end their walk early.
template <typename T> T **new_array(const std::vector<T *> &items)
{
    T **v = (T **)sysmem_newptrclear((t_ptr_size)(sizeof(T *) * (items.size() + 1)));
    if (v)
        for (size_t i = 0; i < items.size(); i++)
            v[i] = items[i];
    return v;
}

struct Ends {
    symbol *domain = nullptr;
    t_multigraph *graph = nullptr;
    t_multinode *from = nullptr, *to = nullptr;
};

// The source's outlet decides the domain, and the destination is then asked for its node in that
// same domain. With no domain the other fields stay null, so callers must test each one they use.
Ends ends_of(object *src, long outletnum, object *dst, long inletnum)
{
    Ends e;
    e.domain = (symbol *)object_method(src, gensym("patcherdomain_getdomain"), (void *)1,
                                       (void *)(intptr_t)outletnum);
    if (!e.domain)
        return e;
    e.graph = (t_multigraph *)object_method(src, gensym("patcherdomain_getmultigraph"), e.domain);
    e.from = (t_multinode *)object_method(src, gensym("patcherdomain_getmultinode"), e.domain,
                                          (void *)1, (void *)(intptr_t)outletnum);
    e.to = (t_multinode *)object_method(dst, gensym("patcherdomain_getmultinode"), e.domain,
                                        (void *)0, (void *)(intptr_t)inletnum);
    return e;
}

void sort_edges(t_multinode *node, long outlet)
{
    if (outlet < 0 || outlet >= node->numoutputs)
        return;
    t_linklist *edges = node->outputs[outlet];
    if (edges && linklist_getsize(edges) >= 2)
        linklist_sort(edges, patcherdomain_patchline_cmpfn);
}

}  // namespace

// Orders by x first, then by y: with a at (10, 5) and b at (10, 3) the result is 1, the other way
// round it is 0. Equal positions give 0 both ways, so neither is placed after the other.
KIV_EXPORT long patcherdomain_patchline_cmpfn(void *a, void *b)
{
    // An edge without a cord counts as standing at (0, 0).
    auto end = [](void *edge, double *x, double *y) {
        *x = *y = 0;
        object *cord = edge ? (object *)((t_multiedge *)edge)->owner : nullptr;
        if (cord)
            jpatchline_getendpoint(cord, x, y);
    };
    double ax, ay, bx, by;
    end(a, &ax, &ay);
    end(b, &bx, &by);
    return ax > bx || (ax == bx && ay > by) ? 1 : 0;
}

// Only looks the graph up and never makes one; patcherdomain_node_new does that when a domain gets
// its first node in a patcher.
KIV_EXPORT t_multigraph *patcherdomain_graph(object *x, symbol *domain)
{
    symbol *space = patcher_space(x);
    return space && domain ? (t_multigraph *)object_findregistered(space, domain) : nullptr;
}

KIV_EXPORT t_multinode *patcherdomain_node_new(object *x, symbol *domain, long inputs, long outputs,
                                               t_multigraph **graph)
{
    if (graph)
        *graph = nullptr;
    symbol *space = patcher_space(x);
    // The node is made before the graph is looked for, so a failure here leaves no empty graph
    // registered.
    t_multinode *node = space && domain ? multinode_new(inputs, outputs, x, 1) : nullptr;
    if (!node)
        return nullptr;
    t_multigraph *g = (t_multigraph *)object_findregistered(space, domain);
    if (!g) {
        // patcher_space gave back only a symbol, and the new graph needs the patcher itself.
        object *p = nullptr;
        object_obex_lookup(x, _sym_pound_P, &p);
        g = multigraph_new(p, 1);
        if (g)
            object_register(space, domain, g);
    }
    if (!g) {
        object_free(node);
        return nullptr;
    }
    multigraph_add(g, node);
    if (graph)
        *graph = g;
    return node;
}

// Finds the graph through x, so x must still have its "#P" entry when this is called.
KIV_EXPORT long patcherdomain_node_free(object *x, symbol *domain, t_multinode *node)
{
    symbol *space = patcher_space(x);
    t_multigraph *g =
        space && domain ? (t_multigraph *)object_findregistered(space, domain) : nullptr;
    if (g && multigraph_remove(g, node) == 0) {
        // Unregistered before it is freed, so that the name no longer leads to it.
        object_unregister(g);
        object_free(g);
    }
    if (node)
        object_free(node);
    return 0;
}

KIV_EXPORT long patcherdomain_class_register(symbol *name_space, kivclass *c)
{
    if (!c)
        return 0;
    // Bit 0 is off only while class_register runs and comes back only if it was set: flags of 5
    // are 4 during the call and have the bit again after it.
    const long had = c->flags & 1;
    c->flags &= ~1L;
    class_register(name_space, c);
    c->flags |= had;
    return 0;
}

KIV_EXPORT long patcherdomain_namespace_init(symbol *name_space, classfactory_creator creator)
{
    if (!name_space)
        return -1;
    // The domain's patchers make their boxes through its creation function.
    if (creator && !jpatcher_classfactory_find(name_space))
        jpatcher_classfactory_make(name_space, creator);
    // Object boxes and comments work in every domain.
    static symbol *const s_box = _sym_box, *const s_newobj = _sym_newobj,
                         *const s_comment = _sym_comment;
    // One test serves for both classes because they are copied together, which also makes repeated
    // calls harmless.
    if (!class_findbyname(name_space, s_newobj)) {
        class_copy(s_box, s_newobj, name_space, s_newobj);
        class_copy(s_box, s_comment, name_space, s_comment);
    }
    return 0;
}

// Inlet 0 gets no proxy, so n inlets need n - 1 entries and inlet i is kept at index i - 1. For n
// = 3, proxies 2 and 1 are made in that order and stored as {1, 2, null}; below 2 the array stays
// null.
KIV_EXPORT long patcherdomain_makeinlets(object *x, long n, void ***inlets, long *inletnum)
{
    if (!inlets)
        return 0;
    *inlets = nullptr;
    if (n < 2)
        return 0;
    std::vector<void *> made((size_t)(n - 1), nullptr);
    for (long i = n - 1; i >= 1; i--)
        made[(size_t)(i - 1)] = proxy_new(x, i, inletnum);
    *inlets = new_array(made);
    return 0;
}

// Outlets have no implied first one, so outlet i is at index i. They are created from the last to
// the first.
KIV_EXPORT long patcherdomain_makeoutlets(object *x, long n, void ***outlets, const char *type)
{
    if (!outlets)
        return 0;
    *outlets = nullptr;
    if (n < 1)
        return 0;
    std::vector<void *> made((size_t)n, nullptr);
    for (long i = n - 1; i >= 0; i--)
        made[(size_t)i] = outlet_new(x, type);
    *outlets = new_array(made);
    return 0;
}

// Here m is the old inlet count and n the new one, both including inlet 0. Going from 3 to 5 keeps
// proxies 1 and 2 and appends 3 and 4.
KIV_EXPORT long patcherdomain_inlets_resize(object *x, long n, void ***inlets, long m)
{
    if (!inlets)
        return 0;
    n = n < 1 ? 1 : n;
    m = m < 1 ? 1 : m;
    std::vector<void *> kept;
    for (long i = 0; *inlets && (*inlets)[i] && i < m - 1; i++)
        kept.push_back((*inlets)[i]);
    // Removes from the end, so the remaining inlets keep their numbers: from 4 inlets to 2, i runs
    // 3, 2 and one proxy is left.
    for (long i = (long)kept.size(); i > n - 1; i--) {
        proxy_delete(kept.back());
        kept.pop_back();
    }
    // New inlets go after the last one, so that inlet i is still the i-th.
    for (long i = (long)kept.size() + 1; i < n; i++)
        kept.push_back(proxy_append(x, i, nullptr));
    if (*inlets)
        sysmem_freeptr(*inlets);
    *inlets = kept.empty() ? nullptr : new_array(kept);
    return 0;
}

// Works like the inlet version, but m and n count array entries directly, so n of 0 or less
// removes every kept outlet and leaves a null array.
KIV_EXPORT long patcherdomain_outlets_resize(object *x, long n, void ***outlets, long m,
                                             const char *type)
{
    if (!outlets)
        return 0;
    std::vector<void *> kept;
    for (long i = 0; *outlets && (*outlets)[i] && i < m; i++)
        kept.push_back((*outlets)[i]);
    const long want = n > 0 ? n : 0;
    while ((long)kept.size() > want) {
        outlet_delete((outlet *)kept.back());
        kept.pop_back();
    }
    while ((long)kept.size() < want)
        kept.push_back(outlet_append(x, nullptr, gensym(type ? type : "")));
    if (*outlets)
        sysmem_freeptr(*outlets);
    *outlets = kept.empty() ? nullptr : new_array(kept);
    return 0;
}

KIV_EXPORT void patcherdomain_freeinlets(object *, void **inlets)
{
    if (!inlets)
        return;
    for (long i = 0; inlets[i]; i++)
        object_free(inlets[i]);
    sysmem_freeptr(inlets);
}

// Frees only the array, unlike patcherdomain_freeinlets, which frees the proxies as well.
KIV_EXPORT void patcherdomain_freeoutlets(object *, void **outlets)
{
    if (outlets)
        sysmem_freeptr(outlets);
}

// Refuses a cord when the destination already leads to the source. With A feeding B, a cord from B
// to A is turned down, because B is a descendant of A. Nothing is changed in the graph.
KIV_EXPORT long patcherdomain_simple_connectionaccept(object *src, object *dst, long outletnum,
                                                      long inletnum)
{
    Ends e = ends_of(src, outletnum, dst, inletnum);
    if (!e.from || !e.to || multinode_hasdescendant(e.to, e.from))
        return 0;
    return 1;
}

KIV_EXPORT long patcherdomain_simple_patchlineupdate(object *x, object *cord, long kind,
                                                     object *src, long outletnum, object *dst,
                                                     long inletnum)
{
    // Only the source's call acts, so a cord reported to both of its ends is still entered once.
    if (x != src)
        return 0;
    Ends e = ends_of(src, outletnum, dst, inletnum);
    if (!e.graph || !e.from || !e.to)
        return 0;
    switch (kind) {
    case 1: {
        // A node without inputs has nothing to connect to, so this is refused before the graph is
        // touched.
        if (inletnum == 0 && e.to->numinputs == 0) {
            object_error(x, "%s inlet 0 ignored", object_classname(dst)->name);
            return -1;
        }
        long r = multigraph_connect(e.graph, e.from, outletnum, e.to, inletnum, cord, 1);
        if (r != 0) {
            object_error(x, "infinite loop connecting outlet %ld to (%s) inlet %ld", outletnum,
                         object_classname(dst)->name, inletnum);
            return r;
        }
        sort_edges(e.from, outletnum);
        return 0;
    }
    // The connections stay as they are; only the order is renewed, since it depends on where the
    // cords end.
    case 2:
        sort_edges(e.from, outletnum);
        return 0;
    // Taking one edge out leaves the others in order, so no sort follows.
    case 0:
        multigraph_disconnect(e.graph, e.from, outletnum, e.to, inletnum);
        return 0;
    default:
        return 0;
    }
}
