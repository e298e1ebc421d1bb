// Processing domains: one graph per patcher and domain, freed with its last
// node; cords that would close a cycle are refused; inlet and outlet arrays
// resize from the right.

#include "support/console_capture.h"

#include "kiv/class.h"
#include "kiv/inlet.h"
#include "kiv/registry.h"
#include "kiv/jpatcher.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/patcherdomain.h"
#include "kiv/symbol.h"

#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <cstdint>

using kivtest::as_method;

namespace {

// A small object class stands in for a box that takes part in a processing domain, answering the
// messages about its domain, graph and node from a constant and its own fields. The graph test
// makes its objects through a helper that stores the patcher and creates a node, and a matching
// helper frees the node before the object. The array tests use bare objects with no node, since
// inlets and outlets need no graph. The last test reaches a creator function through a registered
// factory and watches it through two globals.
struct Dom {
    object ob;
    void *obex;
    t_multinode *node;
    t_multigraph *graph;
};

void *dom_domain(Dom *, long, long) { return gensym("kivtest.domain"); }
void *dom_graph(Dom *x, symbol *) { return x->graph; }
void *dom_node(Dom *x, symbol *, long, long) { return x->node; }

kivclass *dom_class()
{
    // The lambda runs on the first call only, so the class is registered once and the tests share
    // it.
    static kivclass *c = [] {
        kivclass *k = class_new("kivtest.dom", nullptr, nullptr, sizeof(Dom), nullptr, 0);
        // The offset tells the library where an instance keeps its obex; dom_in stores the patcher
        // there.
        class_obexoffset_set(k, (long)offsetof(Dom, obex));
        class_addmethod(k, as_method(dom_domain), "patcherdomain_getdomain", ATOM_CANT, 0);
        class_addmethod(k, as_method(dom_graph), "patcherdomain_getmultigraph", ATOM_CANT, 0);
        class_addmethod(k, as_method(dom_node), "patcherdomain_getmultinode", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

Dom *dom_in(object *patcher)
{
    Dom *x = (Dom *)object_alloc(dom_class());
    // The patcher goes in before the node is made: the next call is not given a patcher, so the
    // object must already carry it.
    object_obex_store(x, gensym("#P"), patcher);
    x->node = patcherdomain_node_new(&x->ob, gensym("kivtest.domain"), 2, 2, &x->graph);
    return x;
}

void dom_free(Dom *x)
{
    patcherdomain_node_free(&x->ob, gensym("kivtest.domain"), x->node);
    object_free(x);
}

TEST(Domain, OneGraphPerPatcherFreedWithItsLastNode)
{
    object *patcher = jpatcher_new_fromdictionary(nullptr);
    Dom *a = dom_in(patcher), *b = dom_in(patcher);
    ASSERT_NE(a->node, nullptr);
    // Kept in a local because a is freed below, while the pointer is still compared with b's graph
    // afterwards.
    void *graph = dom_graph(a, nullptr);
    EXPECT_NE(graph, nullptr);
    EXPECT_EQ(dom_graph(b, nullptr), graph);
    EXPECT_EQ(patcherdomain_graph(&a->ob, gensym("kivtest.domain")), graph);
    EXPECT_EQ(patcherdomain_graph(&a->ob, gensym("kivtest.otherdomain")), nullptr);

    // a -> b is fine; b -> a would close a cycle.
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&a->ob, &b->ob, 0, 0), 1);
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(&a->ob, nullptr, 1, &a->ob, 0, &b->ob, 0), 0);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&b->ob, &a->ob, 0, 0), 0);
    {
        kivtest::ConsoleCapture console;
        // The accepted cord runs from outlet 0 to inlet 0 and this one from outlet 1 to inlet 1,
        // so a cycle is judged between nodes, whichever inlets and outlets are used.
        EXPECT_NE(patcherdomain_simple_patchlineupdate(&b->ob, nullptr, 1, &b->ob, 1, &a->ob, 1),
                  0);
        EXPECT_TRUE(console.contains("infinite loop connecting outlet 1 to (kivtest.dom) inlet 1"));
    }
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(&b->ob, nullptr, 1, &a->ob, 0, &b->ob, 0), 0)
        << "only the source acts";
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(&a->ob, nullptr, 0, &a->ob, 0, &b->ob, 0), 0);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&b->ob, &a->ob, 0, 0), 1)
        << "the removed cord no longer makes a cycle";

    dom_free(a);
    EXPECT_EQ(dom_graph(b, nullptr), graph);
    dom_free(b);
    // Only non-null is checked for the new graph: comparing it with the old address would prove
    // nothing, as freed memory can be handed out again.
    Dom *c = dom_in(patcher);
    EXPECT_NE(dom_graph(c, nullptr), nullptr);
    dom_free(c);
    object_free(patcher);
}

TEST(Domain, ArraysResizeFromTheRight)
{
    Dom *x = (Dom *)object_alloc(dom_class());
    void **inlets = nullptr;
    patcherdomain_makeinlets(&x->ob, 4, &inlets, nullptr);
    ASSERT_NE(inlets, nullptr);
    void *first = inlets[0];
    // Four inlets give three proxies and a closing null at index 3, because the leftmost inlet has
    // no proxy. Entry i therefore belongs to inlet i + 1.
    EXPECT_NE(inlets[2], nullptr);
    EXPECT_EQ(inlets[3], nullptr);
    patcherdomain_inlets_resize(&x->ob, 2, &inlets, 4);
    ASSERT_NE(inlets, nullptr);
    EXPECT_EQ(inlets[0], first) << "inlet 1 keeps its proxy";
    EXPECT_EQ(inlets[1], nullptr);
    patcherdomain_freeinlets(&x->ob, inlets);

    void **outlets = nullptr;
    patcherdomain_makeoutlets(&x->ob, 3, &outlets, nullptr);
    ASSERT_NE(outlets, nullptr);
    // Outlets have an entry each, so three of them put the closing null at index 3, where it took
    // four inlets.
    EXPECT_EQ(outlets[3], nullptr);
    patcherdomain_outlets_resize(&x->ob, 0, &outlets, 3, nullptr);
    EXPECT_EQ(outlets, nullptr);
    object_free(x);
}

TEST(Domain, GrownInletsStandInOrder)
{
    Dom *x = (Dom *)object_alloc(dom_class());
    void **inlets = nullptr;
    patcherdomain_makeinlets(&x->ob, 2, &inlets, nullptr);
    patcherdomain_inlets_resize(&x->ob, 4, &inlets, 2);
    ASSERT_NE(inlets, nullptr);
    // Growing from 2 to 4 inlets adds two proxies; entries 0, 1 and 2 must match inlets 1, 2 and
    // 3, so the new ones stand to the right of the old.
    for (long i = 1; i < 4; i++)
        EXPECT_EQ(inlet_nth(x, i), proxy_getinletptr(inlets[i - 1])) << i;
    EXPECT_EQ(inlets[3], nullptr);
    patcherdomain_freeinlets(&x->ob, inlets);
    object_free(x);
}

// The creator's signature has no room for test data, so the object to return and the call count
// pass through globals.
object *made_in_domain = nullptr;
long domain_creations = 0;

object *domain_creator(symbol *, symbol *classname, long, atom *)
{
    domain_creations++;
    return classname == gensym("kivtest.domainbox") ? made_in_domain : nullptr;
}

TEST(Domain, ANameSpaceMakesItsBoxesThroughTheDomain)
{
    symbol *ns = gensym("kivtest.domainspace");
    EXPECT_EQ(patcherdomain_namespace_init(ns, domain_creator), 0);
    EXPECT_NE(class_findbyname(ns, gensym("newobj")), nullptr);
    // Compares presence in both name spaces, so the check holds whether or not "comment" is
    // registered as a box.
    EXPECT_EQ(class_findbyname(ns, gensym("comment")) != nullptr,
              class_findbyname(gensym("box"), gensym("comment")) != nullptr);
    // A second call keeps the factory and the classes.
    EXPECT_EQ(patcherdomain_namespace_init(ns, nullptr), 0);
    EXPECT_EQ(patcherdomain_namespace_init(nullptr, domain_creator), -1);

    object *factory = (object *)object_findregistered(gensym("jpatcher_classfactory"), ns);
    ASSERT_NE(factory, nullptr);
    made_in_domain = (object *)object_alloc(dom_class());
    domain_creations = 0;
    // The message name is the class name to be made; the creator counts the call before it
    // compares that name.
    object_method_typed(factory, gensym("kivtest.domainbox"), 0, nullptr, nullptr);
    EXPECT_EQ(domain_creations, 1);
    object_free(made_in_domain);
    made_in_domain = nullptr;
}

}  // namespace
