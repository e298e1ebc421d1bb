// The file object: a file handle wrapped as an object of the "nobox" name
// space, for code that makes files by name. It opens a file found on the
// search path (or named by a full path), creating it when it may write, and
// reads and writes through the file handle. Numbers of 16 bits and more are
// stored in the processor's order (little-endian) unless the byte order is
// "big". Messages answer through the result atom of typed calls; reads answer
// an atomarray that the caller owns. Counts from messages are bounded by what
// is left of the file, so no message sizes a block beyond the file itself.
// Main thread only.

#include "core/files/obfile.h"
#include "core/internal/methodtable.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/attr.h"
#include "kiv/attrtable.h"
#include "kiv/byteorder.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/strings.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"
#include "kiv/sysmem.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The fixed size of an object's type list, which the typelist attribute is also declared with. The
// loops in obfile_new and obfile_open stop at it, so neither goes past the array.
constexpr long kTypeListSize = 128;
// The most bytes readline takes when the message carries no count. A longer line comes out in
// pieces, one for each call.
constexpr long kDefaultLineLength = 512;

// State of one object. The attributes reach filename, typelist, filetype and others by their
// offsets in this struct, and class_new is given its size, so it must stay a plain layout with
// object as its first member.
struct t_obfile {
    object ob;
    symbol *filename;
    short path;  // 0 until the file is found
    symbol *typelist[kTypeListSize];
    // Kept as int64_t because the typelist attribute reads and writes it through its offset, as
    // the length of the array above.
    int64_t typelist_count;
    symbol *filetype;
    symbol *byteorder;  // "big", "little" or "native"
    symbol *linebreak;  // "dos", "mac", "unix" or "native"
    symbol *access;     // "read", "write" or "readwrite"
    // Mirrors fh for the read-only isopen attribute. close_handle and obfile_open change the two
    // together; the reading and writing code tests fh, not this flag.
    int64_t isopen;
    t_filehandle fh;
};

// Symbols made once in obfile_initclass, so that the settings can be compared by pointer instead
// of by text. They must be filled before any object is made, since obfile_new takes its defaults
// from here.
struct Words {
    symbol *big, *little, *native, *dos, *mac, *unix_, *read, *write, *readwrite;
};

// Set as the last step of obfile_initclass. It is both the class obfile_new allocates from and the
// sign that registration is done.
kivclass *s_obfile_class = nullptr;
Words s_words;
symbol *s_bytes[256];  // the one-character symbol of each byte value

// ---- names and types ----

symbol *one_of(symbol *value, std::initializer_list<symbol *> allowed, symbol *otherwise)
{
    // Compares symbol pointers, not text. A null value, which first_symbol gives for a missing or
    // non-symbol argument, matches none of the words and so ends in the fallback.
    for (symbol *s : allowed)
        if (value == s)
            return value;
    return otherwise;
}

// The empty symbol is "TEXT"; otherwise the first four characters, padded
// with spaces, most significant first.
t_fourcc code_of(symbol *s)
{
    // A null symbol or a null name is treated like the empty symbol.
    const char *text = s && s->name ? s->name : "";
    if (!*text)
        return FOUR_CHAR_CODE('T', 'E', 'X', 'T');
    // Starting from spaces gives the padding: "AB" becomes 'A', 'B', ' ', ' '. The bytes are
    // unsigned so that a character above 127 is not sign-extended over its neighbours when the
    // code is put together.
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text[i]; i++)
        c[i] = (unsigned char)text[i];
    return FOUR_CHAR_CODE(c[0], c[1], c[2], c[3]);
}

// The reverse of code_of: the top byte becomes the first character, so 0x54455854 gives "TEXT".
// Padding spaces stay in the symbol, and code_of turns them into the same code again.
symbol *symbol_of(t_fourcc code)
{
    char text[5] = {(char)(code >> 24), (char)(code >> 16), (char)(code >> 8), (char)code, 0};
    return gensym(text);
}

// "little" and "native" both give false here, so only "big" makes the number code swap bytes.
bool big_endian(const t_obfile *x) { return x->byteorder == s_words.big; }

// Reverses one number in place. Any size other than 2 or 4 is handled as 8 bytes, so callers may
// pass only 2, 4 or 8.
void swap(unsigned char *b, size_t size)
{
    if (size == 2)
        byteorder_swap_pointer_16(b);
    else if (size == 4)
        byteorder_swap_pointer_32(b);
    else
        byteorder_swap_pointer_64(b);
}

// "unix" and "native" share the last return. This matters only for writing; m_readline accepts all
// three line endings whatever the setting.
const char *line_break(const t_obfile *x)
{
    if (x->linebreak == s_words.dos)
        return "\r\n";
    if (x->linebreak == s_words.mac)
        return "\r";
    return "\n";
}

// ---- opening ----

void close_handle(t_obfile *x)
{
    // The test lets this run on an object that never opened a file or is already closed. Clearing
    // fh afterwards keeps a second call from closing the same handle twice.
    if (x->fh)
        sysfile_close(x->fh);
    x->fh = nullptr;
    x->isopen = 0;
}

// Any word other than "read" and "write" gives read and write permission. That includes an unknown
// word passed to obfile_new, which stores the access without checking it.
short permission_of(const t_obfile *x)
{
    if (x->access == s_words.read)
        return READ_PERM;
    return x->access == s_words.write ? WRITE_PERM : READWRITE_PERM;
}

// Creates a file that was found nowhere: in the folder its name names, or
// in the default folder when the name has no folder part.
long create_file(t_obfile *x, const char *name, t_fourcc code, std::string &leaf)
{
    // Ends at the last separator, whichever of the three kinds it is.
    const char *sep = nullptr;
    for (const char *p = name; *p; p++)
        if (*p == '/' || *p == ':' || *p == '\\')
            sep = p;
    short folder = 0;
    leaf = name;
    // The folder part keeps its separator: "/tmp/a/x.txt" splits into "/tmp/a/" and "x.txt".
    // Without a separator, folder stays 0 and the whole name is the leaf. A folder that can't be
    // resolved ends the call before anything is created.
    if (sep) {
        std::string part(name, (size_t)(sep - name + 1));
        char ignored[KIV_PATH_MAX];
        long err = path_frompathname(part.c_str(), &folder, ignored);
        if (err)
            return err;
        leaf = sep + 1;
    }
    // Creating also opens: the handle goes straight into x->fh, so obfile_open makes no second
    // open call. The path is recorded only on success; for a file in the default folder it stays
    // 0, and a later open searches again.
    long err = path_createsysfile(leaf.c_str(), folder, code, &x->fh);
    if (!err)
        x->path = folder;
    return err;
}

// Opens the file named by x->filename, in one of three ways: in the folder already known, through
// a search, or by creating it. On success filename becomes the bare leaf name and filetype the
// code used. On failure those two fields keep their values and the object is left closed.
long obfile_open(t_obfile *x)
{
    // Taken before any search, as this is the type a new file gets. A file found by the search
    // replaces it with its own type.
    t_fourcc code = code_of(x->filetype);
    // Comes first so that opening again never drops a live handle, and fh is null if the attempt
    // below fails. It also means that opening with an empty name just closes the file and answers
    // 0.
    close_handle(x);
    const char *given = x->filename && x->filename->name ? x->filename->name : "";
    if (!*given)
        return 0;
    char name[KIV_PATH_MAX];
    // The search gets a writable copy, because the name is read back from it afterwards. The
    // symbol's own text must not be changed, and create_file still needs the full name as given.
    strncpy_zero(name, given, KIV_PATH_MAX);
    std::string leaf = name;
    long err = 0;
    // After an earlier successful open with a non-zero path, the file is looked for by its leaf
    // name in that same folder. There is no search and no creation in this branch.
    if (x->path != 0) {
        err = path_opensysfile(name, x->path, &x->fh, permission_of(x));
    } else {
        t_fourcc types[kTypeListSize];
        long count = 0;
        // The second bound guards the local array, since the count is also reachable through the
        // typelist attribute. With no types listed, the search below gets a null list and a count
        // of 0.
        for (long i = 0; i < x->typelist_count && i < kTypeListSize; i++)
            types[count++] = code_of(x->typelist[i]);
        short found = 0;
        t_fourcc type = 0;
        long missing = locatefile_extended(name, &found, &type, count ? types : nullptr, count);
        // A file that was found but can't be opened is reported as an error. Only a failed search
        // leads to create_file, so an existing file is not replaced because of a permission
        // problem.
        if (!missing) {
            leaf = name;
            code = type;
            err = path_opensysfile(name, found, &x->fh, permission_of(x));
            if (!err)
                x->path = found;
        } else if (x->access == s_words.read) {
            // Read-only access creates nothing; the result of the search becomes the error.
            err = missing;
        } else {
            err = create_file(x, given, code, leaf);
        }
    }
    // A call that reports success but leaves no handle counts as a failure too and answers -1, so
    // isopen is set only with a real handle.
    if (err || !x->fh) {
        x->fh = nullptr;
        return err ? err : -1;
    }
    x->isopen = 1;
    // An empty filetype turns into "TEXT" here, because code_of supplied that code. After a search
    // it shows the type of the file found.
    x->filetype = symbol_of(code);
    x->filename = gensym(leaf.c_str());
    return 0;
}

// ---- reading and writing ----

// How many of `count` bytes are left to read from the position on; 0 when
// closed or when count is not positive.
uint64_t readable(t_obfile *x, int64_t count)
{
    // A failing position or size query gives 0, the same as being at the end. With the position at
    // 90 in a file of 100 bytes, a count of 64 gives 10.
    uint64_t pos = 0, eof = 0;
    if (!x->fh || count <= 0 || sysfile_getpos(x->fh, &pos) || sysfile_geteof(x->fh, &eof) ||
        pos >= eof)
        return 0;
    return (uint64_t)count < eof - pos ? (uint64_t)count : eof - pos;
}

// Reads up to count bytes; empty when nothing could be read.
std::vector<unsigned char> read_bytes(t_obfile *x, int64_t count)
{
    // The block is sized by what the file still holds, not by the count asked for, so a huge count
    // in a message costs no more memory than the rest of the file.
    std::vector<unsigned char> bytes(readable(x, count));
    uint64_t n = bytes.size();
    if (n)
        sysfile_read(x->fh, &n, bytes.data());  // a short read keeps what it gave
    bytes.resize(n);
    return bytes;
}

uint64_t write_bytes(t_obfile *x, const void *bytes, uint64_t count)
{
    // Goes in as the number of bytes wanted and is answered as sysfile_write leaves it. Callers
    // hand this on as the result of their message.
    uint64_t n = count;
    if (!x->fh || !count)
        return 0;
    sysfile_write(x->fh, &n, bytes);
    return n;
}

void answer_array(atom *rv, const std::vector<atom> &atoms)
{
    // With nothing to answer, rv is left as the caller passed it, so an empty read gives no array
    // rather than an array of length zero. A failed atomarray_new has the same effect.
    if (atoms.empty())
        return;
    if (t_atomarray *a = atomarray_new((long)atoms.size(), atoms.data()))
        atom_setobj(rv, a);
}

// Reads the optional count at the start of a message. The fallback is used only when there is no
// argument at all: 0 for most reads, which then read nothing, and kDefaultLineLength for readline.
long first_count(long argc, atom *argv, int64_t otherwise)
{
    return argc > 0 && argv ? (long)atom_getlong(argv) : (long)otherwise;
}

// Numbers of `size` bytes in the chosen byte order, written from each atom.
long write_numbers(t_obfile *x, long argc, atom *argv, atom *rv, size_t size, bool floating)
{
    if (!x->fh) {
        atom_setlong(rv, 0);
        return 0;
    }
    // All numbers are gathered first and written with one call, so the answer can be worked out
    // from a single byte count.
    std::vector<unsigned char> bytes;
    for (long i = 0; i < argc; i++) {
        unsigned char b[8];
        int64_t whole = atom_getlong(argv + i);
        if (floating && size == 4) {
            float f = (float)atom_getfloat(argv + i);
            memcpy(b, &f, 4);
        } else if (floating) {
            double d = atom_getfloat(argv + i);
            memcpy(b, &d, 8);
        } else if (size == 2) {
            // Values out of range keep their low 16 bits: 70000 is stored as 4464. The 32-bit case
            // below narrows in the same way.
            int16_t v = (int16_t)whole;
            memcpy(b, &v, 2);
        } else {
            int32_t v = (int32_t)whole;
            memcpy(b, &v, 4);
        }
        // The bytes in b are in the processor's order at this point, so a swap is needed only for
        // "big".
        if (big_endian(x))
            swap(b, size);
        bytes.insert(bytes.end(), b, b + size);
    }
    // Bytes are turned back into whole numbers: if 10 bytes of 4-byte values were written, the
    // answer is 2.
    atom_setlong(rv, (int64_t)(write_bytes(x, bytes.data(), bytes.size()) / size));
    return 0;
}

// Up to count numbers of `size` bytes; only complete values are answered.
long read_numbers(t_obfile *x, long argc, atom *argv, atom *rv, size_t size, bool floating)
{
    int64_t count = first_count(argc, argv, 0);
    if (count <= 0 || (uint64_t)count > UINT64_MAX / size)
        return 0;
    std::vector<unsigned char> bytes = read_bytes(x, count * (int64_t)size);
    // The division drops an incomplete value at the end: 10 bytes read as 4-byte numbers give 2
    // values. The position has still moved past all 10 bytes.
    std::vector<atom> out(bytes.size() / size);
    for (size_t i = 0; i < out.size(); i++) {
        unsigned char *b = bytes.data() + i * size;
        // Swaps inside the byte buffer, before the value is copied out. memcpy is used because the
        // bytes have no guaranteed alignment for the number type.
        if (big_endian(x))
            swap(b, size);
        if (floating && size == 4) {
            float f;
            memcpy(&f, b, 4);
            atom_setfloat(&out[i], f);
        } else if (floating) {
            double d;
            memcpy(&d, b, 8);
            atom_setfloat(&out[i], d);
        } else if (size == 2) {
            // A signed type, so the bytes FF FF come back as -1 and not 65535.
            int16_t v;
            memcpy(&v, b, 2);
            atom_setlong(&out[i], v);
        } else {
            int32_t v;
            memcpy(&v, b, 4);
            atom_setlong(&out[i], v);
        }
    }
    answer_array(rv, out);
    return 0;
}

// ---- messages ----

long m_open(t_obfile *x, symbol *, long, atom *, atom *) { return obfile_open(x); }

// Only the handle goes away. Name, path and type stay, so a later "open" can return to the same
// file.
long m_close(t_obfile *x, symbol *, long, atom *, atom *)
{
    close_handle(x);
    return 0;
}

long m_writebytes(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    std::vector<unsigned char> bytes;
    // Each atom gives one byte, its low 8 bits: 300 is written as 44.
    for (long i = 0; i < argc; i++)
        bytes.push_back((unsigned char)atom_getlong(argv + i));
    atom_setlong(rv, (int64_t)write_bytes(x, bytes.data(), bytes.size()));
    return 0;
}

long m_writechars(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    std::vector<unsigned char> bytes;
    for (long i = 0; i < argc; i++) {
        // An atom that isn't a symbol still writes a zero byte, so the number of bytes always
        // matches the number of arguments. Of a longer symbol only the first byte is used.
        symbol *s = atom_gettype(argv + i) == ATOM_SYM ? atom_getsym(argv + i) : nullptr;
        bytes.push_back(s && s->name ? (unsigned char)s->name[0] : 0);
    }
    atom_setlong(rv, (int64_t)write_bytes(x, bytes.data(), bytes.size()));
    return 0;
}

long m_writestring(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    // Only the first argument is written, without its terminating zero or a line break.
    symbol *s = argc > 0 ? atom_getsym(argv) : nullptr;
    const char *text = s && s->name ? s->name : "";
    atom_setlong(rv, (int64_t)write_bytes(x, text, strlen(text)));
    return 0;
}

long m_writeline(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    symbol *s = argc > 0 ? atom_getsym(argv) : nullptr;
    const char *text = s && s->name ? s->name : "";
    if (!x->fh) {
        atom_setlong(rv, 0);
        return 0;
    }
    // Text and line break go out in one write. The answer leaves out the break: "abc" with "dos"
    // hands over five bytes and answers 3.
    std::string line = std::string(text) + line_break(x);
    write_bytes(x, line.data(), line.size());
    atom_setlong(rv, (int64_t)strlen(text));
    return 0;
}

long m_writeint16(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return write_numbers(x, argc, argv, rv, 2, false);
}

long m_writeint32(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return write_numbers(x, argc, argv, rv, 4, false);
}

long m_writefloat32(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return write_numbers(x, argc, argv, rv, 4, true);
}

long m_writefloat64(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return write_numbers(x, argc, argv, rv, 8, true);
}

long m_readbytes(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    std::vector<unsigned char> bytes = read_bytes(x, first_count(argc, argv, 0));
    std::vector<atom> out(bytes.size());
    // Bytes are unsigned, so the values answered run from 0 to 255.
    for (size_t i = 0; i < bytes.size(); i++)
        atom_setlong(&out[i], bytes[i]);
    answer_array(rv, out);
    return 0;
}

long m_readchars(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    std::vector<unsigned char> bytes = read_bytes(x, first_count(argc, argv, 0));
    std::vector<atom> out(bytes.size());
    // The table made in obfile_initclass saves a symbol lookup for each byte. The index is an
    // unsigned char, so it stays within the 256 entries.
    for (size_t i = 0; i < bytes.size(); i++)
        atom_setsym(&out[i], s_bytes[bytes[i]]);
    answer_array(rv, out);
    return 0;
}

long m_readstring(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    std::vector<unsigned char> bytes = read_bytes(x, first_count(argc, argv, 0));
    // At the end of the file, or when closed, rv stays untouched.
    if (bytes.empty())
        return 0;
    std::string text(bytes.begin(), bytes.end());
    atom_setsym(rv, gensym(text.c_str()));  // up to the first zero byte
    return 0;
}

// Reads a block, looks for the first line ending in it and moves the position back to just after
// that ending. The line is answered without its ending; an empty line gives the empty symbol,
// while the end of the file leaves rv untouched.
long m_readline(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    int64_t most = first_count(argc, argv, kDefaultLineLength);
    if (!x->fh || most <= 0)
        return 0;
    // Must be taken before read_bytes moves the position, since the new position is counted from
    // here.
    uint64_t start = 0;
    sysfile_getpos(x->fh, &start);
    std::vector<unsigned char> bytes = read_bytes(x, most);
    if (bytes.empty())
        return 0;
    size_t end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        end++;
    // With start at 100 and the bytes "ab\r\ncd", end is 2 and next is 4, so the next read begins
    // at 104 with "cd". When no ending is found, the position stays after the block and all of it
    // is answered.
    if (end < bytes.size()) {
        size_t next = end + 1;
        if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
            next++;
        sysfile_setpos(x->fh, SYSFILE_FROMSTART, (int64_t)(start + next));
    }
    std::string line(bytes.begin(), bytes.begin() + (long)end);
    atom_setsym(rv, gensym(line.c_str()));
    return 0;
}

long m_readint16(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return read_numbers(x, argc, argv, rv, 2, false);
}

long m_readint32(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return read_numbers(x, argc, argv, rv, 4, false);
}

long m_readfloat32(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return read_numbers(x, argc, argv, rv, 4, true);
}

long m_readfloat64(t_obfile *x, symbol *, long argc, atom *argv, atom *rv)
{
    return read_numbers(x, argc, argv, rv, 8, true);
}

// ---- attributes ----

symbol *first_symbol(long count, atom *atoms)
{
    // Null stands for "no usable word", which one_of turns into the default of the attribute being
    // set.
    return count > 0 && atoms && atom_gettype(atoms) == ATOM_SYM ? atom_getsym(atoms) : nullptr;
}

long set_byteorder(t_obfile *x, void *, long count, atom *atoms)
{
    // An unknown or missing word selects "native" instead of being refused; the setter answers 0
    // either way. Numbers read or written from now on use the new order.
    x->byteorder = one_of(first_symbol(count, atoms), {s_words.big, s_words.little, s_words.native},
                          s_words.native);
    return 0;
}

long set_linebreak(t_obfile *x, void *, long count, atom *atoms)
{
    x->linebreak =
        one_of(first_symbol(count, atoms),
               {s_words.dos, s_words.mac, s_words.unix_, s_words.native}, s_words.native);
    return 0;
}

long set_access(t_obfile *x, void *, long count, atom *atoms)
{
    // Falls back to "read", the choice that creates and writes nothing. An open handle keeps the
    // permission it was opened with; the new word counts from the next open.
    x->access = one_of(first_symbol(count, atoms), {s_words.read, s_words.write, s_words.readwrite},
                       s_words.read);
    return 0;
}

// Shared last step of the attribute getters: atom_alloc prepares the place for one atom, and the
// value is stored only if that succeeded.
long answer_one(long *count, atom **atoms, atom value)
{
    char alloc;
    if (atom_alloc(count, atoms, &alloc))
        return -1;
    **atoms = value;
    return 0;
}

long get_foldername(t_obfile *x, void *, long *count, atom **atoms)
{
    char full[KIV_PATH_MAX] = "";
    atom a;
    // No known folder, or one that can't be turned into a name, answers the empty symbol and not
    // an error.
    if (!x->path || path_topathname(x->path, "", full) != 0)
        full[0] = 0;
    atom_setsym(&a, gensym(full));
    return answer_one(count, atoms, a);
}

long get_position(t_obfile *x, void *, long *count, atom **atoms)
{
    // Stays 0 when no file is open, so reading the attribute still gives a number.
    uint64_t pos = 0;
    if (x->fh)
        sysfile_getpos(x->fh, &pos);
    atom a;
    atom_setlong(&a, (int64_t)pos);
    return answer_one(count, atoms, a);
}

long set_position(t_obfile *x, void *, long count, atom *atoms)
{
    // Counted in bytes from the start of the file. Without an open file or an argument nothing
    // happens, and the answer is still 0.
    if (x->fh && count > 0 && atoms)
        sysfile_setpos(x->fh, SYSFILE_FROMSTART, atom_getlong(atoms));
    return 0;
}

long get_eof(t_obfile *x, void *, long *count, atom **atoms)
{
    uint64_t eof = 0;
    if (x->fh)
        sysfile_geteof(x->fh, &eof);
    atom a;
    atom_setlong(&a, (int64_t)eof);
    return answer_one(count, atoms, a);
}

long set_eof(t_obfile *x, void *, long count, atom *atoms)
{
    // A negative size is ignored; the cast to unsigned would turn -1 into an enormous length.
    if (x->fh && count > 0 && atoms && atom_getlong(atoms) >= 0)
        sysfile_seteof(x->fh, (uint64_t)atom_getlong(atoms));
    return 0;
}

// ---- life ----

void *obfile_new(symbol *, long argc, atom *argv)
{
    // The class must already be registered through obfile_initclass, which sets s_obfile_class and
    // the words used below.
    t_obfile *x = (t_obfile *)object_alloc(s_obfile_class);
    if (!x)
        return nullptr;
    // Every field that obfile_open looks at gets a value before that call. fh matters most, as
    // obfile_open starts by closing whatever handle it finds there.
    x->filename = _sym_nothing;
    x->path = 0;
    x->typelist_count = 0;
    x->filetype = _sym_nothing;
    x->byteorder = s_words.native;
    x->linebreak = s_words.native;
    x->access = s_words.read;
    x->isopen = 0;
    x->fh = nullptr;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        x->filename = atom_getsym(argv);
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_SYM)
        x->access = atom_getsym(argv + 1);  // as given, unchecked
    // Arguments are name, access, then file types. For "log.txt", "readwrite", "TEXT", "JSON" the
    // list holds two types and the first, "TEXT", becomes filetype, the type of a newly created
    // file. Arguments that aren't symbols are skipped.
    for (long i = 2; i < argc && x->typelist_count < kTypeListSize; i++)
        if (atom_gettype(argv + i) == ATOM_SYM)
            x->typelist[x->typelist_count++] = atom_getsym(argv + i);
    if (x->typelist_count > 0)
        x->filetype = x->typelist[0];
    // The result is not looked at: the object is returned even if the file couldn't be opened, and
    // isopen tells which happened.
    obfile_open(x);
    return x;
}

// Gives back the file handle if one is still open; the struct's own fields hold no other memory to
// release.
void obfile_free(t_obfile *x) { close_handle(x); }

}  // namespace

void obfile_initclass(void)
{
    // A repeated call does nothing once the class is registered. After a failed class_new the
    // pointer is still null, so another call tries again.
    if (s_obfile_class)
        return;
    // The order must match the member order of Words, since the values are assigned by position.
    s_words = {gensym("big"), gensym("little"), gensym("native"),
               gensym("dos"), gensym("mac"),    gensym("unix"),
               _sym_read,     _sym_write,       gensym("readwrite")};
    for (int b = 0; b < 256; b++) {
        char text[2] = {(char)b, 0};
        s_bytes[b] = gensym(text);
    }
    kivclass *c = class_new("obfile", as_method(obfile_new), as_method(obfile_free),
                            sizeof(t_obfile), nullptr, ATOM_GIMME, 0);
    if (!c)
        return;
    // These handlers share one signature, with the result atom last, which is why all are
    // registered as ATOM_GIMMEBACK.
    const class_methodentry messages[] = {
        {"open", as_method(m_open), ATOM_GIMMEBACK},
        {"close", as_method(m_close), ATOM_GIMMEBACK},
        {"writebytes", as_method(m_writebytes), ATOM_GIMMEBACK},
        {"writechars", as_method(m_writechars), ATOM_GIMMEBACK},
        {"writestring", as_method(m_writestring), ATOM_GIMMEBACK},
        {"writeline", as_method(m_writeline), ATOM_GIMMEBACK},
        {"writeint16", as_method(m_writeint16), ATOM_GIMMEBACK},
        {"writeint32", as_method(m_writeint32), ATOM_GIMMEBACK},
        {"writefloat32", as_method(m_writefloat32), ATOM_GIMMEBACK},
        {"writefloat64", as_method(m_writefloat64), ATOM_GIMMEBACK},
        {"readbytes", as_method(m_readbytes), ATOM_GIMMEBACK},
        {"readchars", as_method(m_readchars), ATOM_GIMMEBACK},
        {"readstring", as_method(m_readstring), ATOM_GIMMEBACK},
        {"readline", as_method(m_readline), ATOM_GIMMEBACK},
        {"readint16", as_method(m_readint16), ATOM_GIMMEBACK},
        {"readint32", as_method(m_readint32), ATOM_GIMMEBACK},
        {"readfloat32", as_method(m_readfloat32), ATOM_GIMMEBACK},
        {"readfloat64", as_method(m_readfloat64), ATOM_GIMMEBACK},
    };
    class_addmethods(c, messages);
    symbol *sym = _sym_symbol, *lng = _sym_long;
    class_addattr(c, (object *)attr_offset_new("filename", sym, 0, nullptr, nullptr,
                                               offsetof(t_obfile, filename)));
    // The array attribute needs two offsets, one for the count and one for the elements, so that a
    // change of the list updates both fields.
    class_addattr(c, (object *)attr_offset_array_new("typelist", sym, kTypeListSize, 0, nullptr,
                                                     nullptr, offsetof(t_obfile, typelist_count),
                                                     offsetof(t_obfile, typelist)));
    class_addattr(c, (object *)attr_offset_new("filetype", sym, 0, nullptr, nullptr,
                                               offsetof(t_obfile, filetype)));
    class_addattr(c,
                  (object *)attr_offset_new("byteorder", sym, 0, nullptr, as_method(set_byteorder),
                                            offsetof(t_obfile, byteorder)));
    class_addattr(c,
                  (object *)attr_offset_new("linebreak", sym, 0, nullptr, as_method(set_linebreak),
                                            offsetof(t_obfile, linebreak)));
    class_addattr(c, (object *)attr_offset_new("access", sym, 0, nullptr, as_method(set_access),
                                               offsetof(t_obfile, access)));
    // Not settable by the user, because the flag has to follow the real handle.
    class_addattr(c, (object *)attr_offset_new("isopen", lng, ATTR_FLAG_NOUSERSET, nullptr, nullptr,
                                               offsetof(t_obfile, isopen)));
    // foldername, position and eof have no field in the struct. Their getters work the value out
    // at each request from the path or the open handle.
    class_addattr(c, (object *)attribute_new("foldername", sym, ATTR_FLAG_NOUSERSET,
                                             as_method(get_foldername), nullptr));
    class_addattr(c, (object *)attribute_new("position", lng, 0, as_method(get_position),
                                             as_method(set_position)));
    class_addattr(c,
                  (object *)attribute_new("eof", lng, 0, as_method(get_eof), as_method(set_eof)));
    // Registered only after all messages and attributes are in place, and s_obfile_class is set
    // after that.
    class_register(_sym_nobox, c);
    s_obfile_class = c;
}
