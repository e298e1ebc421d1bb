/* The loopback MIDI driver: ports are made on request ("createinport" and
   "createoutport" to the MIDI system with the driver name "loopback"), and
   whatever is sent to an output port comes back as input on the input port
   of the same name, stamped "now". It has no device and no thread: input
   arrives on whatever thread sends. Used by the tests and the benchmark. */

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmidi.h"

/* Turns each message sent to an output port into input on the port that shares its name. The MIDI
   system calls loopback_send through the driver header, and the ports it looks up are made by
   loopback_create on behalf of the two create messages. The driver keeps no port list of its own:
   lookups and counts go to the MIDI system. */
typedef struct {
    t_mididriver d;
    t_sysmidi *system;
    long opened; /* times "openports" arrived */
} t_loopback;

static kivclass *s_class;

static void loopback_send(t_mididriver *d, t_sysmidiport *port, long count, long b1, long b2,
                          long b3)
{
    unsigned char bytes[3];
    t_sysmidiport *in;
    (void)d;
    /* Only short messages of one to three bytes pass; other counts are dropped whole. */
    if (count < 1 || count > 3)
        return;
    in = sysmidi_nametoport(port->name, 1);
    /* An output port without an input port of the same name swallows what it is sent. */
    if (!in)
        return;
    bytes[0] = (unsigned char)b1;
    bytes[1] = (unsigned char)b2;
    bytes[2] = (unsigned char)b3;
    /* Only count bytes are passed on: a program change with count 2 enqueues b1 and b2, and b3 is
       ignored. */
    sysmidi_enqbigpacket(in, bytes, count, 1, 0.0);
}

static void *loopback_new(void)
{
    t_loopback *x = (t_loopback *)object_alloc(s_class);
    if (!x)
        return NULL;
    x->d.name = gensym("loopback");
    /* The MIDI system reaches sending through this pointer, not through a message. */
    x->d.send = loopback_send;
    return x;
}

/* Without a device nothing can fail, so the driver is ready at once; try_driver frees a driver
   that is not. */
static void loopback_info(t_loopback *x) { x->d.ready = 1; }
static void loopback_setup(t_loopback *x, t_sysmidi *system) { x->system = system; }
static void loopback_openports(t_loopback *x) { x->opened++; }
static void loopback_nothing(t_loopback *x) { (void)x; }

/* Shared by both create messages, with in as 1 for input and 0 for output. A missing or non-symbol
   first argument creates nothing. */
static void loopback_create(t_loopback *x, symbol *s, long argc, atom *argv, long in)
{
    (void)s;
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    /* The port's number is the count of ports this driver has in that direction, so the first gets
       0 and the next 1. */
    sysmidi_createport(sysmidi_uniqueid(), sysmidi_numdriverports((object *)x, in),
                       atom_getsym(argv), (object *)x, in,
                       SYSMIDI_PORTENABLED | SYSMIDI_PORTCREATED | SYSMIDI_PORTKEEP);
}

static void loopback_createin(t_loopback *x, symbol *s, long argc, atom *argv)
{
    loopback_create(x, s, argc, argv, 1);
}

static void loopback_createout(t_loopback *x, symbol *s, long argc, atom *argv)
{
    loopback_create(x, s, argc, argv, 0);
}

/* There is nothing to release per port, so it only answers 1, and only if the caller gave a place
   for it. */
static void loopback_delete(t_loopback *x, t_sysmidiport *port, long in, short *result)
{
    (void)x;
    (void)port;
    (void)in;
    if (result)
        *result = 1;
}

static void loopback_saveprefs(t_loopback *x, symbol *md, void *buffer)
{
    (void)x;
    (void)md;
    (void)buffer;
}

#define M(f) ((method)(void (*)(void))(f))

KIV_EXPORT void ext_main(void *bundle)
{
    kivclass *c;
    (void)bundle;
    /* The name must match the bundle's file name, by which try_driver creates the object. No free
       method is given, as the object owns no memory of its own. */
    c = class_new("loopback", M(loopback_new), NULL, sizeof(t_loopback), NULL, 0);
    class_addmethod(c, M(loopback_info), "mididriverinfo", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_setup), "setup", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_openports), "openports", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_nothing), "portenable", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_saveprefs), "saveprefs", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_nothing), "stop", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_nothing), "suspend", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_nothing), "resume", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_nothing), "setupdialog", ATOM_CANT, 0);
    /* ATOM_GIMME delivers the message's arguments as a list, which loopback_create checks itself. */
    class_addmethod(c, M(loopback_createin), "createinport", ATOM_GIMME, 0);
    class_addmethod(c, M(loopback_createout), "createoutport", ATOM_GIMME, 0);
    class_addmethod(c, M(loopback_delete), "deleteinport", ATOM_CANT, 0);
    class_addmethod(c, M(loopback_delete), "deleteoutport", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    s_class = c;
}
