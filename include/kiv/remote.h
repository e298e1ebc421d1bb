/* Remote objects: two processes of the system create, find, call and free
   objects in each other over a connection (TCP on the loopback address or a
   local socket). One connection carries one request and its response. The
   client calls may be made on any thread; the server runs every request on
   the main thread. Every connection first presents the serving process's
   per-launch token, which a client of the same user reads from the private
   runtime folder. */
#ifndef KIV_REMOTE_H
#define KIV_REMOTE_H

#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

/* The proxy of an object at a peer (class "remoteobject"): the peer's address
   and the object's id there, 0 while none is known. Freeing the proxy frees
   the peer's object. */
typedef struct _remoteobject {
  object ob;
  symbol *address;
  long id;
} t_remoteobject;

/* Client calls. The plain forms send flags 0; flag bit 0 asks the peer not to
   run the request while its main thread waits for a response of its own. The
   content travels after the header line and is offered to the method the
   peer calls (kivserver_getcontent). */
KIV_EXPORT void *remote_object_new_typed(const char *address, symbol *name_space,
                                         symbol *class_name, long argc, atom *argv,
                                         long contentlength, const char *content);
KIV_EXPORT void *remote_object_new_typed_flags(const char *address, symbol *name_space,
                                               symbol *class_name, long argc, atom *argv,
                                               long flags, long contentlength, const char *content);
KIV_EXPORT void *remote_object_get(const char *address, symbol *s, long contentlength,
                                   const char *content);
KIV_EXPORT void *remote_object_get_flags(const char *address, symbol *s, long flags,
                                         long contentlength, const char *content);
KIV_EXPORT long remote_object_method_typed(void *ro, symbol *s, long argc, atom *argv, atom *result,
                                           long contentlength, const char *content);
KIV_EXPORT long remote_object_method_typed_flags(void *ro, symbol *s, long argc, atom *argv,
                                                 atom *result, long flags, long contentlength,
                                                 const char *content);
KIV_EXPORT long remote_object_attr_setvalueof(void *ro, symbol *s, long argc, atom *argv,
                                              long contentlength, const char *content);
KIV_EXPORT long remote_object_attr_setvalueof_flags(void *ro, symbol *s, long argc, atom *argv,
                                                    long flags, long contentlength,
                                                    const char *content);
/* The values are newly allocated for the caller (sysmem_freeptr). */
KIV_EXPORT long remote_object_attr_getvalueof(void *ro, symbol *s, long *argc, atom **argv,
                                              long contentlength, const char *content);
KIV_EXPORT long remote_object_attr_getvalueof_flags(void *ro, symbol *s, long *argc, atom **argv,
                                                    long flags, long contentlength,
                                                    const char *content);
/* Classes whose objects a peer may hand back by value ("deserializeblob"). */
KIV_EXPORT long remote_object_allowvalueclass(symbol *class_name);

/* The message layer shared by client and server: 0 or -1. The read's atoms
   and content are allocated for the caller; every out but the selector may
   be null. */
KIV_EXPORT long kivremote_sendmessage(void *connection, symbol *s, long argc, atom *argv,
                                      long flags, long contentlength, const char *content);
KIV_EXPORT long kivremote_readmessage(void *connection, symbol **s, long *argc, atom **argv,
                                      long *flags, long *contentlength, char **content);
/* The debugging trace; silent unless turned on ("debugipc"). */
KIV_EXPORT void kivremote_cpost(long indent, const char *fmt, ...) KIV_PRINTF(2, 3);
KIV_EXPORT void kivremote_setdebug(long on);
KIV_EXPORT void kivremote_init(void);

/* The server. kivserver_startkivserver and kivserver_stopkivserver are the
   bodies of the "kiv" receiver's "startkivserver" (one optional atom: a TCP
   port or a name) and "stopkivserver" messages. */
KIV_EXPORT long kivserver_startkivserver(long argc, atom *argv);
KIV_EXPORT long kivserver_stopkivserver(void);
KIV_EXPORT void *kivserver_new(void);
KIV_EXPORT long kivserver_start(void *x, symbol *s, long argc, atom *argv);
KIV_EXPORT long kivserver_stop(void *x);
/* The application shell records its command line here; "/sms " followed by a
   port or a name in it lets kivserver_getremoteurl start the server. */
KIV_EXPORT void kivserver_setcommandline(const char *text);
KIV_EXPORT symbol *kivserver_getremoteurl(void);
KIV_EXPORT long kivserver_getcontent(long *length, char **data);
KIV_EXPORT void kivserver_serviceconnections(long fromread);
KIV_EXPORT long kivserver_lock(void);
KIV_EXPORT long kivserver_unlock(void);
KIV_EXPORT long kivserver_wait(void);
KIV_EXPORT long kivserver_signal(void);
KIV_EXPORT long kivserver_connectionspending(void);

KIV_END_C

#endif
