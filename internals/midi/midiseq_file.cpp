// The file forms of a sequence: Standard MIDI Files of format 0 (and the
// bare "n8n9" track) read and written, and the text form of one message per
// line, an absolute time in ms followed by its bytes. Readers take the whole
// file from memory and never read past it; a division or tempo of 0 cannot
// reach a division, and variable-length numbers stop after four bytes.

#include "internals/midi/midiseq.h"

#include "kiv/atom.h"
#include "kiv/binbuf.h"
#include "kiv/console.h"
#include "kiv/object.h"
#include "kiv/sysmem.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    const unsigned char *p;
    long size;
    long at = 0;
    bool next(int *b)
    {
        if (at >= size)
            return false;
        *b = p[at++];
        return true;
    }
    // A variable-length number of at most four bytes; false at the end of
    // the data or after a fourth byte that still continues.
    bool varlen(long *out)
    {
        long v = 0;
        for (int i = 0; i < 4; i++) {
            int b;
            if (!next(&b))
                return false;
            v = (v << 7) | (b & 127);
            if (!(b & 128)) {
                *out = v;
                return true;
            }
        }
        return false;
    }
};

// System exclusive bytes, four per event, the first event with the delay.
// Once the sequence is full no event is made, and the bytes that would have
// filled it go nowhere (never into an earlier event).
struct SysexWriter {
    t_midiseq *x;
    long fill = 4;
    bool open = false;
    void put(unsigned char b, long delay)
    {
        if (fill >= 4) {
            if (!midiseq_append(x, delay, b, 0, 0, 0)) {
                open = false;
                return;
            }
            fill = 1;
        } else if (t_seqevent *e = midiseq_lastevent(x)) {
            e->b[fill++] = b;
        }
        open = b != 0xF7;
    }
};

bool is_twobyte(int status) { return status >= 0xC0 && status <= 0xDF; }

}  // namespace

void midiseq_readmidi(t_midiseq *x, const unsigned char *bytes, long size, const char *name,
                      bool bare)
{
    Reader r{bytes, size};
    long division = 96;
    if (!bare) {
        if (size < 4 || memcmp(bytes, "MThd", 4) != 0) {
            error("%s: bad midi file", name);
            return;
        }
        if (size < 22) {
            error("%s: bad midi file", name);
            return;
        }
        long length = (long)bytes[4] << 24 | (long)bytes[5] << 16 | bytes[6] << 8 | bytes[7];
        int format = bytes[8] << 8 | bytes[9];
        auto div = (int16_t)(bytes[12] << 8 | bytes[13]);
        if (length != 6) {
            error("%s: bad midi file", name);
            return;
        }
        if (format != 0) {
            error("%s: sorry, I take single-track files only", name);
            return;
        }
        division = div;
        if (div < 0)
            division = (long)(-(int8_t)(div >> 8)) * (div & 0xFF);
        if (division <= 0) {
            error("%s: bad midi file", name);
            return;
        }
        r.at = 22;
    }
    midiseq_empty(x);
    post("reading: %s", name);
    long tps = division * 120 / 60;
    long frac = 0;
    int running = 0;
    SysexWriter sx{x};
    // A full sequence ends the reading; what was read stays.
    while (!x->full) {
        long delta;
        if (!r.varlen(&delta))
            break;
        long units = delta > 1023 ? (delta * 1000 / tps) * 1024 : delta * 1024000 / tps;
        units += frac;
        long ms = units >> 10;
        frac = units & 1023;
        int b;
        if (!r.next(&b))
            break;
        if (sx.open && b != 0xF7)
            sx.put(0xF7, 0);
        ms = midiseq_splitdelay(x, (double)ms);
        if (b < 0xF0) {
            int status = running, first = b;
            if (b & 0x80) {
                status = running = b;
                if (!r.next(&first))
                    break;
            }
            int second = 0;
            if (!is_twobyte(status) && !r.next(&second))
                break;
            midiseq_append(x, ms, (unsigned char)status, (unsigned char)(first & 127),
                           (unsigned char)(second & 127), 0);
        } else if (b == 0xF0 || b == 0xF7) {
            long count;
            if (!r.varlen(&count))
                break;
            long delay = ms;
            if (b == 0xF0) {
                sx.fill = 4;
                sx.put(0xF0, delay);
                delay = 0;
            }
            bool ended = false;
            for (long i = 0; i < count; i++) {
                int c;
                if (!r.next(&c)) {
                    sx.put(0xF7, delay);
                    ended = true;
                    break;
                }
                if ((c & 0x80) && !(c == 0xF7 && i == count - 1)) {
                    sx.put(0xF7, delay);
                    ended = true;
                    break;
                }
                sx.put((unsigned char)c, delay);
                delay = 0;
            }
            if (ended)
                break;
        } else {
            int type;
            long length;
            if (!r.next(&type) || !r.varlen(&length))
                break;
            if (type == 0x51 && length == 3 && r.at + 3 <= size) {
                long q = (long)bytes[r.at] << 16 | bytes[r.at + 1] << 8 | bytes[r.at + 2];
                if (q > 0) {
                    long t = (60000000 / q) * division / 60;
                    if (t > 0)
                        tps = t;
                }
            }
            r.at = length > size - r.at ? size : r.at + length;
            midiseq_append(x, ms, SEQ_NOEVENT, 0, 0, 0);
        }
    }
    midiseq_postfull(x, name);
}

void midiseq_readtext(t_midiseq *x, const char *text, long size, const char *name)
{
    t_binbuf *b = (t_binbuf *)binbuf_new();
    t_handle h = sysmem_newhandle((t_ptr_size)size + 1);
    if (!b || !h) {
        if (b)
            object_free(b);
        if (h)
            sysmem_freehandle(h);
        error("%s: read failed", name);
        return;
    }
    memcpy(*h, text, (size_t)size);
    (*h)[size] = 0;
    long err = binbuf_text(b, h, size);
    sysmem_freehandle(h);
    if (err) {
        object_free(b);
        error("%s: read failed", name);
        return;
    }
    midiseq_empty(x);
    post("reading %s", name);
    double previous = 0;
    SysexWriter sx{x};
    // One message: false when the reading ends with it.
    auto message = [&](const std::vector<atom> &line, bool unterminated) {
        if (line.size() < 2 || atom_gettype(&line[0]) != ATOM_LONG ||
            atom_gettype(&line[1]) != ATOM_LONG)
            return false;
        bool bad = unterminated;
        double time = (double)atom_getlong(&line[0]);
        long status = (long)atom_getlong(&line[1]);
        std::vector<long> rest;
        for (size_t i = 2; i < line.size(); i++) {
            if (atom_gettype(&line[i]) != ATOM_LONG) {
                bad = true;
                break;
            }
            rest.push_back((long)atom_getlong(&line[i]));
        }
        // Times that go back give a delay of 0, never a wrapped one.
        long delay = midiseq_splitdelay(x, time - previous);
        previous = time;
        if (!bad && status != 0xF0 && !sx.open) {
            size_t want = is_twobyte((int)status) ? 1 : 2;
            if (status == SEQ_NOEVENT || rest.size() != want)
                bad = true;
            else
                midiseq_append(x, delay, (unsigned char)status, (unsigned char)rest[0],
                               want > 1 ? (unsigned char)rest[1] : 0, 0);
        } else if (!bad) {
            if (sx.open && (status & 0x80) && status != 0xF7)
                bad = true;
            else if (rest.size() > 3)
                bad = true;
            else {
                sx.fill = 4;
                sx.put((unsigned char)status, delay);
                if (status != 0xF7)
                    for (long v : rest) {
                        if (v & 0x80) {
                            sx.put(0xF7, 0);
                            break;
                        }
                        sx.put((unsigned char)v, 0);
                    }
            }
        }
        if (bad) {
            error("bad MIDI file (truncated)");
            return false;
        }
        return true;
    };
    // The messages, split at semicolons, taken one at a time; a full
    // sequence ends the reading with what was read.
    std::vector<atom> line;
    long ti = 0, vi = 0;
    atom a;
    bool going = true;
    while (going && binbuf_getatom(b, &ti, &vi, &a) == 0) {
        if (atom_gettype(&a) != ATOM_SEMI) {
            if (line.size() < 64)
                line.push_back(a);
            continue;
        }
        going = message(line, false) && !x->full;
        line.clear();
    }
    if (going && !line.empty())
        message(line, true);
    object_free(b);
    midiseq_postfull(x, name);
}

namespace {

void put_varlen(std::string &out, unsigned long v)
{
    v &= 0x0FFFFFFF;
    unsigned char groups[4];
    int n = 0;
    do {
        groups[n++] = (unsigned char)(v & 127);
        v >>= 7;
    } while (v && n < 4);
    while (n-- > 0)
        out.push_back((char)(groups[n] | (n ? 0x80 : 0)));
}

}  // namespace

std::string midiseq_midibytes(t_midiseq *x)
{
    static const unsigned char header[22] = {'M', 'T', 'h',  'd', 0,   0,   0,   6, 0, 0, 0,
                                             1,   0,   0x60, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
    std::string out((const char *)header, 22);
    long acc = 0;  // 1/1024 tick
    bool open = false;
    midiseq_foreach(x, [&](const t_seqevent &e) {
        long d = e.delay;
        acc += d < 60001 ? d * 24576 / 125 : (d * 1024 / 125) * 24;
        if (e.b[0] == SEQ_NOEVENT && !open)
            return true;
        long ticks = acc >> 10;
        acc &= 1023;
        put_varlen(out, (unsigned long)ticks);
        if (e.b[0] == 0xF0 || open) {
            int from = open ? 0 : 1;
            std::string chunk;
            bool ended = false;
            for (int i = from; i < 4 && !ended; i++) {
                chunk.push_back((char)e.b[i]);
                ended = e.b[i] == 0xF7;
            }
            out.push_back((char)(open ? 0xF7 : 0xF0));
            put_varlen(out, chunk.size());
            out += chunk;
            open = !ended;
        } else {
            out.push_back((char)e.b[0]);
            out.push_back((char)e.b[1]);
            if (!is_twobyte(e.b[0]))
                out.push_back((char)e.b[2]);
        }
        return true;
    });
    put_varlen(out, (unsigned long)(acc >> 10));
    out += std::string("\xFF\x2F\x00", 3);
    unsigned long length = out.size() - 22;
    for (int i = 0; i < 4; i++)
        out[18 + i] = (char)((length >> (24 - 8 * i)) & 0xFF);
    return out;
}

std::string midiseq_textform(t_midiseq *x)
{
    std::string out;
    long time = 0;
    bool open = false;
    char line[96];
    midiseq_foreach(x, [&](const t_seqevent &e) {
        time += e.delay;
        if (e.b[0] == SEQ_NOEVENT && !open)
            return true;
        if (e.b[0] == 0xF0 || open) {
            int n = snprintf(line, sizeof line, "%ld", time);
            bool ended = false;
            for (int i = 0; i < 4 && !ended; i++) {
                n += snprintf(line + n, sizeof line - n, " %d", e.b[i]);
                ended = e.b[i] == 0xF7;
            }
            open = !ended;
            snprintf(line + n, sizeof line - n, ";\n");
        } else if (is_twobyte(e.b[0]))
            snprintf(line, sizeof line, "%ld %d %d;\n", time, e.b[0], e.b[1]);
        else
            snprintf(line, sizeof line, "%ld %d %d %d;\n", time, e.b[0], e.b[1], e.b[2]);
        out += line;
        return true;
    });
    return out;
}
