// The kernel's small C++ helpers that the floors above it use as well.
// Calls through the general method shape: methods are stored as `method` and
// called in their real shape; the casts go through a plain function pointer
// so the compiler sees a deliberate conversion. Variadic entry points that pass
// "up to eight words" on to a method read all eight; the words a caller did
// not pass are whatever its frame holds and are never used by the callee.
// Beside them, the base's and the values' parts that the floors above use
// too: a library's functions found by name, per-thread scratch buffers, the
// quit asked for from outside the message loop, the console's mirror, the
// capped reading of compressed patcher text, the sized quoted copy, the atoms
// a getter handed out freed on leaving, the test of an object pointer's magic
// word, the tokenizer's white space, one JSON string read and the nesting
// check of XML. Any thread unless a part says otherwise.

#pragma once

#include "kiv/objectheader.h"
#include "kiv/sysmem.h"
#include "kiv/types.h"

#include <cstdarg>
#include <cstddef>
#include <memory>
#include <string>

#include <dlfcn.h>

template <typename F> inline F as_fn(method m)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)(void)>(m));
}

template <typename F> inline method as_method(F f)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(f));
}

struct words8 {
    void *a[8];
};

// The address checker must not instrument reads of words the caller never
// passed.
__attribute__((no_sanitize_address)) inline words8 read_words8(va_list ap)
{
    words8 w;
    for (void *&word : w.a)
        word = va_arg(ap, void *);
    return w;
}

// Sets *out to the library's function of that name; false when it has none.
// For the libraries loaded with dlopen on first use (libcurl, OSMesa): each
// loader resolves its names through this one helper.
template <typename T> bool dynlib_resolve(void *lib, const char *name, T *out)
{
    *out = reinterpret_cast<T>(dlsym(lib, name));
    return *out != nullptr;
}

// Per-thread scratch buffers on the heap. Only a pointer per buffer lives in
// thread-local storage, so the kernel's static TLS block stays a few words and
// libkiv.so can be loaded with dlopen; a thread pays for a buffer when it first
// uses it. Each Tag names one buffer, so nested users never share one.
template <typename Tag, typename T = char, size_t Count = 0> T *thread_buffer(void)
{
    static_assert(Count > 0, "a thread buffer needs a size");
    thread_local std::unique_ptr<T[]> buffer;
    if (!buffer)
        buffer.reset(new T[Count]);
    return buffer.get();
}

// A quit asked for from outside the message loop (SIGTERM or SIGINT): the
// program's shell raises it before it asks the loop to stop, and long work
// (a project's load, a scan the main thread waits for, a paint) checks it
// between steps and ends early, so the quit is answered while that work
// would still run. Once the shell holds the two signals for its loop
// (quitrequest_holdsignals), one still waiting counts as raised too. Any
// thread; it stays raised until the process ends.
void quitrequest_raise(void);
void quitrequest_holdsignals(void);
bool quitrequest_pending(void);

// Writes the text as one line ("%s\n", a line feed of its own not doubled)
// to the system log, standard error, while mirroring is on
// (console_setmirror); nothing otherwise or for null. Any thread.
void console_mirrorline(const char *text);

// As compression_decompressjson, refusing text that inflates to more than
// cap bytes: then -1, the empty text, and *too_large (when given) set, so
// the caller can say why; *too_large is false for every other answer.
t_max_err compression_decompressjson_capped(const char *text, long length, size_t cap, t_handle out,
                                            bool *too_large);

// quotestring_copy into a destination of size bytes: the text is cut so the
// quoting and the terminating zero always fit. Null for size 0.
char *quotestring_copy_sized(const char *s, char *dst, size_t size, long escape);

// Atoms a getter handed out (object_attr_getvalueof and the like: count and
// a block the caller frees), freed on leaving.
struct GotAtoms {
    long n = 0;
    atom *v = nullptr;
    GotAtoms() = default;
    GotAtoms(const GotAtoms &) = delete;
    GotAtoms &operator=(const GotAtoms &) = delete;
    ~GotAtoms()
    {
        if (v)
            sysmem_freeptr(v);
    }
};

// True when the pointer is an object that exists: non-null, with the object
// magic word in its second word. The one test of an object pointer's magic
// word in the kernel; it reads the pointer, so it is for pointers that point
// at memory (object_islive is for pointers of unknown origin).
inline bool atom_objectvalid(const void *x)
{
    return x && ((const object *)x)->magic == OBJECT_MAGIC;
}

// True when any of the atoms is an object. The atoms a dictionary hands out
// are its own: an array or dictionary nested in a document's value belongs
// to that dictionary, so a reader that keeps or passes on the atoms leaves
// such a value out.
bool atoms_holdobject(long n, const atom *v);

// Truncation toward zero, held inside the 64-bit range: the cast of a value
// outside it, or of NaN (which gives 0), would be undefined.
int64_t int64_truncated(double d);

// True for the bytes the tokenizer treats as white space: the ASCII set,
// and the zero byte, so a terminator counted in a text's length reads as
// nothing.
inline bool tokenizer_isspace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0;
}

// Reading one JSON string: its escapes decoded into UTF-8. Readers differ
// only in what a lone surrogate escape means to them: a page's message with
// one is refused whole, while a stored file keeps the rest of its text.
// What a \u escape of half a surrogate pair that is not part of a pair
// does: the string is malformed, or the half reads as U+FFFD.
enum class JsonLoneSurrogate { reject, replace };

// Appends the string at text[at] (its opening quote) to `out`, decoded, and
// leaves `at` after its closing quote. False for a malformed string (no
// quote, a raw control byte, an unknown escape, no end), `at` then
// somewhere inside it.
bool json_read_string(const char *text, size_t size, size_t &at, std::string &out,
                      JsonLoneSurrogate lone);

// The nesting bound of XML that reaches a reader which recurses once per
// level (the toolkit's XML parser, its SVG drawable builder, our passes over
// their trees): one well-formedness and depth check, made with expat, which
// keeps its open elements on the heap, so any depth is measured safely. Used
// by the SVG readers and every other place toolkit XML parsing meets a file.
//
// Real drawings and settings files nest a few tens of levels. At this depth
// the toolkit's parser, drawable builder, painter and destructors, with the
// address sanitiser's larger frames, stay well inside the 8 MB stack of the
// main thread and of the threads the program starts.
constexpr long kXmlDepthLimit = 256;

enum xmldepth_result {
    XMLDEPTH_OK,         // well formed, at most the limit deep
    XMLDEPTH_MALFORMED,  // not well-formed XML
    XMLDEPTH_TOO_DEEP,   // well formed so far, but deeper than the limit
};

// Checks `length` bytes of XML text, read in `encoding` (null: as the text
// declares; the toolkit hands its readers UTF-8): elements, counted as expat reports them
// (those an entity holds included), may nest at most `limit` deep, and at
// most 64 entities may name others (a longer chain of them is too deep for
// expat itself). Reading stops at the first element or entity past these.
xmldepth_result xmldepth_check(const char *text, size_t length, long limit = kXmlDepthLimit,
                               const char *encoding = "UTF-8");
