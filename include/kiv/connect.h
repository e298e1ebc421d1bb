/* Named connections: objects that share no patch cords find each other by a
   name. One object is the server of a name, any number are its clients, and
   the server sends messages to all of them. The clients form a list threaded
   through the clients themselves, walked with a link function they supply:
   link(client, &next_field) returns the next client (or null) and stores
   the address of the client's own "next" field. Main thread only. */
#ifndef KIV_CONNECT_H
#define KIV_CONNECT_H

#include "kiv/types.h"

KIV_BEGIN_C

typedef object *(*connection_linkfn)(object *client, object ***next_field);

/* Makes server the server of the named connection (telling its clients
   "freeserver" for an old one and "newserver"), or starts the connection;
   nothing for a null name. */
KIV_EXPORT void connection_server(object *server, symbol *name);
/* The current server (null when there is none yet), or (object *)-1 when
   the name's server is of another class than server_class; then the client
   is not registered. */
KIV_EXPORT object *connection_client(object *client, symbol *name, symbol *server_class,
                                     method link);
/* Calls each client's method for the message as fn(client, server,
   argument), only when server is the name's server. */
KIV_EXPORT void connection_send(object *server, symbol *name, symbol *message, void *argument);
KIV_EXPORT void connection_delete(object *x, symbol *name);

KIV_END_C

#endif
