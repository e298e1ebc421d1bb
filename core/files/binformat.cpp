// The old binary patcher format: the byte-level reader and writer of
// include/kiv/binformat.h, whole-document loading, and binbuf reading and
// writing in this format. The reader and the writer each keep one
// process-wide state (one document at a time, main thread). Every value read
// is checked against what has been defined, so bad files stop with a report.

#include "core/files/binformat.h"

#include "core/values/binbuf.h"
#include "core/files/toolfile.h"
#include "core/internal/layerhooks.h"
#include "kiv/atombuf.h"
#include "kiv/charset.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/eval.h"
#include "kiv/symbol.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Longest symbol name kept by the reader, in bytes without the closing zero.
constexpr long kNameMax = 4095;

// Owns its stream from a successful bf_openfromtoolfile until bf_closeread. The position of a
// symbol in the table is its number in the document.
struct Reader {
    t_toolfile *stream = nullptr;
    bool binary = false;
    std::vector<symbol *> symbols;
};

struct Writer {
    t_toolfile *stream = nullptr;
    bool binary = false;
    // Number given to each symbol at its first appearance, counting from 0. The reader counts the
    // same way, so the numbers need no table in the file.
    std::unordered_map<symbol *, uint32_t> numbers;
    std::string real_name;
    std::string temp_name;
};

Reader g_reader;
Writer g_writer;
// Kept outside Writer because the writer is reset for each document, while temporary names should
// go on counting.
long g_temp_serial = 0;

// The high four bits of a tag byte. The low four hold the byte count of what follows, or, for the
// small kinds and the dollar, the value itself: 0x55 is the integer 5, and 0x12 announces an
// integer of two bytes.
enum Kind : unsigned {
    kInteger = 1,
    kFloat = 2,
    kSymbol = 3,
    kSmallInteger = 5,
    kSmallSymbol = 7,
    kSmallDollsym = 9,
    kSemi = 10,
    kComma = 11,
    kDollar = 12,
    kDollsym = 13
};

// The number of n bytes after a tag: 1 unsigned, 2 and 4 signed. False at
// the end of the stream.
bool get_number(long n, int64_t *value)
{
    *value = 0;
    // An odd size is reported and read as 0 without consuming a byte, and reading goes on.
    if (n != 1 && n != 2 && n != 4) {
        error("bf_getlong: data size error %ld", n);
        return true;
    }
    uint32_t v = 0;
    for (long i = 0; i < n; ++i) {
        long c = toolfile_getc(g_reader.stream);
        if (c < 0)
            return false;
        // Low byte first: 0x2C then 0x01 gives 300.
        v |= (uint32_t)c << (8 * i);
    }
    if (n == 1)
        *value = (int64_t)v;
    else if (n == 2)
        *value = (int16_t)(uint16_t)v;
    else
        *value = (int32_t)v;
    return true;
}

// The symbol of number `number`, defining it from the name that follows
// when it is the next number; null (reported) for an undefined number.
symbol *get_symbol(int64_t number)
{
    std::vector<symbol *> &table = g_reader.symbols;
    if (number >= 0 && number < (int64_t)table.size())
        return table[(size_t)number];
    // Numbers must be defined in order. With three symbols known, 0 to 2 are looked up, 3 defines
    // a new one, and 4 or a negative number is an error.
    if (number != (int64_t)table.size()) {
        error("bad symbol number %lld", (long long)number);
        return nullptr;
    }
    std::string name;
    for (;;) {
        long c = toolfile_getc(g_reader.stream);
        // The end of the stream closes a name just as its zero byte does.
        if (c <= 0)
            break;
        // Bytes past the limit are still read but dropped, so the next tag is found in the right
        // place.
        if ((long)name.size() < kNameMax)
            name += (char)c;
    }
    symbol *s = gensym(name.c_str());
    if (table.size() == table.capacity())
        table.reserve(table.size() + 1024);
    table.push_back(s);
    return s;
}

// Gives the same answer for a proper end and for a broken document; the loops over bf_getatom keep
// whatever atoms came before it.
long end_of_stream(atom *a)
{
    a->type = ATOM_NONE;
    a->value.integer = 0;
    return -1;
}

// Writing.

void put(long byte) { toolfile_putc(g_writer.stream, byte); }

// Picks the shortest form that get_number reads back to the same value. With the integer kinds, 5
// becomes 55, 200 becomes 11 C8, 300 becomes 12 2C 01, and 40000 becomes 14 40 9C 00 00.
void put_number(uint32_t v, unsigned long_kind, unsigned short_kind)
{
    // The value is unsigned, so negative numbers fail this test and the next one; the one-byte
    // form is read back unsigned and could not carry them.
    if (v <= 15) {
        put((long)((short_kind << 4) | v));
    } else if (v <= 255) {
        put((long)((long_kind << 4) | 1));
        put((long)v);
    } else if (v + 32768u <= 65535u) {
        put((long)((long_kind << 4) | 2));
        put((long)(v & 0xFF));
        put((long)((v >> 8) & 0xFF));
    } else {
        put((long)((long_kind << 4) | 4));
        for (int i = 0; i < 4; ++i)
            put((long)((v >> (8 * i)) & 0xFF));
    }
}

// The name follows the number only at the first appearance: foo, bar, foo is written as 70 "foo"
// 0, 71 "bar" 0, 70. Plain and dollar symbols share one numbering, as they do in the reader.
void put_symbol(symbol *s, unsigned long_kind, unsigned short_kind)
{
    if (!s)
        s = _sym_nothing;
    auto found = g_writer.numbers.find(s);
    if (found != g_writer.numbers.end()) {
        put_number(found->second, long_kind, short_kind);
        return;
    }
    // The size is taken before the insertion, so the first symbol gets 0.
    uint32_t number = (uint32_t)g_writer.numbers.size();
    g_writer.numbers.emplace(s, number);
    put_number(number, long_kind, short_kind);
    toolfile_fwrite(g_writer.stream, s->name, (long)strlen(s->name));
    put(0);
}

bool has_separator(const char *name)
{
    return strchr(name, '/') || strchr(name, ':') || strchr(name, '\\') ||
           strncmp(name, "./", 2) == 0;
}

// Reads a header of 4 bytes from the start; false when the stream is shorter.
bool read_header(t_toolfile *f, unsigned char header[4])
{
    for (int i = 0; i < 4; ++i) {
        long c = toolfile_getc(f);
        if (c < 0)
            return false;
        header[i] = (unsigned char)c;
    }
    return true;
}

// The first byte is the lowest, so the header 2, 0, 0, 0 written by bf_opentowrite has the value
// 2.
uint32_t header_value(const unsigned char h[4])
{
    return (uint32_t)h[0] | (uint32_t)h[1] << 8 | (uint32_t)h[2] << 16 | (uint32_t)h[3] << 24;
}

// Reads every atom of an opened reader; symbols not valid UTF-8 are taken
// as Mac Roman. False when memory ran out.
bool read_all(std::vector<atom> &atoms)
{
    atom a;
    while (bf_getatom(&a) == 0) {
        // Only symbols can hold text to convert. Plain ASCII names are valid UTF-8 already and
        // keep their symbol.
        if ((a.type == ATOM_SYM || a.type == ATOM_DOLLSYM) && a.value.sym &&
            !charset_isvalidutf8(a.value.sym->name, -1, nullptr))
            a.value.sym = charset_macromantoutf8_sym(a.value.sym);
        if (atoms.size() == atoms.capacity())
            atoms.reserve(atoms.empty() ? 1024 : atoms.size() + 2048);
        atoms.push_back(a);
    }
    return true;
}

// A table document becomes a table object; anything else is evaluated.
void *load_atoms(std::vector<atom> &atoms, short argc, atom *argv)
{
    int64_t **values = nullptr;
    long count = 0;
    static symbol *const table = _sym_table;
    // Three outcomes matter here: 0 means a table whose values are now in the handle, a negative
    // code ends the load, and a positive one means the atoms are not a table and go to aeval.
    long r = atombuf_gethandle((long)atoms.size(), atoms.data(), &values, &count, table);
    if (r == 0)
        return g_layer_hooks.table_fromdocument ? g_layer_hooks.table_fromdocument(values, count)
                                                : nullptr;
    if (r < 0)
        return nullptr;
    return aeval((long)atoms.size(), atoms.data(), argc, argv, nullptr);
}

}  // namespace

KIV_EXPORT long bf_newformat(const char *name, short path, long *flag)
{
    if (flag)
        *flag = 1;
    t_toolfile *f = name ? toolfile_new(name, path, 0) : nullptr;
    if (!f) {
        error("%s: error %d opening file", name ? name : "", (int)toolfile_lasterror());
        return 1;
    }
    unsigned char h[4] = {0, 0, 0, 0};
    // A file shorter than four bytes leaves the rest of the header at zero, so it is reported as
    // the new format instead of an error.
    read_header(f, h);
    if (flag)
        *flag = h[3] == 1 ? 0 : 1;
    toolfile_free(f);
    return 0;
}

// Makes the same test as bf_newformat, but fails on a short file and hands back the open stream,
// rewound, for the caller to free or pass on to bf_openfromtoolfile.
KIV_EXPORT void *bf_chktype(const char *name, short path, long *flag)
{
    if (flag)
        *flag = 1;
    t_toolfile *f = name ? toolfile_new(name, path, 0) : nullptr;
    if (!f) {
        error("%s: error %d opening file", name ? name : "", (int)toolfile_lasterror());
        return nullptr;
    }
    unsigned char h[4];
    if (!read_header(f, h)) {
        error("%s: error %d reading file", name, (int)TOOLFILE_EOFERR);
        toolfile_free(f);
        return nullptr;
    }
    toolfile_seek(f, 0);
    // A last header byte of 1 marks the old format and sets the flag to 0; anything else gives 1.
    if (flag)
        *flag = h[3] == 1 ? 0 : 1;
    return f;
}

// The stream must stand at its first byte, as the header is read from the current position. On
// success the reader owns the stream; on failure the caller still does and must free it.
KIV_EXPORT long bf_openfromtoolfile(void *stream, long binary)
{
    t_toolfile *f = (t_toolfile *)stream;
    unsigned char h[4];
    // The header is checked before the current reader is closed, so a bad stream does not disturb
    // a document already being read.
    if (!f || !read_header(f, h) || toolfile_check(f, (long)header_value(h)))
        return 1;
    bf_closeread();
    g_reader.stream = f;
    g_reader.binary = binary != 0;
    g_reader.symbols.reserve(1024);
    return 0;
}

// Returns 0 with an atom, or -1 with an atom of type ATOM_NONE at the end, on damaged data or when
// no binary document is open.
KIV_EXPORT long bf_getatom(atom *a)
{
    if (!a)
        return -1;
    if (!g_reader.stream || !g_reader.binary) {
        bug("no text yet");
        return end_of_stream(a);
    }
    long tag = toolfile_getc(g_reader.stream);
    if (tag < 0)
        return end_of_stream(a);
    unsigned kind = (unsigned)tag >> 4;
    long n = tag & 15;
    int64_t v = 0;
    symbol *s = nullptr;
    switch (kind) {
    case kInteger:
        if (!get_number(n, &v))
            return end_of_stream(a);
        atom_setlong(a, v);
        return 0;
    case kFloat: {
        if (n != 4)
            error("unknown floating-point size");
        uint32_t bits = 0;
        // The bits are assembled low byte first and copied into a float, so the result does not
        // depend on the byte order of the machine.
        for (int i = 0; i < 4; ++i) {
            long c = toolfile_getc(g_reader.stream);
            if (c < 0)
                return end_of_stream(a);
            bits |= (uint32_t)c << (8 * i);
        }
        float f;
        memcpy(&f, &bits, sizeof f);
        atom_setfloat(a, (double)f);
        return 0;
    }
    case kSymbol:
    case kDollsym:
        if (!get_number(n, &v))
            return end_of_stream(a);
        s = get_symbol(v);
        break;
    case kSmallSymbol:
    case kSmallDollsym:
        // The low four bits are the symbol number itself, so the first sixteen symbols cost one
        // byte at each repeat.
        s = get_symbol(n);
        break;
    case kSmallInteger:
        atom_setlong(a, n);
        return 0;
    case kSemi:
    case kComma:
        // The kind is stored directly as the atom type, which holds only while kSemi and kComma
        // equal ATOM_SEMI and ATOM_COMMA.
        a->type = (short)kind;
        a->value.integer = 0;
        return 0;
    case kDollar:
        a->type = ATOM_DOLLAR;
        a->value.integer = n;
        return 0;
    // Kinds 0, 4, 6, 8, 14 and 15 end up here. Nothing tells how long their data would be, so
    // reading cannot resume after them.
    default:
        error("bad file byte %ld", tag);
        return end_of_stream(a);
    }
    if (!s)
        return end_of_stream(a);
    // The type is changed after atom_setsym, which would otherwise overwrite it.
    atom_setsym(a, s);
    if (kind == kDollsym || kind == kSmallDollsym)
        a->type = ATOM_DOLLSYM;
    return 0;
}

// Frees the stream and forgets the symbol numbers, which mean nothing outside their document. It
// does nothing harmful when no document is open.
KIV_EXPORT void bf_closeread(void)
{
    if (g_reader.stream)
        toolfile_free(g_reader.stream);
    g_reader.stream = nullptr;
    g_reader.binary = false;
    g_reader.symbols.clear();
    g_reader.symbols.shrink_to_fit();
}

KIV_EXPORT void *bf_fastload(const char *name, short path, long binary, short argc, atom *argv)
{
    t_toolfile *f = name ? toolfile_new(name, path, 0) : nullptr;
    if (!f) {
        error("%s: can't open, error %d", name ? name : "", (int)toolfile_lasterror());
        return nullptr;
    }
    toolfile_burp(f);
    toolfile_seek(f, 0);
    // The reader is always opened as binary here, since a zero argument is replaced by 1;
    // bf_getatom would refuse to read otherwise.
    if (bf_openfromtoolfile(f, binary ? binary : 1)) {
        toolfile_free(f);
        error("%s: can't open, bad header.", name);
        return nullptr;
    }
    std::vector<atom> atoms;
    read_all(atoms);
    // The shared reader is released before the atoms are evaluated, so that a document loaded
    // during evaluation can use it.
    bf_closeread();
    return load_atoms(atoms, argc, argv);
}

KIV_EXPORT void *bf_singlefast(char **h, long size, short argc, atom *argv)
{
    t_toolfile *f = toolfile_fromhandle(h, size);
    if (!f)
        return nullptr;
    if (bf_openfromtoolfile(f, 1)) {
        toolfile_free(f);
        return nullptr;
    }
    // Documents in memory are ours: no encoding conversion, no table check.
    std::vector<atom> atoms;
    atom a;
    while (bf_getatom(&a) == 0)
        atoms.push_back(a);
    bf_closeread();
    return aeval((long)atoms.size(), atoms.data(), argc, argv, nullptr);
}

KIV_EXPORT long bf_opentowrite(const char *name, short path, long binary)
{
    if (!name)
        return 1;
    // A stream left open must be freed first, because the reset below overwrites the only pointer
    // to it.
    if (g_writer.stream)
        toolfile_free(g_writer.stream);
    g_writer = Writer();
    g_writer.real_name = name;
    g_writer.temp_name = name;
    if (!has_separator(name)) {
        char temp[64];
        // For the name "song" and serial 7 the temporary file is "song7". When the result would
        // reach 32 characters, the document is written under its real name instead.
        snprintf(temp, sizeof temp, "%s%ld", name, ++g_temp_serial);
        if (strlen(temp) < 32)
            g_writer.temp_name = temp;
    }
    g_writer.stream = toolfile_new(g_writer.temp_name.c_str(), path,
                                   binary ? TOOLFILE_TYPE_BINARY : TOOLFILE_TYPE_TEXT);
    if (!g_writer.stream) {
        error("%s: error %d creating file", name, (int)toolfile_lasterror());
        g_writer = Writer();
        return 1;
    }
    g_writer.binary = binary != 0;
    static const char header[4] = {2, 0, 0, 0};
    toolfile_fwrite(g_writer.stream, header, 4);
    return 0;
}

KIV_EXPORT void bf_putatom(const atom *a)
{
    if (!g_writer.stream || !g_writer.binary) {
        bug("no text yet");
        return;
    }
    if (!a)
        return;
    switch (a->type) {
    case ATOM_LONG: {
        int64_t v = a->value.integer;
        // Only the low 32 bits are written after the warning: 4294967301 is stored as 5.
        if (v > INT32_MAX || v < INT32_MIN)
            warn("bf_putatom: atom contains value too big for binbuf!");
        put_number((uint32_t)v, kInteger, kSmallInteger);
        break;
    }
    case ATOM_FLOAT: {
        // The format holds 32-bit floats, so a double loses precision here. 1.0 is written as 24
        // 00 00 80 3F, the 24 being kFloat with a size of 4.
        float f = (float)a->value.real;
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        put(0x24);
        for (int i = 0; i < 4; ++i)
            put((long)((bits >> (8 * i)) & 0xFF));
        break;
    }
    case ATOM_SYM:
        put_symbol(a->value.sym, kSymbol, kSmallSymbol);
        break;
    case ATOM_DOLLSYM:
        put_symbol(a->value.sym, kDollsym, kSmallDollsym);
        break;
    case ATOM_SEMI:
        // The tag is kSemi in the high four bits with nothing below; the comma's is built the same
        // way.
        put(0xA0);
        break;
    case ATOM_COMMA:
        put(0xB0);
        break;
    case ATOM_DOLLAR:
        put((long)(0xC0 | (a->value.integer & 15)));
        break;
    default:
        bug("bf_putatom");
        break;
    }
}

// Returns 0 when nothing is open, otherwise the first error met.
KIV_EXPORT long bf_closewrite(void)
{
    if (!g_writer.stream)
        return 0;
    long code = toolfile_free(g_writer.stream);
    g_writer.stream = nullptr;
    if (g_writer.temp_name != g_writer.real_name) {
        if (!code && rename(g_writer.temp_name.c_str(), g_writer.real_name.c_str()) != 0)
            code = toolfile_errorcode(errno);
        remove(g_writer.temp_name.c_str());
    }
    // The reset also clears the symbol numbers, so the next document starts again at 0.
    g_writer = Writer();
    return code;
}

// ---- message buffers in the binary format ----

long binformat_readbinbuf(t_binbuf *x, const char *name, short path)
{
    long modern = 1;
    t_toolfile *f = (t_toolfile *)bf_chktype(name, path, &modern);
    if (!f)
        return 1;
    if (!modern) {
        toolfile_free(f);
        error("%s: can't read old format files", name);
        return 1;
    }
    // bf_chktype rewound the stream, so the header is read a second time here. From this point the
    // reader owns f, and bf_closeread frees it on both ways out.
    if (bf_openfromtoolfile(f, 1)) {
        toolfile_free(f);
        error("%s: bad magic number", name);
        return -1;
    }
    binbuf_reserve(x, 4096);
    bool failed = false;
    atom a;
    while (bf_getatom(&a) == 0) {
        if (binbuf_insq(x, 1, &a, 1, 1)) {
            failed = true;
            break;
        }
    }
    bf_closeread();
    if (failed) {
        // A partly inserted document is dropped, so the caller finds an empty buffer instead of
        // half a file.
        binbuf_clear(x);
        return 1;
    }
    return 0;
}

long binformat_writebinbuf(t_binbuf *x, const char *name, short path)
{
    if (bf_opentowrite(name, path, 1))
        return 1;
    long ti = 0, vi = 0;
    atom a;
    // ti and vi are the reading position, which binbuf_getatom advances until it returns nonzero
    // after the last atom.
    while (!binbuf_getatom(x, &ti, &vi, &a))
        bf_putatom(&a);
    long code = bf_closewrite();
    if (code) {
        error("%s: error %d creating file", name, (int)code);
        return 1;
    }
    return 0;
}
