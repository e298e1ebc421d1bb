/* Registration, attachment and notification: objects registered by name in a
   name space, found by name, observed by attached clients that receive their
   notifications, and subscriptions that attach a client when an object is
   registered under a name. The tables, clients tables and attachment lists
   change inside the global critical region; notifications run on the
   caller's thread. */
#ifndef KIV_REGISTRY_H
#define KIV_REGISTRY_H

#include "kiv/hashtab.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* Registering and finding by name. A null name space means "nobox" when
   registering; a null name asks for a fresh unique name. */
KIV_EXPORT void *object_register(symbol *name_space, symbol *name, void *x);
KIV_EXPORT long object_unregister(void *x);
KIV_EXPORT void *object_findregistered(symbol *name_space, symbol *name);
KIV_EXPORT long object_findregisteredbyptr(symbol **name_space, symbol **name, void *x);
KIV_EXPORT long object_register_getnames(symbol *name_space, long *count, symbol ***names);
KIV_EXPORT t_hashtab *reg_object_namespace_lookup(symbol *name_space);

/* Clients. */
KIV_EXPORT void *object_attach(symbol *name_space, symbol *name, void *client);
KIV_EXPORT long object_detach(symbol *name_space, symbol *name, void *client);
KIV_EXPORT long object_attach_byptr(void *client, void *x);
KIV_EXPORT long object_attach_byptr_register(void *client, void *x, symbol *name_space);
KIV_EXPORT long object_detach_byptr(void *client, void *x);

/* Subscriptions: the client is attached when an object of the class (any
   class for a null or empty class name) is registered under the name. */
KIV_EXPORT void *object_subscribe(symbol *name_space, symbol *name, symbol *class_name,
                                  void *client);
KIV_EXPORT long object_unsubscribe(symbol *name_space, symbol *name, symbol *class_name,
                                   void *client);

/* Sends the message and data to the object's clients, calling each one's
   "notify" method with (client, sender's name, message, sender, data). */
KIV_EXPORT long object_notify(void *x, symbol *message, void *data);

/* Unique names ("u" and nine digits) and single-symbol names
   ("obj:" name space ":" name). */
KIV_EXPORT symbol *symbol_unique(void);
KIV_EXPORT symbol *object_singlesym_make(symbol *name_space, symbol *name);

KIV_END_C

#endif
