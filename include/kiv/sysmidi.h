/* The MIDI system: the hidden "sysmidi" object that owns the MIDI drivers,
   the input and output ports they publish and the input ring buffer through
   which drivers hand received bytes to the scheduler. Drivers are externals
   loaded from the program's own "mididrivers" folder; they see the records
   below, so their field order is fixed. Port and driver lists change on the
   main thread only; the ring is guarded by the global scheduler's mutex. */
#ifndef KIV_SYSMIDI_H
#define KIV_SYSMIDI_H

#include "kiv/object.h"
#include "kiv/types.h"

KIV_BEGIN_C

struct _linklist;

/* A port, in or out. Drivers keep their own state in the driver fields. */
typedef struct _sysmidiport {
  symbol *name;      /* unique within its direction */
  object *driver;    /* the driver that published the port */
  int64_t drivernum; /* the driver's own number, shown in the listing */
  int64_t id;        /* from sysmidi_uniqueid, never 0 */
  int16_t abbrev;    /* 1 = "a" ... 26 = "z"; 0 none */
  int16_t offset;    /* added to the channel nibble; a multiple of 16 */
  uint8_t enabled;
  uint8_t created;      /* created on request; its settings line re-creates it */
  uint8_t keepsettings; /* written to the driver's settings file */
  uint8_t deletemark;   /* sysmidi_deletemarked removes the port */
  int64_t data1;        /* free for the driver */
  int64_t words[2];     /* free for the driver */
  int64_t state[5];     /* input state: kind, channel, sysex flag, size, bytes */
} t_sysmidiport;

/* What the system needs of a driver object: these fields follow its header. */
typedef struct _mididriver t_mididriver;
typedef void (*mididriver_sendfn)(t_mididriver *driver, t_sysmidiport *port, long count, long b1,
                                  long b2, long b3);
struct _mididriver {
  object ob;
  symbol *name;           /* names the settings file "midi@NAME.txt" */
  char ready;             /* set by "mididriverinfo" when usable */
  mididriver_sendfn send; /* output, count 1 to 3 */
};

/* The system object. */
typedef struct _sysmidi {
  object ob;
  int16_t inchans;  /* 16 x input ports */
  int16_t outchans; /* 16 x output ports */
  int64_t ringsize; /* 150000 */
  int64_t readpos;
  int64_t writepos;
  int64_t wraplimit; /* 150000 */
  char *ring;        /* ring size + 300-byte tail */
  struct _linklist *drivers;
  struct _linklist *inports;
  struct _linklist *outports;
  char opened; /* "openports" was sent */
  int64_t reserved;
  short copyfolder;
} t_sysmidi;

enum {
  SYSMIDI_RINGSIZE = 150000,
  SYSMIDI_RINGTAIL = 300,
  SYSMIDI_PACKETHEADER = 25,  /* port, flag, size, time stamp */
  SYSMIDI_MAXPACKET = 275,    /* data bytes of a stamped packet */
  SYSMIDI_MAXNOWPACKET = 283, /* data bytes of a "now" packet */
  SYSMIDI_PORTENABLED = 1,
  SYSMIDI_PORTCREATED = 2,
  SYSMIDI_PORTKEEP = 4
};

/* The next port id; ids count from 1. */
KIV_EXPORT int64_t sysmidi_uniqueid(void);
/* A new port record appended to the input (in 1) or output list. */
KIV_EXPORT t_sysmidiport *sysmidi_createport(int64_t id, int64_t drivernum, symbol *name,
                                             object *driver, long in, long flags);
/* Appends one input packet; 0, or -1 when it is too long or the ring is full
   (the packet is dropped). */
KIV_EXPORT long sysmidi_enqbigpacket(t_sysmidiport *port, const unsigned char *bytes, long size,
                                     long now, double time);
KIV_EXPORT long sysmidi_enqpacket(t_sysmidiport *port, const unsigned char *bytes, long size,
                                  long now, double time);
/* Takes the oldest packet, its bytes copied into data (room for
   SYSMIDI_MAXNOWPACKET); 0, or -1 when nothing is pending. */
KIV_EXPORT long sysmidi_rcvpacket(t_sysmidiport **port, unsigned char *data, double *time,
                                  long *size);
KIV_EXPORT long sysmidi_inputpending(void);
/* Dispatches up to limit pending packets to the MIDI input objects, each at
   its own time on the global scheduler; the number dispatched. */
KIV_EXPORT long sysmidi_poll(long limit);
KIV_EXPORT void sysmidi_deletemarked(long in);
KIV_EXPORT void sysmidi_deleteport(symbol *name, long in);
KIV_EXPORT void sysmidi_iterate(method fn, void *arg, long in);
KIV_EXPORT long sysmidi_numinports(void);
KIV_EXPORT long sysmidi_numoutports(void);
KIV_EXPORT symbol *sysmidi_indextoname(long index, long in);
KIV_EXPORT t_sysmidiport *sysmidi_nametoport(symbol *name, long in);
KIV_EXPORT t_sysmidiport *sysmidi_idtoport(int64_t id, long in);
KIV_EXPORT t_sysmidiport *sysmidi_data1toport(int64_t value, long in);

/* The rest of the family, used by the MIDI objects. */
KIV_EXPORT t_sysmidi *sysmidi_getinstance(void);
/* Opens the MIDI Setup window, or brings it up. */
KIV_EXPORT void sysmidi_setup(void);
KIV_EXPORT long sysmidi_usingdriver(void);
KIV_EXPORT long sysmidi_hasdriver(void);
KIV_EXPORT long sysmidi_nodriver(void);
KIV_EXPORT void sysmidi_openports(void);
KIV_EXPORT void sysmidi_sendbytes(t_sysmidiport *port, long count, long b1, long b2, long b3);
/* The port named by a symbol (name, else a letter); id 0 without a system,
   else the first port's id (-1 for none) when not found. */
KIV_EXPORT int64_t sysmidi_parseport(symbol *s, long in, long *abbrev, long *found);
KIV_EXPORT t_sysmidiport *sysmidi_indextoport(long index, long in);
KIV_EXPORT long sysmidi_porttoindex(t_sysmidiport *port, long in);
KIV_EXPORT t_sysmidiport *sysmidi_abbrevtoport(long abbrev, long in);
KIV_EXPORT t_sysmidiport *sysmidi_offsettoport(long offset, long in);
KIV_EXPORT long sysmidi_idtooffset(int64_t id, long in);
KIV_EXPORT long sysmidi_inchans(void);
KIV_EXPORT long sysmidi_outchans(void);
KIV_EXPORT int64_t sysmidi_nametoid(symbol *name, long in);
KIV_EXPORT symbol *sysmidi_idtoname(int64_t id, long in);
KIV_EXPORT long sysmidi_idtoindex(int64_t id, long in);
KIV_EXPORT object *sysmidi_idtodriver(t_sysmidi *x, int64_t id, long in);
KIV_EXPORT int64_t sysmidi_indextoid(long index, long in);
KIV_EXPORT int64_t sysmidi_abbrevtoid(long abbrev, long in);
KIV_EXPORT int64_t sysmidi_offsettoid(long offset, long in);
KIV_EXPORT int64_t sysmidi_rawport(long number, long in);
KIV_EXPORT int64_t sysmidi_chantoid(long channel, long in);
KIV_EXPORT long sysmidi_numdriverports(object *driver, long in);
KIV_EXPORT t_sysmidiport *sysmidi_indextodriverport(object *driver, long index, long in);
KIV_EXPORT void sysmidi_finishsetup(void);
/* Port menu items: an array of symbols owned by the caller (sysmem_freeptr). */
KIV_EXPORT void sysmidi_listportitems(long flags, t_sysmidiport *current, long in, long *count,
                                      symbol ***items);
KIV_EXPORT void sysmidi_listinfo(void);
KIV_EXPORT void sysmidi_initstate(int64_t *state);
KIV_EXPORT void sysmidi_critical_enter(void);
KIV_EXPORT void sysmidi_critical_exit(void);
KIV_EXPORT void sysmidi_suspend(void);
KIV_EXPORT void sysmidi_resume(void);

/* Start-up and shutdown: init finds the drivers, stop writes every driver's
   settings file, then sends "stop" to the drivers. */
KIV_EXPORT void sysmidi_init(void);
KIV_EXPORT void sysmidi_stop(void);
KIV_EXPORT void sysmidi_saveprefs(void);
/* Obeys the lines of a settings file's text: "#SM" port settings, "#MD"
   lines for that driver, "kiv midi driverselect"; other lines are ignored. */
KIV_EXPORT long sysmidi_readsettings(object *driver, const char *text, long length);

/* The input fan-outs the MIDI objects register: one for parsed channel
   messages (port state, port, data bytes after the status, data bytes
   available), one for raw bytes (kind 1 real time, 2 all, 3 sysex). */
typedef void (*sysmidi_stdinfn)(int64_t *state, t_sysmidiport *port, const unsigned char *data,
                                long count);
typedef void (*sysmidi_midiinfn)(long kind, t_sysmidiport *port, const unsigned char *bytes,
                                 long size);
KIV_EXPORT void sysmidi_setinputhandlers(sysmidi_stdinfn stdin_fn, sysmidi_midiinfn midiin_fn);
/* Called with "inportdeleted" or "outportdeleted" and the port before a
   deleted port's record is freed, so objects holding it can let it go. */
typedef void (*sysmidi_portdeletedfn)(symbol *selector, t_sysmidiport *port);
KIV_EXPORT void sysmidi_setportdeletedhandler(sysmidi_portdeletedfn fn);

KIV_END_C

#ifdef __cplusplus
static_assert(sizeof(t_sysmidiport) == 104, "port record layout");
static_assert(offsetof(t_mididriver, send) == 48, "driver record layout");
#endif

#endif
