// Path-name conversion between styles and the small helpers that classify,
// split and join names. The canonical absolute form is the volume name, ":/"
// and the components joined by '/'; the root file system is the volume
// "Root" (path_getbootvolume), other volumes live under /Volumes. Nothing here
// posts to the console; callers report. No shared state beyond the path table.

#include "core/files/pathname.h"

#include "core/files/fileops.h"
#include "core/files/path.h"
#include "core/values/charset.h"
#include "kiv/fileops.h"
#include "kiv/locatefile.h"
#include "kiv/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest text that still leaves room for the closing zero in a KIV_PATH_MAX buffer. Both
// parse and fit cut names to this length.
constexpr size_t kMaxName = KIV_PATH_MAX - 1;

// One row per style. parse writes these prefixes and path_nameconform builds its results from
// them, so each prefix must be one that parse recognises again. For example, the colon style's
// root "^:" is read back as Root through the '^' test.
struct Style {
    char sep;
    const char *relative;
    const char *home;
    const char *volume;  // the volume form: name + this
    const char *root;
};

const Style kSlash = {'/', "./", "~/", ":/", "/"};
const Style kColon = {':', ":", "~:", ":", "^:"};
const Style kBackslash = {'\\', ".\\", "~\\", ":\\", "\\"};

const Style &style_of(long style)
{
    return style == PATH_STYLE_COLON ? kColon : style == PATH_STYLE_BACKSLASH ? kBackslash : kSlash;
}

// Folds every value other than colon and backslash into slash, so path_nameconform can pass on one
// of three known styles.
long normal_style(long style)
{
    return style == PATH_STYLE_COLON || style == PATH_STYLE_BACKSLASH ? style
                                                                      : (long)PATH_STYLE_SLASH;
}

// Separators of all styles count at once, whatever the target style, so a mixed name such as
// "Disk:/a\b" splits into "Disk", "a" and "b".
bool is_sep(char c) { return c == '/' || c == ':' || c == '\\'; }

// What a name starts from, as decided by parse. Only Volume is already absolute; each other kind
// needs the boot volume or a base folder before it can be compared with an absolute name.
enum class Kind { Relative, Home, Root, Volume, Support, Desktop, Temporary };

std::string volume_form(const Style &s, const std::string &name) { return name + s.volume; }

bool is_dir(const std::string &native)
{
    struct stat st;
    return !native.empty() && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// HOME wins over the password database when it is set and not empty. The result is a copy because
// getpwuid hands out static storage. An empty result makes base_name fail, and the conversion with
// it.
std::string home_native()
{
    const char *home = getenv("HOME");
    if (home && *home)
        return home;
    struct passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

// Gives an empty string unless the desktop folder exists, so that names to or from "Desktop" fail
// instead of pointing at a folder that is not there.
std::string desktop_native()
{
    std::string desktop = fileops_userfolder("DESKTOP", "Desktop");
    return is_dir(desktop) ? path_canonical(desktop) : std::string();
}

std::string temp_native()
{
    std::string folder = path_native(path_tempfolder());
    if (!folder.empty())
        return folder;
    const char *tmp = getenv("TMPDIR");
    return path_canonical(tmp && *tmp ? tmp : "/tmp");
}

// The full name of a base folder in the style, type 0, optionally with the
// style's separator appended.
bool base_name(const std::string &native, long style, bool with_sep, std::string &out)
{
    // An empty native path means the base folder is unknown. It has to stop here, since an empty
    // name would pass through path_nameconform without an error.
    if (native.empty())
        return false;
    char buf[KIV_PATH_MAX];
    // Two passes: first the absolute name, then the requested style. "/a/b" becomes "Root:/a/b",
    // and in the colon style "Root:a:b". The nested path_nameconform calls end here because a
    // native path starting with '/' parses as Root or Volume, and neither looks up a base folder.
    std::string absolute = pathname_fromnative(native, true);
    if (path_nameconform(absolute.c_str(), buf, style, PATH_TYPE_IGNORE) != 0)
        return false;
    out = buf;
    // A volume's top folder, such as "Root:/", already ends in a separator and must not get a
    // second one.
    if (with_sep && (out.empty() || !is_sep(out.back())))
        out += style_of(style).sep;
    return true;
}

bool starts_with_nocase(const std::string &name, const std::string &base)
{
    return name.size() >= base.size() && strncasecmp(name.c_str(), base.c_str(), base.size()) == 0;
}

// The rest of the name after a base it begins with, a separator after the
// base skipped. The base must end at a component boundary.
bool rest_after(const std::string &name, const std::string &base, bool nocase, std::string &rest)
{
    bool begins = nocase ? starts_with_nocase(name, base) : name.compare(0, base.size(), base) == 0;
    if (!begins)
        return false;
    // Refuses a match that ends inside a component: base "Root:/a/app" takes "Root:/a/app/x" and
    // leaves "x", but not "Root:/a/apple". A base that itself ends in a separator, such as
    // "Root:/", is at a boundary already. A name equal to the base leaves an empty rest.
    size_t at = base.size();
    if (at < name.size() && !is_sep(name[at]) && !(at > 0 && is_sep(name[at - 1])))
        return false;
    if (at < name.size() && is_sep(name[at]))
        at++;
    rest = name.substr(at);
    return true;
}

// The destination must hold KIV_PATH_MAX bytes. Longer text is cut by bytes without an error. The
// result is always true and only serves the form "return fit(...), 0", where the comma drops it
// and the caller returns 0.
bool fit(const std::string &text, char *dst)
{
    size_t n = text.size() > kMaxName ? kMaxName : text.size();
    memcpy(dst, text.data(), n);
    dst[n] = 0;
    return true;
}

// Leaves an empty string behind, so a caller that ignores the -1 still reads a terminated buffer.
long fail(char *dst)
{
    *dst = 0;
    return -1;
}

// normalised always starts with prefix unless the length cut reached into it. Only a volume's
// prefix can be that long, and path_nameconform returns volume names before after_prefix would be
// used on them.
struct Parsed {
    Kind kind;
    std::string prefix;      // the prefix written in the style
    std::string normalised;  // prefix + rest, separators rewritten
};

Parsed parse(std::string source, const Style &s)
{
    // path_nameisrelative does not recognise "../x", so it is turned into "./../x". Without this
    // it would fall through to the last branch and ".." would be taken for a volume name.
    if (source.size() >= 3 && source[0] == '.' && source[1] == '.' && is_sep(source[2]))
        source = "./" + source;
    // Turns the mounted form into the volume form before the kind is chosen: "/Volumes/Disk/a"
    // becomes "Disk:/a" and parses as Volume rather than Root. "/Volumes" alone and names like
    // "/VolumesX/a" do not match and stay Root. PATH_TYPE_BOOT does the reverse.
    if (source.size() > 8 && source.compare(0, 8, "/Volumes") == 0 && is_sep(source[8])) {
        size_t start = 9;
        size_t end = start;
        while (end < source.size() && !is_sep(source[end]))
            end++;
        std::string volume = source.substr(start, end - start);
        while (end < source.size() && is_sep(source[end]))
            end++;
        source = volume_form(s, volume) + source.substr(end);
    }
    Parsed p;
    size_t skip = 0;
    long relskip = 0;
    if (path_nameisrelative(source.c_str(), &relskip)) {
        p.kind = Kind::Relative;
        p.prefix = s.relative;
        // "~" alone has one character to skip, "~/x" two. A name like "~bob/x" is not a home name
        // here and goes on to the last branch.
        skip = (size_t)relskip;
    } else if (!source.empty() && source[0] == '~' && (source.size() == 1 || is_sep(source[1]))) {
        p.kind = Kind::Home;
        p.prefix = s.home;
        skip = source.size() == 1 ? 1 : 2;
    } else if (!source.empty() && (source[0] == '/' || source[0] == '\\' || source[0] == '^')) {
        p.kind = Kind::Root;
        p.prefix = s.root;
        // The second character is skipped as well when it is a separator, which covers the colon
        // root: "^:usr" leaves "usr", and "/usr" leaves "usr" too.
        skip = source.size() > 1 && is_sep(source[1]) ? 2 : 1;
    } else if (source.empty()) {
        p.kind = Kind::Volume;
    } else {
        // The first component decides: a few reserved words name special folders, and anything
        // else is a volume. A bare name without separators therefore counts as a volume too, so
        // "foo" is normalised to "foo:/".
        size_t end = 0;
        while (end < source.size() && end < kMaxName && !is_sep(source[end]))
            end++;
        std::string first = source.substr(0, end);
        if (first == "OQZ" || first == "oqz")
            p.kind = Kind::Support;
        else if (first == "Desktop" || first == "desktop")
            p.kind = Kind::Desktop;
        else if (first == "Tempfolder" || first == "tempfolder")
            p.kind = Kind::Temporary;
        else
            p.kind = Kind::Volume;
        p.prefix = volume_form(s, first);
        skip = end;
        // At most two separators belong to the prefix, enough for ":/" as well as ":". "Disk:/a/b"
        // leaves "a/b", which gives "Disk:/a/b" in the slash style and "Disk:a:b" in the colon
        // style.
        for (int i = 0; i < 2 && skip < source.size() && is_sep(source[skip]); i++)
            skip++;
    }
    std::string rest = skip < source.size() ? source.substr(skip) : std::string();
    for (char &c : rest)
        if (is_sep(c))
            c = s.sep;
    p.normalised = p.prefix + rest;
    if (p.normalised.size() > kMaxName)
        p.normalised.resize(kMaxName);
    return p;
}

// The text after the kind's own prefix in the normalised name.
std::string after_prefix(const Parsed &p) { return p.normalised.substr(p.prefix.size()); }

// Runs an already normalised name through path_nameconform again. This works in each style because
// the style's prefixes parse back to the same kind. On failure the output string is left alone.
long make_absolute(const std::string &name, long style, std::string &out)
{
    char buf[KIV_PATH_MAX];
    if (path_nameconform(name.c_str(), buf, style, PATH_TYPE_ABSOLUTE) != 0)
        return -1;
    out = buf;
    return 0;
}

// Conversion to a name relative to a base folder (types 2, 4, 6, 7, 8).
long relative_to(const std::string &absolute, const std::string &base_native, long style,
                 bool nocase, const std::string &prefix, char *dst)
{
    std::string base, rest;
    if (!base_name(base_native, style, false, base) || !rest_after(absolute, base, nocase, rest))
        return fail(dst);
    fit(prefix + rest, dst);
    return 0;
}

}  // namespace

// With absolute set, "/usr/x" becomes "Root:/usr/x" and "/Volumes/Disk/a" becomes "Disk:/a".
// Without it, only the notation is normalised and "/usr/x" stays as it is. Failure gives an empty
// string.
std::string pathname_fromnative(const std::string &native, bool absolute)
{
    char buf[KIV_PATH_MAX];
    if (path_nameconform(native.c_str(), buf, PATH_STYLE_DEFAULT,
                         absolute ? PATH_TYPE_ABSOLUTE : PATH_TYPE_IGNORE) != 0)
        return std::string();
    return buf;
}

bool pathname_tonative(const char *name, std::string &native)
{
    char buf[KIV_PATH_MAX];
    // The test for an empty name matters: the boot conversion would turn it into "/", the top of
    // the file system, and report success.
    if (!name || !*name ||
        path_nameconform(name, buf, PATH_STYLE_NATIVE, PATH_TYPE_TILDE_BOOT) != 0)
        return false;
    native = buf;
    return !native.empty() && native[0] == '/';
}

// parse first finds what the name starts from, then the type picks the form to write. The types
// that name a base folder make the name absolute, strip the base and put the short prefix in
// front. Returns 0, or -1 with an empty dst when the name cannot be expressed in that form; dst
// must hold KIV_PATH_MAX bytes.
KIV_EXPORT long path_nameconform(const char *src, char *dst, long style, long type)
{
    if (!src || !dst)
        return -1;
    // A native path is copied as it stands, because parse would rewrite separators of other styles
    // inside file names: "/a/b:c" would come out as "/a/b/c".
    if (type == PATH_TYPE_TILDE_BOOT && style == PATH_STYLE_NATIVE && src[0] == '/') {
        fit(src, dst);
        return 0;
    }
    style = normal_style(style);
    const Style &s = style_of(style);
    *dst = 0;
    Parsed p = parse(std::string(src, strnlen(src, kMaxName)), s);
    std::string absolute;
    switch (type) {
    case PATH_TYPE_ABSOLUTE: {
        std::string base;
        switch (p.kind) {
        case Kind::Volume:
            return fit(p.normalised, dst), 0;
        case Kind::Relative:
            // The base is asked for with its final separator, so the rest can simply be appended
            // after the switch. With the program in "/opt/app", "./a.txt" becomes
            // "Root:/opt/app/a.txt".
            if (!base_name(path_native(path_getapppath()), style, true, base))
                return fail(dst);
            break;
        case Kind::Root:
            // The boot volume stands in for the root prefix: "/usr/x" becomes "Root:/usr/x".
            return fit(volume_form(s, path_getbootvolume()) + after_prefix(p), dst), 0;
        case Kind::Support:
            if (!path_getsupportpath() ||
                !base_name(path_native(path_getsupportpath()), style, true, base))
                return fail(dst);
            break;
        case Kind::Desktop:
            if (!base_name(desktop_native(), style, true, base))
                return fail(dst);
            break;
        case Kind::Home:
            if (!base_name(path_canonical(home_native()), style, true, base))
                return fail(dst);
            break;
        case Kind::Temporary:
            if (!base_name(temp_native(), style, true, base))
                return fail(dst);
            break;
        }
        fit(base + after_prefix(p), dst);
        return 0;
    }
    case PATH_TYPE_RELATIVE:
        if (p.kind == Kind::Relative)
            return fit(p.normalised, dst), 0;
        if (p.kind != Kind::Root && p.kind != Kind::Volume)
            return fail(dst);
        absolute = p.normalised;
        // relative_to compares with a base in volume form, so a root name has to be brought to
        // that form first. The other conversions to a base folder do the same.
        if (p.kind == Kind::Root && make_absolute(p.normalised, style, absolute) != 0)
            return fail(dst);
        // This comparison respects case, while those for the support, desktop, home and temporary
        // folders ignore it. With the program in "/opt/app", "/opt/app/x" becomes "./x".
        return relative_to(absolute, path_native(path_getapppath()), style, false, s.relative, dst);
    case PATH_TYPE_BOOT:
    case PATH_TYPE_TILDE_BOOT: {
        if (p.kind == Kind::Root)
            return fit(p.normalised, dst), 0;
        absolute = p.normalised;
        if (p.kind != Kind::Volume && make_absolute(p.normalised, style, absolute) != 0)
            return fail(dst);
        std::string boot = volume_form(s, path_getbootvolume());
        // Compares with the boot volume's prefix. "Root:/usr" matches all six characters of
        // "Root:/" and leaves "usr", giving "/usr", or "^:usr" in the colon style. An empty name
        // is used up at once and gives the bare root.
        size_t i = 0;
        while (i < absolute.size() && i < boot.size() && absolute[i] == boot[i])
            i++;
        if (i == absolute.size() || i == boot.size()) {
            if (i < absolute.size() && is_sep(absolute[i]))
                i++;
            return fit(std::string(s.root) + absolute.substr(i), dst), 0;
        }
        // Another volume goes below Volumes: "Disk:/a/b" becomes "/Volumes/Disk/a/b". All
        // separators after the volume name are skipped so that ":/" does not leave an empty
        // component.
        size_t end = 0;
        while (end < absolute.size() && !is_sep(absolute[end]))
            end++;
        std::string volume = absolute.substr(0, end);
        while (end < absolute.size() && is_sep(absolute[end]))
            end++;
        std::string out =
            std::string(s.root) + "Volumes" + s.sep + volume + s.sep + absolute.substr(end);
        return fit(out, dst), 0;
    }
    case PATH_TYPE_C74:
        if (p.kind == Kind::Relative || !path_getsupportpath())
            return fail(dst);
        if (p.kind == Kind::Support)
            return fit(p.normalised, dst), 0;
        absolute = p.normalised;
        if (p.kind != Kind::Volume && make_absolute(p.normalised, style, absolute) != 0)
            return fail(dst);
        // With the support folder at "/s", "/s/x" is made "Root:/s/x" and comes out as "OQZ:/x". A
        // name outside the folder fails in relative_to.
        return relative_to(absolute, path_native(path_getsupportpath()), style, true,
                           volume_form(s, "OQZ"), dst);
    case PATH_TYPE_DESKTOP:
        if (p.kind == Kind::Relative || p.kind == Kind::Support)
            return fail(dst);
        if (p.kind == Kind::Desktop)
            return fit(p.normalised, dst), 0;
        absolute = p.normalised;
        if (p.kind == Kind::Root && make_absolute(p.normalised, style, absolute) != 0)
            return fail(dst);
        return relative_to(absolute, desktop_native(), style, true, volume_form(s, "Desktop"), dst);
    case PATH_TYPE_TILDE:
        if (p.kind == Kind::Relative || p.kind == Kind::Support || p.kind == Kind::Desktop ||
            p.kind == Kind::Temporary)
            return fail(dst);
        if (p.kind == Kind::Home)
            return fit(p.normalised, dst), 0;
        absolute = p.normalised;
        if (p.kind == Kind::Root && make_absolute(p.normalised, style, absolute) != 0)
            return fail(dst);
        return relative_to(absolute, path_canonical(home_native()), style, true, s.home, dst);
    case PATH_TYPE_TEMPFOLDER:
        if (p.kind == Kind::Relative || p.kind == Kind::Support || p.kind == Kind::Desktop ||
            p.kind == Kind::Home)
            return fail(dst);
        if (p.kind == Kind::Temporary)
            return fit(p.normalised, dst), 0;
        absolute = p.normalised;
        if (p.kind == Kind::Root && make_absolute(p.normalised, style, absolute) != 0)
            return fail(dst);
        return relative_to(absolute, temp_native(), style, true, volume_form(s, "Tempfolder"), dst);
    // Any other type, PATH_TYPE_IGNORE among them, changes only the notation: prefix and
    // separators in the requested style, with no base folder looked up.
    default:
        return fit(p.normalised, dst), 0;
    }
}

// The first '/' or ':' decides, and a colon is judged by the character after it: "Disk:/a" is
// slash, "Disk:\a" backslash and "Disk:a" colon. A name with neither character gives -1, as does
// null.
KIV_EXPORT long path_getstyle(const char *name)
{
    if (!name)
        return -1;
    for (const char *p = name; *p; p++) {
        if (*p == '/')
            return PATH_STYLE_SLASH;
        if (*p == ':')
            return p[1] == '/'    ? PATH_STYLE_SLASH
                   : p[1] == '\\' ? PATH_STYLE_BACKSLASH
                                  : PATH_STYLE_COLON;
    }
    return -1;
}

// The colon of ":/" belongs to the volume form, so "Disk:/a" answers '/', while "Disk:a" answers
// ':'. Null or a name without separators gives 0.
KIV_EXPORT char path_getseparator(const char *name)
{
    for (const char *p = name ? name : ""; *p; p++) {
        if (is_sep(*p))
            return *p == ':' && p[1] == '/' ? '/' : *p;
    }
    return 0;
}

// skip receives the length of the relative prefix, 1 for ":x" and 2 for "./x", or 0 when the name
// is not relative. It may be null.
KIV_EXPORT long path_nameisrelative(const char *name, long *skip)
{
    long n = 0;
    if (name && name[0] == ':')
        n = 1;
    else if (name && name[0] == '.' && (name[1] == '/' || name[1] == '\\'))
        n = 2;
    if (skip)
        *skip = n;
    return n ? 1 : 0;
}

KIV_EXPORT long path_namehasseparators(const char *name, long *fullpath)
{
    long full = 0, has = 0;
    if (name && path_nameisrelative(name, nullptr)) {
        has = full = 1;
    } else if (name) {
        // Only the first separator is judged: "a/b" has separators but is not full, while "/a" and
        // "Disk:/a" are. Relative names were already reported as full above.
        for (const char *p = name; *p; p++) {
            if (is_sep(*p)) {
                has = 1;
                full = p == name || *p == ':' || *p == '\\';
                break;
            }
        }
    }
    if (fullpath)
        *fullpath = full;
    return has;
}

// Works in place, so the buffer must hold KIV_PATH_MAX bytes. A final separator of any style is
// kept, and a name too long for one more character stays unchanged. An empty name becomes the
// separator alone.
KIV_EXPORT void path_finalseparator(char *name, long style)
{
    if (!name)
        return;
    size_t n = strlen(name);
    if (n > 0 && is_sep(name[n - 1]))
        return;
    if (n + 1 >= KIV_PATH_MAX)
        return;
    name[n] = style == PATH_STYLE_COLON ? ':' : style == PATH_STYLE_BACKSLASH ? '\\' : '/';
    name[n + 1] = 0;
}

KIV_EXPORT void path_lastname(const char *path, char *name)
{
    if (!path || !name)
        return;
    std::string p(path);
    // Trailing separators go first, so "/a/b//" gives "b". One character is always kept, and "/"
    // then gives an empty name.
    while (p.size() > 1 && is_sep(p.back()))
        p.pop_back();
    size_t at = p.find_last_of("/:\\");
    fit(at == std::string::npos ? p : p.substr(at + 1), name);
}

KIV_EXPORT char *path_namefrompathname(const char *path, char *name)
{
    if (!path || !name)
        return name;
    const char *last = nullptr;
    // The search starts at the second character, so a leading separator does not split: "/a" is
    // returned whole, "/a/b" gives "b". Unlike path_lastname, a trailing separator counts, and
    // "a/b/" gives an empty name.
    for (const char *p = path + (*path ? 1 : 0); *p; p++)
        if (is_sep(*p))
            last = p;
    fit(last ? last + 1 : path, name);
    return name;
}

KIV_EXPORT long path_splitnames(const char *path, char *folder, char *name)
{
    if (!path)
        return 0;
    std::string p(path);
    size_t at = std::string::npos;
    // The final character is left out of the search, so a trailing separator does not produce an
    // empty name: "/a/b/" splits into "/a" and "b".
    for (size_t i = 0; i + 1 < p.size(); i++)
        if (is_sep(p[i]))
            at = i;
    std::string f, n;
    // Without an inner separator the whole text is the folder, the name is empty and the result is
    // 0.
    if (at == std::string::npos) {
        f = p;
        if (!f.empty() && is_sep(f.back()))
            f.pop_back();
    } else {
        f = p.substr(0, at);
        n = p.substr(at + 1);
        if (!n.empty() && is_sep(n.back()))
            n.pop_back();
    }
    if (folder)
        fit(f, folder);
    if (name)
        fit(n, name);
    return (long)n.size();
}

// result must not overlap folder or name, since snprintf reads them while it writes. Text beyond
// KIV_PATH_MAX is cut.
KIV_EXPORT void path_concat(char *result, const char *folder, const char *name, char separator)
{
    if (!result || !folder || !name)
        return;
    size_t n = strlen(folder);
    if (n > 0 && is_sep(folder[n - 1]))
        snprintf(result, KIV_PATH_MAX, "%s%s", folder, name);
    else
        snprintf(result, KIV_PATH_MAX, "%s%c%s", folder, separator, name);
}

KIV_EXPORT void add_percent_escapes(const char *text, char *result)
{
    if (!text || !result)
        return;
    // Built apart from the input, so text and result may be the same buffer. Only spaces are
    // rewritten: "a b" gives "a%20b".
    std::string out;
    for (const char *p = text; *p; p++)
        out += *p == ' ' ? std::string("%20") : std::string(1, *p);
    fit(out, result);
}

KIV_EXPORT void locatefile_conformname(char *name)
{
    if (!name)
        return;
    bool ascii = true;
    // Read as unsigned because plain char may be signed, and bytes above 127 would then be
    // negative and never pass the test. Pure ASCII has nothing to compose and returns early.
    for (const unsigned char *p = (const unsigned char *)name; *p; p++)
        if (*p > 127)
            ascii = false;
    if (ascii)
        return;
    std::string out;
    // When composing fails, the name keeps its old bytes. The buffer must hold KIV_PATH_MAX bytes,
    // as the composed text is written back in place.
    if (charset_compose_utf8(name, out))
        fit(out, name);
}

KIV_EXPORT long path_tourl(const char *name, char *result)
{
    if (!name || !result)
        return -1;
    std::string text(name);
    // The part from '#', or from '?' when there is no '#', is not part of the file name.
    // "page.html#top" looks up "page.html" and keeps "#top" for the end of the result.
    size_t tail = text.find('#');
    if (tail == std::string::npos)
        tail = text.find('?');
    std::string kept = tail == std::string::npos ? std::string() : text.substr(tail);
    char file[KIV_PATH_MAX];
    fit(text.substr(0, tail), file);
    short path;
    uint32_t type;
    char full[KIV_PATH_MAX], boot[KIV_PATH_MAX], escaped[KIV_PATH_MAX];
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0 ||
        path_fullnameof(path, file, full) != 0 ||
        path_nameconform(full, boot, PATH_STYLE_SLASH, PATH_TYPE_BOOT) != 0)
        return fail(result);
    add_percent_escapes(boot, escaped);
    fit(std::string("file://") + escaped + kept, result);
    return 0;
}

KIV_EXPORT long path_fullnameof(short pathid, const char *filename, char *out)
{
    if (!out)
        return -1;
    std::string native = path_native(pathid);
    if (native.empty())
        return fail(out);
    // An empty or null filename gives the folder's own name. The path operator lets an absolute
    // filename replace the folder instead of joining it.
    if (filename && *filename)
        native = (std::filesystem::path(native) / filename).string();
    std::string full = pathname_fromnative(native, true);
    if (full.empty())
        return fail(out);
    fit(full, out);
    return 0;
}
