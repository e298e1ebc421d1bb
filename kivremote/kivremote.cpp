// The remote-object message format and the client side: writing and reading
// one message, the "remoteobject" proxy and the client calls, the per-launch
// token handshake and the debugging trace. A client call makes one
// connection, proves it knows the peer's token and has the peer prove it too,
// writes one request, reads one response and closes. On the
// main thread the read runs on a helper thread while the main thread keeps
// answering the peer's requests that allow it (flag bit 0 clear).

#include "kivremote/kivremote.h"
#include "kivremote/stream.h"

#include "core/internal/callcast.h"
#include "kiv/class.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "system/cryptolib.h"
#include "system/localsocket.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// Packs a selector, atoms and optional raw bytes into a text line plus a body, parses them back,
// and builds calls on remote objects from that. A proxy holds an address and the peer's id for an
// object; method and attribute calls put that id and a name ahead of the caller's atoms. Calls
// pass through exchange, which reads the address's token file, runs the handshake, sends the
// request and checks the shape of the reply. A read on the main thread shares a stack record with
// its helper thread under the server's lock. kivremote_init must have run before a proxy is
// allocated, since it sets the class they are made from.
void kivserver_initclass(void);

namespace {

std::atomic<bool> g_debug{false};
kivclass *g_remoteobject_class = nullptr;
// Guards g_value_classes alone. It is held just for the insert or the lookup, not while an object
// is being created.
std::mutex g_value_lock;
std::set<symbol *> g_value_classes;  // classes a peer may hand back by value

// The trailing space is part of the word, so a prefix comparison checks the separator as well.
constexpr const char *kChallengeWord = "kivchallenge ";
constexpr const char *kProofWord = "kivproof ";
// These lengths count hex characters, two per byte: a token is 32 random bytes, a nonce 16, and a
// proof the 32 bytes of an HMAC-SHA256. Both ends compare line lengths against them, so they have
// to agree.
constexpr size_t kTokenHex = 64;
constexpr size_t kNonceHex = 32;
constexpr size_t kProofHex = 64;

// Writes the high half of each byte first, in lowercase: 0x3f gives "3f". The case matters because
// is_hex accepts lowercase digits only and proofs are compared byte by byte.
std::string to_hex(const unsigned char *bytes, size_t count)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

// Writes the shortest text, from 6 digits up, that reads back as the same double, and makes sure
// that it cannot be mistaken for an integer.
void append_float(std::string *out, double d)
{
    char buf[64];
    if (std::isnan(d) || std::isinf(d)) {
        // Infinities are written as numbers that read back as infinities.
        snprintf(buf, sizeof buf, "%s", std::isnan(d) ? "nan" : (d > 0 ? "1e999" : "-1e999"));
        *out += buf;
        return;
    }
    // 17 significant digits identify any double, so the loop ends with an exact text at the latest
    // there. 0.1 already succeeds at 6 digits and goes out as "0.1" rather than as a long tail of
    // digits.
    for (int precision = 6; precision <= 17; ++precision) {
        snprintf(buf, sizeof buf, "%.*g", precision, d);
        if (strtod(buf, nullptr) == d)
            break;
    }
    *out += buf;
    // Without a point or an exponent, word_toatom would read the number as an integer and the atom
    // would change type: 3.0 prints as "3" and is sent as "3.".
    if (!strpbrk(buf, ".e"))
        *out += ".";
}

// Puts a backslash before quotes and backslashes, which remote_text_toatoms takes off again.
// Quoting each symbol also keeps one named 12 a symbol, and lets names hold spaces, commas and
// semicolons.
void append_quoted(std::string *out, const char *s)
{
    *out += '"';
    for (; *s; ++s) {
        if (*s == '"' || *s == '\\')
            *out += '\\';
        *out += *s;
    }
    *out += '"';
}

// A bare word: an integer, a float, or else a symbol.
void word_toatom(const std::string &w, atom *a)
{
    const char *s = w.c_str();
    char *end = nullptr;
    errno = 0;
    long long n = strtoll(s, &end, 10);
    // The whole word has to be consumed without overflow. "12" becomes an integer, while
    // "9223372036854775808" sets errno and drops through to the float branch.
    if (*s && end && *end == 0 && errno == 0) {
        atom_setlong(a, n);
        return;
    }
    // strtod also accepts words such as "inf" and "nan", so the word must begin like a number
    // before its result counts. "-.5" passes, whereas "-" and "nan" stay symbols.
    bool numeric = (*s >= '0' && *s <= '9') || ((*s == '-' || *s == '+' || *s == '.') &&
                                                (s[1] == '.' || (s[1] >= '0' && s[1] <= '9')));
    // The range error is deliberately not tested here: "1e999" overflows to infinity, which is how
    // append_float sends one.
    double d = strtod(s, &end);
    if (numeric && end && *end == 0) {
        atom_setfloat(a, d);
        return;
    }
    atom_setsym(a, gensym(s));
}

}  // namespace

symbol *remote_sym(const char *name) { return gensym(name); }

// Joins the atoms with single spaces in the form that remote_text_toatoms reads. Integer 5, float
// 5 and symbol a"b become 5 5. "a\"b". A null argv gives an empty text.
std::string remote_atoms_totext(long argc, const atom *argv)
{
    std::string out;
    for (long i = 0; argv && i < argc; ++i) {
        if (i)
            out += ' ';
        const atom *a = argv + i;
        switch (atom_gettype(a)) {
        case ATOM_LONG: {
            char buf[32];
            snprintf(buf, sizeof buf, "%" PRId64, atom_getlong(a));
            out += buf;
            break;
        }
        case ATOM_FLOAT:
            append_float(&out, atom_getfloat(a));
            break;
        case ATOM_SYM: {
            symbol *s = atom_getsym(a);
            append_quoted(&out, s && s->name ? s->name : "");
            break;
        }
        case ATOM_SEMI:
            out += ';';
            break;
        case ATOM_COMMA:
            out += ',';
            break;
        default:
            // Objects and placeholders have no text a peer could use.
            out += '0';
            break;
        }
    }
    return out;
}

// Splits text into atoms and hands them over in a sysmem block that the caller frees. Empty text
// succeeds with a null block and a count of zero. On a parse failure the outputs are left as they
// were, so callers clear them first, as remote_parseheader does.
bool remote_text_toatoms(const char *text, long *argc, atom **argv)
{
    std::vector<atom> atoms;
    const char *p = text;
    while (p && *p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        // Checked before each further atom is parsed, so the peer's text cannot grow the vector
        // beyond kRemoteMaxAtoms.
        if ((long)atoms.size() >= kRemoteMaxAtoms)
            return false;
        atom a;
        if (*p == '"') {
            std::string w;
            ++p;
            while (*p && *p != '"') {
                // The backslash is dropped and the character after it taken literally, so an
                // escaped quote does not end the symbol.
                if (*p == '\\' && p[1])
                    ++p;
                w += *p++;
            }
            // The text ended inside a quoted symbol, which fails the whole list instead of
            // yielding a shortened name.
            if (*p != '"')
                return false;
            ++p;
            atom_setsym(&a, gensym(w.c_str()));
        } else if (*p == ';' || *p == ',') {
            // Bare separators become atoms of their own and end a word without needing a space:
            // "a;b" gives three atoms. Within quotes they are ordinary characters.
            a.type = (short)(*p == ';' ? ATOM_SEMI : ATOM_COMMA);
            a.value.integer = 0;
            ++p;
        } else {
            std::string w;
            while (*p && *p != ' ' && *p != '\t' && *p != ';' && *p != ',')
                w += *p++;
            word_toatom(w, &a);
        }
        atoms.push_back(a);
    }
    *argc = (long)atoms.size();
    *argv = nullptr;
    if (!atoms.empty()) {
        *argv = (atom *)sysmem_newptr((long)(atoms.size() * sizeof(atom)));
        if (!*argv) {
            *argc = 0;
            return false;
        }
        // A plain byte copy is enough because atoms hold values or pointers; symbols are interned
        // and shared, not owned by the list.
        memcpy(*argv, atoms.data(), atoms.size() * sizeof(atom));
    }
    return true;
}

// Reads a decimal number at *p; false when there is none or it is out of
// range. Leaves *p after the digits.
static bool read_number(const char **p, long *out)
{
    char *end = nullptr;
    errno = 0;
    long n = strtol(*p, &end, 10);
    // strtol itself accepts leading blanks and a sign, so a negative number gets through here and
    // callers that cannot use one must check for it.
    if (end == *p || errno)
        return false;
    *out = n;
    *p = end;
    return true;
}

// Takes apart a line such as: remote flags 1 content-length 12 message foo 1 2. That gives flags
// 1, a content length of 12, selector foo and two atoms. The flags and the length are optional but
// must come in this order. The line has to end in a zero byte, because the string functions rely
// on it. Returns 0 or -1, and fields found before a failure stay set in the header.
long remote_parseheader(const char *line, long length, RemoteHeader *h, long *argc, atom **argv)
{
    *h = RemoteHeader();
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    if (!line || memchr(line, 0, (size_t)length))
        return -1;  // an embedded zero byte makes the text ambiguous
    const char *p = strstr(line, "remote ");
    if (!p)
        return -1;
    // Set before the rest is parsed, so the caller can tell a line without the word "remote " from
    // one that has it but is malformed.
    h->has_remote = true;
    p += 7;
    if (!strncmp(p, "flags ", 6)) {
        p += 6;
        if (!read_number(&p, &h->flags))
            return -1;
        // At least one space must follow the flags; p moves past it so that the next comparison
        // starts exactly at "content-length ".
        const char *space = strchr(p, ' ');
        if (!space)
            return -1;
        p = space + 1;
    }
    if (!strncmp(p, "content-length ", 15)) {
        p += 15;
        long n = 0;
        // A negative length is refused here, because the value later sizes a block and a read.
        if (!read_number(&p, &n) || n < 0)
            return -1;
        h->contentlength = n;
    }
    const char *m = strstr(p, "message ");
    if (!m)
        return -1;
    m += 8;
    size_t run = strcspn(m, " ");
    // The selector is cut at 2047 bytes, but rest is still found from the full run, so a long name
    // does not spill into the arguments.
    std::string sel(m, run < 2047 ? run : 2047);
    h->selector = gensym(sel.c_str());
    const char *rest = m + run;
    // Arguments are parsed only if the caller can take both the count and the block. A selector
    // with nothing after it leaves the count at zero.
    if (*rest == ' ' && argc && argv) {
        if (!remote_text_toatoms(rest + 1, argc, argv))
            return -1;
    }
    return 0;
}

// Any nonzero value turns the trace on. The flag is atomic because secondary threads test it too.
KIV_EXPORT void kivremote_setdebug(long on) { g_debug = on != 0; }

// Formats one trace line under a time stamp and two spaces per indent level. The body is cut at
// 2047 characters. With tracing off it returns before formatting, though the caller's arguments
// have been evaluated by then.
KIV_EXPORT void kivremote_cpost(long indent, const char *fmt, ...)
{
    if (!g_debug || !fmt)
        return;
    char body[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(body, sizeof body, fmt, ap);
    va_end(ap);
    timeval tv;
    gettimeofday(&tv, nullptr);
    std::string head = "KIV (" + std::to_string((long)tv.tv_sec) + ".";
    char micro[16];
    snprintf(micro, sizeof micro, "%6d", (int)tv.tv_usec);
    head += micro;
    head += "): ";
    for (long i = 0; i < indent; ++i)
        head += "  ";
    // The finished text is passed as an argument rather than as the format, so percent signs in a
    // traced message are not interpreted.
    cpost("%s%s", head.c_str(), body);
}

// Builds the line that remote_parseheader reads and, when there are content bytes, appends them as
// they are. Returns 0 once everything was written, otherwise -1. Symbol foo with the integer 5 and
// no flags goes out as: remote message foo 5, followed by CR LF.
KIV_EXPORT long kivremote_sendmessage(void *connection, symbol *s, long argc, atom *argv,
                                      long flags, long contentlength, const char *content)
{
    if (!connection || !s || !s->name)
        return -1;
    // The whole message goes out in one write, so that a peer that has gone
    // meanwhile costs one failed write; the selector is written whole,
    // however long.
    std::string header = "remote ";
    if (flags)
        header += "flags " + std::to_string(flags) + " ";
    // Content needs both a pointer and a positive length. Otherwise no length is announced, so the
    // peer does not wait for bytes that will not come.
    bool has_content = content && contentlength > 0;
    if (has_content)
        header += "content-length " + std::to_string(contentlength) + " ";
    header += "message ";
    header += s->name;
    if (argc > 0 && argv)
        header += " ";
    std::string text = argc > 0 && argv ? remote_atoms_totext(argc, argv) : std::string();
    kivremote_cpost(0, "kivremote_sendmessage: (%s thread) [%s%s]\n",
                    systhread_ismainthread() ? "main" : "secondary", header.c_str(), text.c_str());
    std::string bytes = header + text + "\r\n";
    if (has_content) {
        // The content is appended by length and may hold zero bytes. The CR LF after it is not
        // counted in content-length; it reaches the next line read as an empty line, which
        // remote_readnonempty skips.
        bytes.append(content, (size_t)contentlength);
        bytes += "\r\n";
    }
    // A short write counts as a failure, since the peer would be left with part of a message.
    long err =
        conn_write(connection, bytes.data(), (long)bytes.size()) == (long)bytes.size() ? 0 : -1;
    kivremote_cpost(0, "kivremote_sendmessage: out err=%d\n", (int)err);
    return err;
}

// Calls readline until it gives a line with text or an error. On success the caller owns the line
// and frees it with sysmem_freeptr; on an error the text is null and the reader's own code is
// returned. Taking the reader as a function lets whole messages and the length-bounded handshake
// share this loop.
long remote_readnonempty(const std::function<long(char **, long *)> &readline, char **text,
                         long *length)
{
    *text = nullptr;
    *length = 0;
    for (;;) {
        char *line = nullptr;
        long len = 0;
        long err = readline(&line, &len);
        if (err) {
            if (line)
                sysmem_freeptr(line);
            *length = 0;
            return err;
        }
        if (len > 0) {
            *text = line;
            *length = len;
            return 0;
        }
        // An empty line still comes with a block of its own, which must go before the next round
        // overwrites the pointer.
        sysmem_freeptr(line);
    }
}

namespace {

// Reads one header line and its content on the calling thread. Outputs other than s may be null.
// After success the caller owns the atoms and the content; after a bad header or a failed body
// read those outputs are cleared again, so nothing is left to free.
long readmessage_direct(void *connection, symbol **s, long *argc, atom **argv, long *flags,
                        long *contentlength, char **content)
{
    char *line = nullptr;
    long length = 0;
    // Leading empty lines are skipped; a failed line read ends the call.
    long err = remote_readnonempty(
        [connection](char **text, long *len) { return conn_readline(connection, text, len); },
        &line, &length);
    if (err)
        return err;
    RemoteHeader h;
    long found = remote_parseheader(line, length, &h, argc, argv);
    sysmem_freeptr(line);
    // No arguments can have been parsed without the leading word, so there is nothing to release
    // at this point.
    if (!h.has_remote)
        return -1;
    if (h.contentlength > kRemoteMaxContent)
        found = -1;  // never sized from the peer beyond the bound
    else if (h.contentlength > 0) {
        // The extra byte holds the terminating zero set below, which lets text content be used as
        // a C string. It is not included in the reported length.
        char *block = (char *)sysmem_newptr(h.contentlength + 1);
        // The body is read even if the caller did not ask for it, so that the connection stands
        // behind this message afterwards. Fewer bytes than announced make the whole message fail.
        if (!block || conn_read(connection, block, h.contentlength) != h.contentlength) {
            if (block)
                sysmem_freeptr(block);
            found = -1;
        } else {
            block[h.contentlength] = 0;
            if (content)
                *content = block;
            else
                sysmem_freeptr(block);
            if (contentlength)
                *contentlength = h.contentlength;
        }
    }
    // Common way out for a malformed header, an oversized length and a failed body read. The
    // arguments may already be parsed by then, so both blocks are released here.
    if (found != 0) {
        if (argv && *argv) {
            sysmem_freeptr(*argv);
            *argv = nullptr;
        }
        if (argc)
            *argc = 0;
        if (content && *content) {
            sysmem_freeptr(*content);
            *content = nullptr;
        }
        if (contentlength)
            *contentlength = 0;
        return -1;
    }
    *s = h.selector;
    if (flags)
        *flags = h.flags;
    return 0;
}

// Carries the arguments and results of a read between the main thread and its helper. It lives on
// the main thread's stack, so the helper must be joined before kivremote_readmessage leaves that
// block.
struct ClientRead {
    void *connection;
    symbol *s = nullptr;
    long argc = 0;
    atom *argv = nullptr;
    long flags = 0, contentlength = 0;
    char *content = nullptr;
    // Record which outputs the caller passed, so that the helper hands null for the others and no
    // block is made that nobody would free.
    bool want_argv, want_flags, want_content;
    long result = -1;
    bool done = false;  // under the server's mutex
};

// Runs the blocking read and then reports its end. The results are stored before done is set under
// the lock, so whoever sees done true can also read them.
void *client_read_thread(void *arg)
{
    auto *r = (ClientRead *)arg;
    r->result =
        readmessage_direct(r->connection, &r->s, r->want_argv ? &r->argc : nullptr,
                           r->want_argv ? &r->argv : nullptr, r->want_flags ? &r->flags : nullptr,
                           &r->contentlength, r->want_content ? &r->content : nullptr);
    // Setting done and signalling under the server's lock keeps the signal from falling between
    // the main thread's test and its wait.
    kivserver_lock();
    r->done = true;
    kivserver_signal();
    kivserver_unlock();
    return nullptr;
}

// Numbers the reads so that the "in" and "out" trace lines of overlapping calls can be matched.
std::atomic<int> g_readcount{0};

}  // namespace

// Clears the outputs, then reads one message, either directly or through a helper thread. s and
// the connection are required. Blocks returned in argv and content belong to the caller.
KIV_EXPORT long kivremote_readmessage(void *connection, symbol **s, long *argc, atom **argv,
                                      long *flags, long *contentlength, char **content)
{
    if (argc)
        *argc = 0;
    if (argv)
        *argv = nullptr;
    if (flags)
        *flags = 0;
    if (contentlength)
        *contentlength = 0;
    if (content)
        *content = nullptr;
    if (!s || !connection)
        return -1;
    *s = nullptr;
    int call = ++g_readcount;
    long err;
    bool main = systhread_ismainthread();
    kivremote_cpost(0, "kivremote_readmessage in(%d): called on %s thread\n", call,
                    main ? "main" : "secondary");
    // The helper is needed only on the main thread with a server present; in any other case there
    // are no requests to keep answering, and the read may simply block here.
    if (!main || !kivserver_exists()) {
        err = readmessage_direct(connection, s, argc, argv, flags, contentlength, content);
    } else {
        // The peer may be waiting on a request of its own: keep answering
        // those that allow it while the read runs elsewhere.
        ClientRead r;
        r.connection = connection;
        r.want_argv = argc && argv;
        r.want_flags = flags != nullptr;
        r.want_content = content != nullptr;
        t_systhread thread = nullptr;
        // If no thread can be started, the read still takes place on this one, but the peer's
        // requests go unanswered until it ends.
        if (systhread_create(as_method(client_read_thread), &r, 0, 0, 0, &thread) != 0) {
            err = readmessage_direct(connection, s, argc, argv, flags, contentlength, content);
        } else {
            for (;;) {
                // Called without the lock held. Each turn answers what is pending first, then
                // decides under the lock whether to sleep.
                kivserver_serviceconnections(1);
                kivserver_lock();
                bool done = r.done;
                // Sleeps only if the read is unfinished and no permitted request is waiting.
                // Dropping the second test could leave both sides waiting: the peer for its
                // answer, this thread for the response.
                if (!done && kivserver_pendingallowed() == 0)
                    kivserver_wait();
                // Read again because the helper may have finished during the wait. A wake-up for
                // any other cause just starts another turn.
                done = r.done;
                kivserver_unlock();
                if (done)
                    break;
            }
            unsigned int ignored = 0;
            // After the join the helper no longer touches r, so its results can be copied out and
            // the record may leave scope.
            systhread_join(thread, &ignored);
            err = r.result;
            *s = r.s;
            if (r.want_argv) {
                *argc = r.argc;
                *argv = r.argv;
            }
            if (flags)
                *flags = r.flags;
            if (contentlength)
                *contentlength = r.contentlength;
            if (content)
                *content = r.content;
        }
    }
    kivremote_cpost(
        0, "kivremote_readmessage out(%d): err=%d s=%s argc=%d flags=%d contentlength=%d\n", call,
        (int)err, *s ? (*s)->name : "(null)", argc ? (int)*argc : 0, flags ? (int)*flags : 0,
        contentlength ? (int)*contentlength : 0);
    return err;
}

// ---- Token ----

std::string remote_token_new(void)
{
    unsigned char bytes[kTokenHex / 2];
    size_t got = 0;
    while (got < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from where the last call stopped.
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        got += (size_t)n;
    }
    std::string out = to_hex(bytes, sizeof bytes);
    explicit_bzero(bytes, sizeof bytes);
    return out;
}

// Names the token file for a listening port or a local name inside the runtime folder: port 7400
// gives tcp-7400.token, name foo gives foo.token. The client reaches the same function through
// remote_token_path, so both sides arrive at one file. Empty means that no path can be formed.
std::string remote_token_path_listen(long port, symbol *name)
{
    std::string folder = kiv::localsocket::runtime_folder();
    if (folder.empty())
        return {};
    if (port > 0)
        return folder + "/tcp-" + std::to_string(port) + ".token";
    // A slash would let the name lead out of the runtime folder.
    if (!name || !name->name || !*name->name || strchr(name->name, '/'))
        return {};
    return folder + "/" + name->name + ".token";
}

std::string remote_token_path(symbol *address)
{
    if (!address || !address->name)
        return {};
    std::string text = address->name;
    size_t scheme = text.find("://");
    if (scheme != std::string::npos)
        text = text.substr(scheme + 3);
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return remote_token_path_listen(0, gensym(text.c_str()));
    return remote_token_path_listen(strtol(text.c_str() + colon + 1, nullptr, 10), nullptr);
}

// Replaces the token file with a new one that only its owner can read and write. Returns false,
// with no partial file kept, if any step after creation fails.
bool remote_token_write(const std::string &path, const std::string &token)
{
    if (path.empty() || token.empty())
        return false;
    // An earlier file has to go first, because O_EXCL refuses to open one that exists. If
    // something reappears at the path in between, the open fails instead of writing into it.
    unlink(path.c_str());
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The mode given to open is reduced by the umask; fchmod sets exactly 0600, the form
    // remote_token_read insists on.
    bool ok =
        fchmod(fd, 0600) == 0 && write(fd, token.data(), token.size()) == (ssize_t)token.size();
    close(fd);
    if (!ok)
        unlink(path.c_str());
    return ok;
}

// Returns the 64 characters of the token, or an empty string if the file is absent, too short or
// fails a check. The checks use the open descriptor, so they apply to the very file that is read.
// Mode 0644 is refused, since 0644 & 077 leaves 044.
std::string remote_token_read(const std::string &path)
{
    if (path.empty())
        return {};
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    struct stat st;
    char buf[kTokenHex];
    std::string out;
    // Only a private file of our own is believed.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0 && read(fd, buf, sizeof buf) == (ssize_t)sizeof buf)
        out.assign(buf, sizeof buf);
    close(fd);
    return out;
}

// Takes the first 32 of 64 fresh hex characters, that is 16 random bytes. Empty if no random bytes
// were available.
std::string remote_nonce(void)
{
    std::string hex = remote_token_new();
    return hex.empty() ? hex : hex.substr(0, kNonceHex);
}

// Computes an HMAC-SHA256 over "role challenge nonce" and returns it as 64 hex characters. The key
// is the token's hex text itself, not the bytes it encodes. The role differs for the two sides, so
// one side's proof cannot be sent back as the other's. Returns an empty string if the token has
// the wrong length or the library or the HMAC fails; proof_matches rejects that.
std::string remote_proof(const std::string &token, const char *role, const std::string &challenge,
                         const std::string &nonce)
{
    if (token.size() != kTokenHex)
        return {};
    std::string message = std::string(role) + " " + challenge + " " + nonce;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const kiv_cryptolib *cl = cryptolib_load();
    if (!cl || !cl->HMAC(cl->EVP_sha256(), token.data(), (int)token.size(),
                         (const unsigned char *)message.data(), message.size(), mac, &length))
        return {};
    return to_hex(mac, length);
}

namespace {

// One handshake line: bounded in length, within the connection's deadline.
bool handshake_line(void *connection, std::string *line)
{
    char *text = nullptr;
    long length = 0, taken = 0;
    long err = remote_readnonempty(
        [&](char **t, long *len) {
            // Reads a byte at a time so that nothing after the line is taken from the connection;
            // what follows belongs to the next read.
            return remote_readline(
                [&](char *c) {
                    // Past the limit it reports 0 bytes, as at the end of the stream. The counter
                    // runs on across skipped empty lines, so a run of them is bounded too.
                    return ++taken > kRemoteMaxProofLine ? 0 : conn_read(connection, c, 1);
                },
                t, len);
        },
        &text, &length);
    if (text) {
        if (err == 0)
            line->assign(text, (size_t)length);
        explicit_bzero(text, (size_t)length);
        sysmem_freeptr(text);
    }
    return err == 0;
}

bool is_hex(const std::string &s, size_t count)
{
    return s.size() == count && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// An empty expected proof means that it could not be computed, and it must not match an empty
// reply. Lengths are compared first because CRYPTO_memcmp needs equal ones; its running time does
// not depend on where the bytes differ.
bool proof_matches(const std::string &got, const std::string &expected)
{
    const kiv_cryptolib *cl = expected.empty() ? nullptr : cryptolib_load();
    return cl && got.size() == expected.size() &&
           cl->CRYPTO_memcmp(got.data(), expected.data(), expected.size()) == 0;
}

bool send_line(void *connection, const std::string &line)
{
    std::string bytes = line + "\r\n";
    return conn_write(connection, bytes.data(), (long)bytes.size()) == (long)bytes.size();
}

}  // namespace

// First step of the handshake, sent by the accepting side. The same challenge must then be given
// to remote_handshake_server, which checks the client's proof against it.
bool remote_challenge_send(void *connection, const std::string &challenge)
{
    return challenge.size() == kNonceHex &&
           send_line(connection, std::string(kChallengeWord) + challenge);
}

// Checks the client's proof and answers with its own. Returns 1 when both steps went through, -1
// when a line arrived but was malformed or wrong, and 0 when an argument has the wrong length or
// the connection failed.
int remote_handshake_server(void *connection, const std::string &token,
                            const std::string &challenge)
{
    if (challenge.size() != kNonceHex || token.size() != kTokenHex)
        return 0;
    std::string line;
    if (!handshake_line(connection, &line))
        return 0;
    size_t word = strlen(kProofWord);
    // The length is tested first, so the fixed positions below exist. The line is 9 characters of
    // word, 32 of nonce, a space and 64 of proof, 106 in all.
    bool ok = line.size() == word + kNonceHex + 1 + kProofHex &&
              !line.compare(0, word, kProofWord) && line[word + kNonceHex] == ' ';
    std::string nonce = ok ? line.substr(word, kNonceHex) : std::string();
    ok = ok && is_hex(nonce, kNonceHex) &&
         proof_matches(line.substr(word + kNonceHex + 1),
                       remote_proof(token, "client", challenge, nonce));
    // The server's proof is sent only after this test, so a peer that does not know the token gets
    // none computed from it.
    if (!ok)
        return -1;
    return send_line(connection,
                     std::string(kProofWord) + remote_proof(token, "server", challenge, nonce))
               ? 1
               : 0;
}

// Counterpart of remote_handshake_server: waits for the challenge, sends a nonce with the client's
// proof, then checks the server's. Returns 0 only if all of that succeeds. The fresh nonce ties
// the server's answer to this connection, so a recorded one would not match.
long remote_handshake_client(void *connection, const std::string &token)
{
    if (token.size() != kTokenHex)
        return -1;
    // One deadline covers the whole handshake. The steps below sit in nested conditions without an
    // early return, so the reset at the end is reached on failure as well.
    conn_setdeadline(connection, kRemoteHandshakeMs);
    std::string line, nonce = remote_nonce();
    size_t word = strlen(kChallengeWord);
    long err = -1;
    if (!nonce.empty() && handshake_line(connection, &line) && line.size() == word + kNonceHex &&
        !line.compare(0, word, kChallengeWord) && is_hex(line.substr(word), kNonceHex)) {
        std::string challenge = line.substr(word);
        if (send_line(connection, std::string(kProofWord) + nonce + " " +
                                      remote_proof(token, "client", challenge, nonce)) &&
            handshake_line(connection, &line) && !line.compare(0, strlen(kProofWord), kProofWord) &&
            proof_matches(line.substr(strlen(kProofWord)),
                          remote_proof(token, "server", challenge, nonce)))
            err = 0;
    }
    // Put back to 0 so that the handshake's limit does not carry over to the request and its
    // response, which may take longer.
    conn_setdeadline(connection, 0);
    return err;
}

// ---- Client ----

namespace {

using t_ro = _remoteobject;

// One exchange: connect, token, request, response, close. The response's
// atoms are the caller's; content only when asked for.
long exchange(symbol *address, symbol *request, long argc, atom *argv, long flags,
              long contentlength, const char *content, symbol *expected, long min_atoms,
              long *rargc, atom **rargv, long *rcontentlength, char **rcontent)
{
    *rargc = 0;
    *rargv = nullptr;
    // Without a token there is nothing to prove: whoever holds the port or
    // the name is not even connected to.
    std::string token = remote_token_read(remote_token_path(address));
    if (token.empty()) {
        kivremote_cpost(0, "remoteobject_createconnection: no token for the address\n");
        return -1;
    }
    void *c = conn_new();
    if (!c) {
        explicit_bzero(token.data(), token.size());
        return -1;
    }
    kivremote_cpost(0, "remoteobject_createconnection: calling connect\n");
    // The request is sent only after both sides have proved the token. The local copy is wiped
    // right after the handshake, whether it succeeded or not.
    bool proved = conn_connect(c, address) == 0 && remote_handshake_client(c, token) == 0;
    explicit_bzero(token.data(), token.size());
    if (!proved ||
        kivremote_sendmessage(c, request, argc, argv, flags, contentlength, content) != 0) {
        object_free(c);
        return -1;
    }
    symbol *s = nullptr;
    long err = kivremote_readmessage(c, &s, rargc, rargv, nullptr, rcontentlength, rcontent);
    object_free(c);
    // Symbols are interned, so comparing pointers compares names. Callers pass a min_atoms of at
    // least 1, which is what allows the first atom to be examined below.
    if (err == 0 && (s != expected || *rargc < min_atoms))
        err = -1;
    // Each reply begins with an integer error code, and callers read it without checking its type
    // again.
    if (err == 0 && atom_gettype(*rargv) != ATOM_LONG)
        err = -1;
    // A reply of the wrong shape may still have brought blocks with it, so they are freed here; on
    // failure the caller has nothing to release.
    if (err != 0) {
        if (*rargv)
            sysmem_freeptr(*rargv);
        *rargv = nullptr;
        *rargc = 0;
        if (rcontent && *rcontent) {
            sysmem_freeptr(*rcontent);
            *rcontent = nullptr;
        }
        return -1;
    }
    return 0;
}

// A reply carries the request's name with a suffix: object_get is answered by object_get_response.
symbol *response_of(const char *request)
{
    return gensym((std::string(request) + "_response").c_str());
}

// Runs kivremote_init first because the class pointer is null until then. An id of 0 marks a proxy
// that does not yet stand for a peer object.
void *remoteobject_alloc(symbol *address)
{
    kivremote_init();
    t_ro *x = (t_ro *)object_alloc(g_remoteobject_class);
    if (x) {
        x->address = address;
        x->id = 0;
    }
    return x;
}

// Tells the peer to release the object behind the id. This is a full exchange, so freeing a proxy
// can block on the connection. The outcome is ignored, as the proxy goes away in any case. With id
// 0 nothing is sent.
void remoteobject_free(t_ro *x)
{
    if (!x->id)
        return;
    atom a;
    atom_setlong(&a, x->id);
    long rargc;
    atom *rargv;
    if (exchange(x->address, gensym("object_free"), 1, &a, 0, 0, nullptr,
                 response_of("object_free"), 1, &rargc, &rargv, nullptr, nullptr) == 0)
        sysmem_freeptr(rargv);
}

// Makes a proxy for a request answered with an error and an id.
void *proxy_call(const char *address, const char *request, long argc, atom *argv, long flags,
                 long contentlength, const char *content)
{
    if (!address)
        return nullptr;
    // The proxy is made before the request goes out, so running out of memory here does not leave
    // the peer with an object that nobody refers to.
    t_ro *x = (t_ro *)remoteobject_alloc(gensym(address));
    if (!x)
        return nullptr;
    long rargc;
    atom *rargv;
    if (exchange(x->address, gensym(request), argc, argv, flags, contentlength, content,
                 response_of(request), 2, &rargc, &rargv, nullptr, nullptr) != 0) {
        object_free(x);
        return nullptr;
    }
    long err = (long)atom_getlong(rargv);
    long id = atom_gettype(rargv + 1) == ATOM_LONG ? (long)atom_getlong(rargv + 1) : 0;
    sysmem_freeptr(rargv);
    // A reply of 0 17 gives a proxy with id 17, whereas 0 0 or a nonzero error gives null. The id
    // is still 0 when the proxy is freed here, so its destructor sends nothing.
    if (err != 0 || id <= 0) {
        object_free(x);
        return nullptr;
    }
    x->id = id;
    return x;
}

// The id and the name as the first two atoms, then the caller's.
std::vector<atom> with_head(t_ro *x, symbol *s, long argc, atom *argv)
{
    std::vector<atom> v(2);
    atom_setlong(&v[0], x->id);
    atom_setsym(&v[1], s);
    for (long i = 0; argv && i < argc; ++i)
        v.push_back(argv[i]);
    return v;
}

// The class is compared before the cast, so the id is read only from a real proxy. Objects of
// other classes, null and proxies without an id are refused.
bool proxy_ok(void *ro)
{
    return ro && object_classname_compare(ro, gensym("remoteobject")) && ((t_ro *)ro)->id != 0;
}

}  // namespace

// Permits replies to create objects of this class here. Naming a class twice has no further
// effect; a null or empty name returns -1.
KIV_EXPORT long remote_object_allowvalueclass(symbol *class_name)
{
    if (!class_name || !class_name->name || !*class_name->name)
        return -1;
    std::lock_guard<std::mutex> lock(g_value_lock);
    g_value_classes.insert(class_name);
    return 0;
}

// Asks the peer to create an object and returns a proxy for it, or null. The namespace and the
// class travel as the first two atoms, ahead of the constructor arguments.
KIV_EXPORT void *remote_object_new_typed_flags(const char *address, symbol *name_space,
                                               symbol *class_name, long argc, atom *argv,
                                               long flags, long contentlength, const char *content)
{
    if (!name_space || !class_name)
        return nullptr;
    std::vector<atom> v(2);
    atom_setsym(&v[0], name_space);
    atom_setsym(&v[1], class_name);
    for (long i = 0; argv && i < argc; ++i)
        v.push_back(argv[i]);
    return proxy_call(address, "object_new_typed", (long)v.size(), v.data(), flags, contentlength,
                      content);
}

KIV_EXPORT void *remote_object_new_typed(const char *address, symbol *name_space,
                                         symbol *class_name, long argc, atom *argv,
                                         long contentlength, const char *content)
{
    return remote_object_new_typed_flags(address, name_space, class_name, argc, argv, 0,
                                         contentlength, content);
}

// Asks for an object by name and returns a proxy for the id in the reply. Null when the name is
// missing, the exchange fails or the peer reports an error.
KIV_EXPORT void *remote_object_get_flags(const char *address, symbol *s, long flags,
                                         long contentlength, const char *content)
{
    if (!s)
        return nullptr;
    atom a;
    atom_setsym(&a, s);
    return proxy_call(address, "object_get", 1, &a, flags, contentlength, content);
}

KIV_EXPORT void *remote_object_get(const char *address, symbol *s, long contentlength,
                                   const char *content)
{
    return remote_object_get_flags(address, s, 0, contentlength, content);
}

// Calls a method on the peer's object. The reply holds an error code and perhaps one result atom;
// if content comes with it, that atom names a class and the content is the object's serialized
// state. Returns the peer's error, or -1 for a local failure. An object placed in result belongs
// to the caller.
KIV_EXPORT long remote_object_method_typed_flags(void *ro, symbol *s, long argc, atom *argv,
                                                 atom *result, long flags, long contentlength,
                                                 const char *content)
{
    // Set to none before anything can fail, so a caller that looks at result after an error does
    // not find an old value.
    if (result)
        atom_setlong(result, 0), result->type = ATOM_NONE;
    if (!proxy_ok(ro) || !s)
        return -1;
    t_ro *x = (t_ro *)ro;
    std::vector<atom> v = with_head(x, s, argc, argv);
    long rargc, rlen = 0;
    atom *rargv;
    char *rcontent = nullptr;
    if (exchange(x->address, gensym("object_method_typed"), (long)v.size(), v.data(), flags,
                 contentlength, content, response_of("object_method_typed"), 1, &rargc, &rargv,
                 &rlen, &rcontent) != 0)
        return -1;
    long err = (long)atom_getlong(rargv);
    if (result && rargc >= 2) {
        if (rcontent) {
            // The class name comes from the peer, so it is looked up in g_value_classes before an
            // object is made. A class not listed there ends in -1 without its constructor running.
            symbol *cls = atom_getsym(rargv + 1);
            if (cls && cls->name && *cls->name) {
                bool allowed;
                {
                    std::lock_guard<std::mutex> lock(g_value_lock);
                    allowed = g_value_classes.count(cls) != 0;
                }
                // Made without arguments: every constructor word is zero, so a
                // constructor that takes a text, a count or atoms sees none.
                object *o = allowed
                                ? (object *)object_new(_sym_nobox, cls, nullptr, nullptr, nullptr)
                                : nullptr;
                if (!o) {
                    err = -1;
                } else {
                    // The length goes first and the bytes second. The content block is freed
                    // below, once the method has returned.
                    long e =
                        (long)object_method(o, gensym("deserializeblob"), (void *)rlen, rcontent);
                    if (e) {
                        err = e;
                        object_free(o);
                    } else {
                        atom_setobj(result, o);
                    }
                }
            }
        } else {
            *result = rargv[1];
        }
    }
    if (rcontent)
        sysmem_freeptr(rcontent);
    sysmem_freeptr(rargv);
    return err;
}

KIV_EXPORT long remote_object_method_typed(void *ro, symbol *s, long argc, atom *argv, atom *result,
                                           long contentlength, const char *content)
{
    return remote_object_method_typed_flags(ro, s, argc, argv, result, 0, contentlength, content);
}

// Sets an attribute on the peer's object to the given atoms. One reply atom is enough, as only the
// error code is used.
KIV_EXPORT long remote_object_attr_setvalueof_flags(void *ro, symbol *s, long argc, atom *argv,
                                                    long flags, long contentlength,
                                                    const char *content)
{
    if (!proxy_ok(ro) || !s)
        return -1;
    t_ro *x = (t_ro *)ro;
    std::vector<atom> v = with_head(x, s, argc, argv);
    long rargc;
    atom *rargv;
    if (exchange(x->address, gensym("object_attr_setvalueof"), (long)v.size(), v.data(), flags,
                 contentlength, content, response_of("object_attr_setvalueof"), 1, &rargc, &rargv,
                 nullptr, nullptr) != 0)
        return -1;
    long err = (long)atom_getlong(rargv);
    sysmem_freeptr(rargv);
    return err;
}

KIV_EXPORT long remote_object_attr_setvalueof(void *ro, symbol *s, long argc, atom *argv,
                                              long contentlength, const char *content)
{
    return remote_object_attr_setvalueof_flags(ro, s, argc, argv, 0, contentlength, content);
}

// Fetches an attribute's value into a new block that the caller frees with sysmem_freeptr. The
// outputs are cleared before the proxy is checked, so they are defined even if the call fails.
KIV_EXPORT long remote_object_attr_getvalueof_flags(void *ro, symbol *s, long *argc, atom **argv,
                                                    long flags, long contentlength,
                                                    const char *content)
{
    if (!argc || !argv)
        return -1;
    *argc = 0;
    *argv = nullptr;
    if (!proxy_ok(ro) || !s)
        return -1;
    t_ro *x = (t_ro *)ro;
    std::vector<atom> v = with_head(x, s, 0, nullptr);
    long rargc;
    atom *rargv;
    if (exchange(x->address, gensym("object_attr_getvalueof"), 2, v.data(), flags, contentlength,
                 content, response_of("object_attr_getvalueof"), 1, &rargc, &rargv, nullptr,
                 nullptr) != 0)
        return -1;
    long err = (long)atom_getlong(rargv);
    // The values are copied without the leading error code into a block of their own, because a
    // pointer into the middle of the reply could not be freed. A reply of 0 1. 2. gives two atoms.
    if (rargc > 1) {
        *argv = (atom *)sysmem_newptr((rargc - 1) * (long)sizeof(atom));
        if (*argv) {
            memcpy(*argv, rargv + 1, (rargc - 1) * sizeof(atom));
            *argc = rargc - 1;
        }
    }
    sysmem_freeptr(rargv);
    return err;
}

KIV_EXPORT long remote_object_attr_getvalueof(void *ro, symbol *s, long *argc, atom **argv,
                                              long contentlength, const char *content)
{
    return remote_object_attr_getvalueof_flags(ro, s, argc, argv, 0, contentlength, content);
}

// Registers the connection, proxy and server classes once per process; later calls return at once,
// so remoteobject_alloc can call it for each proxy. Code run inside the once block must not call
// this function again, as call_once would wait on itself. remote_object_allowvalueclass takes just
// its own lock and may be used there.
KIV_EXPORT void kivremote_init(void)
{
    static std::once_flag once;
    std::call_once(once, [] {
        tcpconnection_initclass();
        namedpipeconnection_initclass();
        kivclass *c = class_new("remoteobject", nullptr, as_method(remoteobject_free), sizeof(t_ro),
                                nullptr, 0);
        class_register(_sym_nobox, c);
        g_remoteobject_class = c;
        kivserver_initclass();
        // The system's own containers read their bytes as JSON or plain text
        // and may come back by value; other classes are added by their owners.
        for (const char *name : {"atomarray", "dictionary", "string"})
            remote_object_allowvalueclass(gensym(name));
    });
}
