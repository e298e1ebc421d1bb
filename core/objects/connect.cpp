// Named connections: the connection object of a name (bound to the symbol
// name + ".connect") holds its server and the first of its clients; the rest
// of the clients are threaded through the clients by their link function.
// Externals call these; the kernel does not. Main thread only.

#include "kiv/connect.h"
#include "core/internal/callcast.h"
#include "core/values/atom.h"

#include "core/objects/legacy.h"
#include "kiv/legacy.h"
#include "kiv/mess.h"
#include "kiv/object.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"

#include <cstdio>

namespace {

struct connection {
    object ob;
    symbol *name;  // the ".connect" symbol it is bound to
    object *server;
    object *first_client;
    method link;
};

constexpr size_t kNameMax = 247;

messlist *g_connection_list = nullptr;

void connection_free(connection *x)
{
    if (x->name && x->name->thing == &x->ob)
        x->name->thing = nullptr;
}

void *c_connection(void *)
{
    c_new(gensym("connection"),
          reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(connection_free)),
          sizeof(connection), 0, 0);
    return nullptr;
}

symbol *connection_name(symbol *name)
{
    char text[kNameMax + 16];
    snprintf(text, sizeof text, "%.*s.connect", (int)kNameMax, name->name);
    return gensym(text);
}

connection *connection_bound(symbol *bound)
{
    object *x = bound->thing;
    if (!g_connection_list || !atom_objectvalid(x) ||
        object_class(x) != (kivclass *)g_connection_list[0].selector)
        return nullptr;
    return (connection *)x;
}

// Makes a connection and binds it, replacing whatever was bound there.
connection *connection_new(symbol *bound, object *server, method link)
{
    connection *x = (connection *)obj_new(&g_connection_list, (method)c_connection);
    if (!x)
        return nullptr;
    x->name = bound;
    x->server = server;
    x->first_client = nullptr;
    x->link = link;
    bound->thing = &x->ob;
    return x;
}

object *next_client(connection *x, object *client, object ***field)
{
    object **unused = nullptr;
    if (field)
        *field = nullptr;
    if (!x->link)
        return nullptr;
    return as_fn<connection_linkfn>(x->link)(client, field ? field : &unused);
}

void connection_message(connection *x, symbol *message, void *argument)
{
    if (!x->link || !x->first_client)
        return;
    for (object *client = x->first_client; client;) {
        // The next client is read first: a client may leave while called.
        object *next = next_client(x, client, nullptr);
        method fn = getfn(client, message);
        if (fn)
            as_fn<void *(*)(object *, object *, void *)>(fn)(client, x->server, argument);
        client = next;
    }
}

void connection_appendclient(connection *x, object *client)
{
    if (!x->first_client) {
        x->first_client = client;
        return;
    }
    object *last = x->first_client;
    for (;;) {
        object **field = nullptr;
        object *next = next_client(x, last, &field);
        if (!next) {
            if (field)
                *field = client;
            return;
        }
        last = next;
    }
}

void connection_deleteclient(connection *x, object *client)
{
    if (!x->link)
        return;
    // The link function is only ever applied to objects found in the list:
    // an object that is no client need not have a "next" field at all.
    object **previous = &x->first_client;
    for (object *c = x->first_client; c;) {
        object **field = nullptr;
        object *next = next_client(x, c, &field);
        if (c == client) {
            *previous = next;
            return;
        }
        if (!field)
            return;
        previous = field;
        c = next;
    }
}

void connection_deleteserver(connection *x)
{
    if (!x->first_client) {
        object_free(x);
        return;
    }
    connection_message(x, gensym("freeserver"), nullptr);
    x->server = nullptr;
}

}  // namespace

KIV_EXPORT void connection_server(object *server, symbol *name)
{
    if (!name)
        return;
    symbol *bound = connection_name(name);
    if (connection *x = connection_bound(bound)) {
        if (x->server)
            connection_message(x, gensym("freeserver"), nullptr);
        x->server = server;
        connection_message(x, gensym("newserver"), nullptr);
        return;
    }
    connection_new(bound, server, nullptr);
}

KIV_EXPORT object *connection_client(object *client, symbol *name, symbol *server_class,
                                     method link)
{
    if (!client || !name)
        return nullptr;
    symbol *bound = connection_name(name);
    connection *x = connection_bound(bound);
    if (x) {
        if (x->server && object_classname(x->server) != server_class)
            return (object *)-1;
        x->link = link;
    } else if (!(x = connection_new(bound, nullptr, link))) {
        return nullptr;
    }
    connection_appendclient(x, client);
    return x->server;
}

KIV_EXPORT void connection_send(object *server, symbol *name, symbol *message, void *argument)
{
    if (!name || !message)
        return;
    connection *x = connection_bound(connection_name(name));
    if (x && server && x->server == server)
        connection_message(x, message, argument);
}

KIV_EXPORT void connection_delete(object *object_, symbol *name)
{
    if (!object_ || !name)
        return;
    connection *x = connection_bound(connection_name(name));
    if (!x)
        return;
    if (object_ == x->server)
        connection_deleteserver(x);
    else
        connection_deleteclient(x, object_);
}
