// The ALSA sequencer MIDI driver ("alsa"). Every other client's readable
// port becomes an input port and every writable port an output port, named
// "client:port"; ports that appear or go while Kiv runs are added and
// removed on the main thread. Input is read on the driver's own thread and
// handed to the MIDI system stamped "now"; output is encoded and sent
// directly, on whatever thread sends. Without a sequencer device the driver
// is not ready and the MIDI system goes on without it.

#include "kiv/atom.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/defer.h"
#include "kiv/object.h"
#include "kiv/symbol.h"
#include "kiv/sysmidi.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Bridges Kiv's MIDI ports to the ALSA sequencer through one client that has an input and an
// output port. alsa_info opens the device, alsa_setup then publishes the ports and starts the
// reader, and alsa_openports subscribes to the sources. The packed address in a port's data1 ties
// both sides together: read_input finds the port of an event by it, alsa_send unpacks it into a
// destination, and hotplug matches it to remove ports. The reader thread shares seq and running
// with the other methods, so alsa_close joins it before it releases anything.
struct t_alsa {
    t_mididriver d;
    snd_seq_t *seq;
    int client;
    // Kept apart from ev and the port list: these two are port numbers within our own client, not
    // packed addresses.
    int inport;   // our port that subscribed sources write to
    int outport;  // our port that events to destinations leave from
    snd_midi_event_t *encoder;
    snd_midi_event_t *decoder;
    std::mutex *sendlock;  // the encoder keeps state between calls
    std::thread *reader;
    std::atomic<bool> *running;
    bool opened;
};

// Set by ext_main and needed by alsa_new, so the class has to be registered before the first
// object is made.
kivclass *s_class;

// The cast drops the signature, so the compiler no longer checks that a handler's parameters match
// what the message passes.
template <typename F> method M(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

// Packs client and port into one number, the port in the low eight bits: client 20, port 1 gives
// 20 * 256 + 1 = 5121, and 5121 >> 8 and 5121 & 255 give 20 and 1 back.
int64_t address(int client, int port) { return ((int64_t)client << 8) | (port & 255); }

std::string port_name(snd_seq_client_info_t *c, snd_seq_port_info_t *p)
{
    return std::string(snd_seq_client_info_get_name(c)) + ":" + snd_seq_port_info_get_name(p);
}

// Publishes one ALSA port in the directions its capabilities allow.
void add_port(t_alsa *x, snd_seq_client_info_t *c, snd_seq_port_info_t *p)
{
    // A direction is published only if the port has both the plain capability and its subscription
    // one; a port with all four becomes an input and an output port.
    unsigned caps = snd_seq_port_info_get_capability(p);
    if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
        return;
    int client = snd_seq_port_info_get_client(p), port = snd_seq_port_info_get_port(p);
    symbol *name = gensym(port_name(c, p).c_str());
    int64_t a = address(client, port);
    struct Dir {
        long in;
        unsigned need;
    } dirs[] = {{1, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ},
                {0, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE}};
    for (const Dir &d : dirs) {
        // A known address is skipped, which lets scan_ports run again at any time without doubling
        // ports. A name already taken in this direction is skipped too, so of two ports with the
        // same name only the first is published.
        if ((caps & d.need) != d.need || sysmidi_data1toport(a, d.in) ||
            sysmidi_nametoport(name, d.in))
            continue;
        t_sysmidiport *sp = sysmidi_createport(sysmidi_uniqueid(), a, name, (object *)x, d.in,
                                               SYSMIDI_PORTENABLED | SYSMIDI_PORTKEEP);
        if (sp)
            sp->data1 = a;
        // Before alsa_openports has run, the port is only listed and gets its subscription there;
        // afterwards a new source must be subscribed here or it would stay silent.
        if (sp && d.in && x->opened)
            snd_seq_connect_from(x->seq, x->inport, client, port);
    }
}

void scan_ports(t_alsa *x)
{
    snd_seq_client_info_t *c;
    snd_seq_port_info_t *p;
    snd_seq_client_info_alloca(&c);
    snd_seq_port_info_alloca(&p);
    // The query calls return the entry after the one given, so -1 starts before the first client,
    // and likewise for ports below.
    snd_seq_client_info_set_client(c, -1);
    while (snd_seq_query_next_client(x->seq, c) >= 0) {
        int client = snd_seq_client_info_get_client(c);
        // Skipping our own client keeps Kiv's two ports from being offered back to it as devices.
        if (client == SND_SEQ_CLIENT_SYSTEM || client == x->client)
            continue;
        snd_seq_port_info_set_client(p, client);
        snd_seq_port_info_set_port(p, -1);
        while (snd_seq_query_next_port(x->seq, p) >= 0)
            add_port(x, c, p);
    }
}

// Main thread: a port or client appeared (kind 1) or went (kind 0).
void hotplug(t_alsa *x, symbol *, short argc, atom *argv)
{
    if (argc < 3)
        return;
    long appeared = (long)atom_getlong(argv);
    int client = (int)atom_getlong(argv + 1), port = (int)atom_getlong(argv + 2);
    // The arguments of an arrival are not used: a full rescan adds whatever is new, and add_port
    // passes over the rest.
    if (appeared) {
        scan_ports(x);
        return;
    }
    for (long in : {1L, 0L}) {
        bool any = false;
        // Ports are only marked here and deleted after the loop, so the indices do not shift while
        // it walks the list. A port of -1 matches every port of the client.
        for (long i = 0; t_sysmidiport *p = sysmidi_indextoport(i, in); i++) {
            if (p->driver != (object *)x)
                continue;
            if ((p->data1 >> 8) == client && (port < 0 || (p->data1 & 255) == port)) {
                p->deletemark = 1;
                any = true;
            }
        }
        if (any)
            sysmidi_deletemarked(in);
    }
}

void read_input(t_alsa *x)
{
    int count = snd_seq_poll_descriptors_count(x->seq, POLLIN);
    if (count <= 0)
        return;
    struct pollfd fds[8];
    if (count > 8)
        count = 8;
    snd_seq_poll_descriptors(x->seq, fds, count, POLLIN);
    unsigned char bytes[SYSMIDI_MAXNOWPACKET];
    while (x->running->load()) {
        // The 100 ms timeout bounds how long a silent input can delay noticing that running was
        // cleared, and so how long the join in alsa_close waits.
        if (poll(fds, count, 100) <= 0)
            continue;
        snd_seq_event_t *ev = nullptr;
        // The sequencer is opened non-blocking, so an empty queue ends this loop with a negative
        // result instead of holding the thread.
        while (snd_seq_event_input(x->seq, &ev) >= 0 && ev) {
            switch (ev->type) {
            case SND_SEQ_EVENT_PORT_START:
            case SND_SEQ_EVENT_PORT_EXIT:
            case SND_SEQ_EVENT_CLIENT_START:
            case SND_SEQ_EVENT_CLIENT_EXIT: {
                bool start =
                    ev->type == SND_SEQ_EVENT_PORT_START || ev->type == SND_SEQ_EVENT_CLIENT_START;
                bool whole =
                    ev->type == SND_SEQ_EVENT_CLIENT_START || ev->type == SND_SEQ_EVENT_CLIENT_EXIT;
                atom av[3];
                atom_setlong(av, start);
                atom_setlong(av + 1, ev->data.addr.client);
                // Client events concern no single port, so -1 stands for all of them.
                atom_setlong(av + 2, whole ? -1 : ev->data.addr.port);
                // The port list is changed on the main thread, so the reader only passes the news
                // on.
                defer(x, M(hotplug), nullptr, 3, av);
                break;
            }
            default: {
                // Events with no MIDI byte form give a result of zero or less and are dropped. The
                // reset makes each event decode without state from the one before.
                long n = snd_midi_event_decode(x->decoder, bytes, sizeof bytes, ev);
                snd_midi_event_reset_decode(x->decoder);
                if (n <= 0)
                    break;
                t_sysmidiport *p =
                    sysmidi_data1toport(address(ev->source.client, ev->source.port), 1);
                // Input from an address that is not published, or whose port is disabled, is
                // discarded.
                if (p && p->enabled) {
                    // Long system exclusive messages go in packets the ring takes.
                    for (long at = 0; at < n; at += SYSMIDI_MAXNOWPACKET) {
                        long piece = n - at < (long)SYSMIDI_MAXNOWPACKET
                                         ? n - at
                                         : (long)SYSMIDI_MAXNOWPACKET;
                        sysmidi_enqbigpacket(p, bytes + at, piece, 1, 0);
                    }
                }
            }
            }
            // Asks only about events already in the library's buffer; when it is empty, control
            // goes back to poll and the running check.
            if (snd_seq_event_input_pending(x->seq, 0) <= 0)
                break;
        }
    }
}

// Feeds the bytes one at a time to the encoder, which reports 1 only when an event is complete.
// For the note-on 0x90, 60, 100 the first two bytes give 0 and the third sends the event.
void alsa_send(t_mididriver *d, t_sysmidiport *port, long count, long b1, long b2, long b3)
{
    auto *x = (t_alsa *)d;
    if (!x->seq || count < 1 || count > 3 || !port->enabled)
        return;
    unsigned char bytes[3] = {(unsigned char)b1, (unsigned char)b2, (unsigned char)b3};
    // Held for the whole message, so that bytes from two sending threads cannot mix in the
    // encoder.
    std::lock_guard<std::mutex> guard(*x->sendlock);
    for (long i = 0; i < count; i++) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        if (snd_midi_event_encode_byte(x->encoder, bytes[i], &ev) != 1)
            continue;
        snd_seq_ev_set_source(&ev, x->outport);
        snd_seq_ev_set_dest(&ev, (int)(port->data1 >> 8), (int)(port->data1 & 255));
        // Direct delivery uses no queue, so the event leaves without being scheduled.
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(x->seq, &ev);
    }
}

void *alsa_new(void)
{
    auto *x = (t_alsa *)object_alloc(s_class);
    if (!x)
        return nullptr;
    x->d.name = gensym("alsa");
    x->d.send = alsa_send;
    // class_new gets only the size of the struct, so no member constructors run; the C++ objects
    // are therefore held by pointer and made here.
    x->sendlock = new std::mutex;
    x->running = new std::atomic<bool>(false);
    return x;
}

// Serves "stop", alsa_free and a failed alsa_info. Each pointer is tested and then cleared, so a
// second call does nothing.
void alsa_close(t_alsa *x)
{
    // The reader uses the decoder and the sequencer, so it must have ended before they are freed.
    if (x->reader) {
        x->running->store(false);
        x->reader->join();
        delete x->reader;
        x->reader = nullptr;
    }
    if (x->encoder)
        snd_midi_event_free(x->encoder);
    if (x->decoder)
        snd_midi_event_free(x->decoder);
    x->encoder = x->decoder = nullptr;
    if (x->seq)
        snd_seq_close(x->seq);
    x->seq = nullptr;
}

void alsa_free(t_alsa *x)
{
    // Has to come first, because closing still writes to running.
    alsa_close(x);
    delete x->sendlock;
    delete x->running;
}

// Ready only when a sequencer device can be opened.
void alsa_info(t_alsa *x)
{
    if (snd_seq_open(&x->seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        x->seq = nullptr;
        return;
    }
    snd_seq_set_client_name(x->seq, "Kiv");
    x->client = snd_seq_client_id(x->seq);
    // Capabilities are seen from the other clients: they write to our input port and read from our
    // output port.
    x->inport = snd_seq_create_simple_port(x->seq, "Kiv In",
                                           SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                           SND_SEQ_PORT_TYPE_APPLICATION);
    x->outport = snd_seq_create_simple_port(x->seq, "Kiv Out",
                                            SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                            SND_SEQ_PORT_TYPE_APPLICATION);
    // The encoder needs three bytes, the longest message alsa_send accepts; the decoder's size
    // matches the buffer in read_input.
    if (x->inport < 0 || x->outport < 0 || snd_midi_event_new(3, &x->encoder) < 0 ||
        snd_midi_event_new(SYSMIDI_MAXNOWPACKET, &x->decoder) < 0) {
        alsa_close(x);
        return;
    }
    // Turns running status off, so each decoded message carries its own status byte.
    snd_midi_event_no_status(x->decoder, 1);
    x->d.ready = 1;
}

void alsa_setup(t_alsa *x, t_sysmidi *)
{
    if (!x->seq)
        return;
    scan_ports(x);
    snd_seq_connect_from(x->seq, x->inport, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    // Must be set before the thread starts, or read_input could see false and return at once.
    x->running->store(true);
    x->reader = new std::thread(read_input, x);
}

// Input flows once the first MIDI object wants it.
void alsa_openports(t_alsa *x)
{
    if (!x->seq || x->opened)
        return;
    // Set once, so repeated calls do not subscribe again; from here on add_port connects new
    // sources itself.
    x->opened = true;
    for (long i = 0; t_sysmidiport *p = sysmidi_indextoport(i, 1); i++)
        if (p->driver == (object *)x)
            snd_seq_connect_from(x->seq, x->inport, (int)(p->data1 >> 8), (int)(p->data1 & 255));
}

void alsa_nothing(t_alsa *) {}
void alsa_saveprefs(t_alsa *, symbol *, void *) {}
// Nothing to do here, since alsa_send and read_input test the port's enabled flag themselves.
void alsa_portenable(t_alsa *, t_sysmidiport *, long) {}

}  // namespace

KIV_EXPORT void ext_main(void *)
{
    // try_driver creates the object under the bundle's file name, so the class name must equal it.
    kivclass *c = class_new("alsa", M(alsa_new), M(alsa_free), sizeof(t_alsa), nullptr, 0);
    class_addmethod(c, M(alsa_info), "mididriverinfo", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_setup), "setup", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_openports), "openports", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_portenable), "portenable", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_saveprefs), "saveprefs", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_close), "stop", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_nothing), "suspend", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_nothing), "resume", ATOM_CANT, 0);
    class_addmethod(c, M(alsa_nothing), "setupdialog", ATOM_CANT, 0);
    class_register(_sym_nobox, c);
    s_class = c;
}
