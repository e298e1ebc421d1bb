// Named connections: a server and its clients find each other by name in
// either order, the server's messages reach every client, and servers and
// clients leave without breaking the list.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/connect.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "support/test_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kivtest::as_method;
using kivtest::unique_name;

namespace {

// Builds clients and servers from small test classes, joins them under one connection name and
// compares the messages logged by the clients with the expected order. Clients form a linked list
// whose link sits in the record itself; client_link hands that link to the connection code.
// Handlers append to the shared log heard(), so a test clears it before the step it wants to
// measure. The object must stay the first member, because pointers are cast between object and
// client.
struct client {
    object ob;
    client *next;
    const char *label;
};

// Shared by handlers and tests. The Fixture constructor empties it, so building a second Fixture
// inside a test also drops what was logged before.
std::vector<std::string> &heard()
{
    static std::vector<std::string> h;
    return h;
}

object *g_server_heard = nullptr;

void *client_newserver(client *x, object *server, void *)
{
    heard().push_back(std::string(x->label) + ":newserver");
    g_server_heard = server;
    return nullptr;
}
void *client_freeserver(client *x, object *, void *)
{
    heard().push_back(std::string(x->label) + ":freeserver");
    return nullptr;
}
// The last argument of connection_send is read as a C string, so ping needs a non-null one;
// freeserver ignores it and may be sent with null.
void *client_ping(client *x, object *, void *arg)
{
    heard().push_back(std::string(x->label) + ":" + (const char *)arg);
    return nullptr;
}

// Hands over the address of the link, so that the list code can rewrite it, and returns the next
// object. The null test keeps an empty link from being turned into an object address at the end of
// the list.
object *client_link(object *c, object ***next_field)
{
    client *x = (client *)c;
    *next_field = (object **)&x->next;
    return x->next ? &x->next->ob : nullptr;
}

void *new_nothing() { return nullptr; }

struct Fixture {
    kivclass *client_class;
    kivclass *server_class;
    kivclass *other_class;
    symbol *name;

    Fixture()
    {
        client_class = class_new(unique_name("client").c_str(), as_method(new_nothing), nullptr,
                                 sizeof(client), nullptr, 0);
        class_addmethod(client_class, as_method(client_newserver), "newserver", ATOM_CANT, 0);
        class_addmethod(client_class, as_method(client_freeserver), "freeserver", ATOM_CANT, 0);
        class_addmethod(client_class, as_method(client_ping), "ping", ATOM_CANT, 0);
        server_class = class_new(unique_name("server").c_str(), as_method(new_nothing), nullptr,
                                 sizeof(object), nullptr, 0);
        other_class = class_new(unique_name("other").c_str(), as_method(new_nothing), nullptr,
                                sizeof(object), nullptr, 0);
        name = gensym(unique_name("name").c_str());
        heard().clear();
    }

    // Keeps the label pointer without copying the text, so the label must outlive the client; the
    // tests pass literals.
    client *make_client(const char *label)
    {
        client *x = (client *)object_alloc(client_class);
        x->label = label;
        return x;
    }

    // Gives null while no server is bound and the server once there is one. The refused case calls
    // connection_client directly, because it has to name another class.
    object *join(client *x)
    {
        return connection_client(&x->ob, name, server_class->name, as_method(client_link));
    }

    // The connection hangs on the thing of a symbol spelled as its name plus ".connect", so a null
    // thing here means that the connection is gone.
    symbol *bound() { return gensym((std::string(name->name) + ".connect").c_str()); }
};

}  // namespace

TEST(Connect, ClientsBeforeAndAfterTheServerAllHearIt)
{
    Fixture f;
    client *a = f.make_client("a");
    EXPECT_EQ(f.join(a), nullptr);  // no server yet
    object *server = object_alloc(f.server_class);
    connection_server(server, f.name);
    EXPECT_EQ(heard(), std::vector<std::string>{"a:newserver"});
    EXPECT_EQ(g_server_heard, server);

    client *b = f.make_client("b");
    EXPECT_EQ(f.join(b), server);
    static char hello[] = "hello";
    heard().clear();
    connection_send(server, f.name, gensym("ping"), hello);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:hello", "b:hello"}));

    // Only the server sends; a client naming another server class is refused.
    heard().clear();
    connection_send(&a->ob, f.name, gensym("ping"), hello);
    connection_send(server, gensym("no such connection"), gensym("ping"), hello);
    EXPECT_TRUE(heard().empty());
    // The server is of server_class, but c asks for other_class. The answer -1 differs from null,
    // which means waiting for a server, and the next send checks that c did not enter the list.
    EXPECT_EQ(connection_client(&f.make_client("c")->ob, f.name, f.other_class->name,
                                as_method(client_link)),
              (object *)-1);
    heard().clear();
    connection_send(server, f.name, gensym("ping"), hello);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:hello", "b:hello"}));
}

TEST(Connect, ServersComeAndGoWhileClientsStay)
{
    Fixture f;
    client *a = f.make_client("a");
    client *b = f.make_client("b");
    object *first = object_alloc(f.server_class);
    object *second = object_alloc(f.server_class);
    connection_server(first, f.name);
    f.join(a);
    f.join(b);

    heard().clear();
    // Takes the name over while first still holds it. The whole list hears freeserver before the
    // first newserver goes out.
    connection_server(second, f.name);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:freeserver", "b:freeserver", "a:newserver",
                                                 "b:newserver"}));

    heard().clear();
    connection_delete(second, f.name);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:freeserver", "b:freeserver"}));
    EXPECT_NE(f.bound()->thing, nullptr);  // kept for its clients
    heard().clear();
    connection_server(first, f.name);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:newserver", "b:newserver"}));

    // A server without clients takes the connection with it.
    Fixture g;
    g.name = gensym((std::string(g.name->name) + ".lonely").c_str());
    object *lonely = object_alloc(g.server_class);
    connection_server(lonely, g.name);
    ASSERT_NE(g.bound()->thing, nullptr);
    connection_delete(lonely, g.name);
    EXPECT_EQ(g.bound()->thing, nullptr);
    connection_delete(lonely, g.name);  // an unknown name: nothing happens
    heard().clear();
    // The send that follows still reaches both clients, which shows that first kept its place as
    // server.
    connection_delete(lonely, f.name);  // no server nor client there: nothing changes
    connection_send(first, f.name, gensym("freeserver"), nullptr);
    EXPECT_EQ(heard(), (std::vector<std::string>{"a:freeserver", "b:freeserver"}));
}

TEST(Connect, RemovingAClientRelinksTheOthersInOrder)
{
    static char hi[] = "hi";
    struct Case {
        // Index 0 unlinks the head, 1 an inner client and 2 the tail, so each position in the list
        // of three is tried.
        int removed;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"b:hi", "c:hi"}},
        {1, {"a:hi", "c:hi"}},
        {2, {"a:hi", "b:hi"}},
    };
    for (const Case &k : cases) {
        Fixture f;
        f.name = gensym((std::string(f.name->name) + std::to_string(k.removed)).c_str());
        object *server = object_alloc(f.server_class);
        connection_server(server, f.name);
        client *clients[3] = {f.make_client("a"), f.make_client("b"), f.make_client("c")};
        for (client *c : clients)
            f.join(c);
        connection_delete(&clients[k.removed]->ob, f.name);
        heard().clear();
        connection_send(server, f.name, gensym("ping"), hi);
        EXPECT_EQ(heard(), k.expected) << k.removed;
    }
}
