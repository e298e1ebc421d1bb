// A parameter's value as text and text back to a value, by parameter type and
// unit style, and the MIDI note names. An owner class may answer
// "valuetostring" or "stringtovalue" itself; otherwise the built-in formatter
// and parser below are used. Every write into a caller's buffer is bounded by
// the size the caller gave. Any thread, one parameter at a time.

#include "parameter/paramtext.h"

#include "parameter/paramobject.h"

#include "core/internal/callcast.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/kivpcre.h"
#include "kiv/mess.h"
#include "kiv/sysmem.h"
#include "kiv/method.h"
#include "kiv/obex.h"
#include "kiv/object.h"
#include "kiv/parameter.h"
#include "kiv/symbol.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns a parameter's linear value into display text and typed text into a number. For output,
// param_object_parameter_string_get picks the buffer and asks the owner first; the built-in path
// maps linear to real, formats by type and unit style, then applies custom units. For input,
// param_object_parameter_value_get also asks the owner first; the built-in parser splits number
// and unit with a regular expression and scales by the unit, and its result stays in real units.
// Note names have their own pair of converters, which both paths use for the MIDI style. The text
// buffer inside the parameter is shared by successive calls.
const char *const kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

// Matched against upper-cased text. Group 0 is the number and group 1 the unit, and both may be
// empty, so text with neither can still match. "1.5 khz" gives "1.5" and "KHZ".
const char *const kNumberUnitPattern = "([-+]?[0-9]*\\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)";
// Group 0 is a note name or a plain number, group 1 an optional signed one-digit octave: "C#-1"
// splits into "C#" and "-1", while "60" goes wholly into group 0.
const char *const kNotePattern = "([0-9]*[A-G,a-g]?#?) *([\\+|-]?\\d|)";

const char *const kNativeError = "error in native unit style resolution";

long rounded(double v) { return (long)param_round_int(v); }

// The whole first match and its groups, as the regular-expression object
// hands them out; null when nothing matched. The caller frees it.
t_atomarray *first_match(const char *pattern, const char *text)
{
    // Compiled and freed on each call, so no expression state is shared between threads.
    t_kivpcre *re = kivpcre_new(pattern, nullptr);
    if (!re)
        return nullptr;
    t_atomarray *results = nullptr;
    long err = kivpcre_execute(re, text, &results, nullptr);
    kivpcre_free(re);
    return err == 0 ? results : nullptr;
}

// The groups of the first match (an atom array inside the results), or null.
t_atomarray *match_groups(t_atomarray *results)
{
    atom a;
    // Element 0 of the results is the whole match and element 1 the nested group array; its class
    // is checked before the cast.
    if (!results || atomarray_getindex(results, 1, &a) != 0 || atom_gettype(&a) != ATOM_OBJ)
        return nullptr;
    auto *o = (object *)atom_getobj(&a);
    return o && object_classname(o) == _sym_atomarray ? (t_atomarray *)o : nullptr;
}

// Accepts null groups, so callers can pass match_groups' result straight in; on false, out must
// not be read.
bool group(t_atomarray *groups, long i, atom *out)
{
    return groups && atomarray_getindex(groups, i, out) == 0;
}

// A custom units text as a format for the "sprintf" class, when one can be
// made and wants arguments: each slot it asks for is filled with the text so
// far, the value, or the rounded value. False when that is not possible, so
// that the caller appends the units instead.
bool format_custom(symbol *units, double real, char *buf, long n)
{
    atom arg;
    atom_setsym(&arg, units);
    auto *fmt = (object *)object_new_typed(_sym_box, gensym("sprintf"), 1, &arg);
    if (!fmt)
        return false;
    long count = 0;
    atom *slots = nullptr;
    // The slot types tell what the format wants. Units of "%.1f bpm" would ask for one float,
    // while plain "bpm" asks for nothing and ends in false. The slots array is freed below by this
    // function.
    object_method(fmt, gensym("getargs"), &count, &slots);
    bool done = false;
    if (count > 0 && slots) {
        // At this point buf holds the native text, such as "120.00", which is what a symbol slot
        // receives.
        std::string sofar = buf;
        for (long i = 0; i < count; i++) {
            switch (atom_gettype(slots + i)) {
            case ATOM_SYM:
                atom_setsym(slots + i, gensym(sofar.c_str()));
                break;
            case ATOM_FLOAT:
                atom_setfloat(slots + i, real);
                break;
            case ATOM_LONG:
                atom_setlong(slots + i, rounded(real));
                break;
            default:
                break;
            }
        }
        char *out = (char *)sysmem_newptrclear(4096);
        if (out) {
            // The size and count are cast to pointer width for the variadic call. The result goes
            // to a work buffer first, so buf keeps its native text if that allocation fails.
            object_method(fmt, gensym("eval"), out, (void *)4096, (void *)count, slots);
            out[4095] = '\0';
            std::snprintf(buf, (size_t)n, "%s", out);
            sysmem_freeptr(out);
            done = true;
        }
    }
    if (slots)
        sysmem_freeptr(slots);
    object_free(fmt);
    return done;
}

}  // namespace

long param_object_parameter_num2note(long note, char *buf, long n)
{
    if (!buf || n <= 0)
        return -1;
    // The second modulo brings a negative remainder into 0..11, so the table index stays in range:
    // -1 becomes 11.
    long pc = ((note % 12) + 12) % 12;
    long octave = note / 12;
    // Note 24 is C0, so 60 has octave 60 / 12 - 2 = 3 and prints "C3"; notes 0 to 23 take the
    // other branch, where 0 is "C-2" and 12 is "C-1". The octave is a single character, which
    // covers notes up to 143.
    if (note > 23)
        std::snprintf(buf, (size_t)n, "%s%c", kNoteNames[pc], (char)('0' + (octave - 2)));
    else
        std::snprintf(buf, (size_t)n, "%s-%c", kNoteNames[pc], (char)('2' - octave));
    return 0;
}

// Notes outside 0..127 become "-" or "+". With octave_up the name moves one octave: 60 is written
// as 72, "C4" instead of "C3". The highest case, 127 + 12 = 139, still fits one octave digit as
// "G9".
long param_object_parameter_cnote2str(long note, char *buf, long n, char octave_up)
{
    if (!buf || n <= 0)
        return -1;
    if (note < 0)
        std::snprintf(buf, (size_t)n, "-");
    else if (note > 127)
        std::snprintf(buf, (size_t)n, "+");
    else
        param_object_parameter_num2note(octave_up ? note + 12 : note, buf, n);
    return 0;
}

// Inverse of num2note: "C3" gives name index 0 + 24 plus 3 * 12 = 60. A number typed without a
// name is taken as the note itself, and -1 is returned when nothing matches.
long param_object_parameter_note2num(const char *text)
{
    t_atomarray *results = first_match(kNotePattern, text ? text : "");
    if (!results)
        return -1;
    atom whole;
    long result = -1;
    if (atomarray_getindex(results, 0, &whole) == 0) {
        t_atomarray *groups = match_groups(results);
        atom pitch_atom = whole;
        long octave = 0;
        atom g;
        if (groups) {
            if (group(groups, 0, &g))
                pitch_atom = g;
            if (group(groups, 1, &g) && atom_gettype(&g) == ATOM_LONG)
                octave = (long)atom_getlong(&g);
        }
        long pitch = -1;
        if (atom_gettype(&pitch_atom) == ATOM_LONG || atom_gettype(&pitch_atom) == ATOM_FLOAT) {
            pitch = (long)atom_getfloat(&pitch_atom);
        } else {
            const char *s = atom_getsym(&pitch_atom)->name;
            char name[3] = {(char)std::toupper((unsigned char)s[0]), 0, 0};
            // The second character is read only when the first is not the terminator, so an empty
            // name stays inside its string.
            if (s[0])
                name[1] = (char)std::toupper((unsigned char)s[1]);
            for (long k = 0; k < 12; k++)
                if (std::strcmp(name, kNoteNames[k]) == 0)
                    pitch = k + 24;
        }
        result = octave * 12 + pitch;
    }
    object_free(results);
    return result;
}

// Returns -1 without writing for a unit style past the native one or an unusable buffer. The input
// is linear and is mapped to real units before any formatting.
long param_object_parameter_valuetostring(t_param_object *p, char *buf, long n, double linear)
{
    if (p->unitstyle > PARAM_UNIT_NATIVE || !buf || n <= 0)
        return -1;
    double v = param_object_linear2real(p, linear);
    // Custom units start from the native text, which the last step then reshapes or extends.
    long u = p->unitstyle == PARAM_UNIT_CUSTOM ? PARAM_UNIT_NATIVE : p->unitstyle;
    size_t size = (size_t)n;
    // Enums ignore the unit style and custom units; an index outside the items gives an empty
    // string.
    if (p->type == PARAM_TYPE_ENUM) {
        long i = rounded(v);
        std::snprintf(buf, size, "%s",
                      i >= 0 && i < p->enum_count ? atom_getsym(p->enum_items + i)->name : "");
        return 0;
    }
    // Blob and later types have no native text: the error is posted, buf is left as it was, and 0
    // is still returned.
    if (u == PARAM_UNIT_NATIVE && p->type >= PARAM_TYPE_BLOB) {
        object_error(p->owner, "%s", kNativeError);
        return 0;
    }
    if (u == PARAM_UNIT_NATIVE) {
        if (p->type == PARAM_TYPE_INT)
            std::snprintf(buf, size, "%ld", rounded(v));
        else
            std::snprintf(buf, size, "%.2f", v);
    } else {
        switch (u) {
        case PARAM_UNIT_INT:
            std::snprintf(buf, size, "%ld", rounded(v));
            break;
        case PARAM_UNIT_FLOAT:
            std::snprintf(buf, size, "%.2f", v);
            break;
        case PARAM_UNIT_TIME:
            // Precision falls as the value grows, and from 1000 the unit becomes seconds: 45.67
            // prints "45.7 ms", 1500 "1.50 s" and 12500 "12.5 s". Negative values take the first
            // branch.
            if (v < 10)
                std::snprintf(buf, size, "%.2f ms", v);
            else if (v < 100)
                std::snprintf(buf, size, "%.1f ms", v);
            else if (v < 1000)
                std::snprintf(buf, size, "%.0f ms", v);
            else if (v < 10000)
                std::snprintf(buf, size, "%.2f s", v / 1000);
            else
                std::snprintf(buf, size, "%.1f s", v / 1000);
            break;
        case PARAM_UNIT_HERTZ:
            if (v < 10)
                std::snprintf(buf, size, "%.2f Hz", v);
            else if (v < 100)
                std::snprintf(buf, size, "%.1f Hz", v);
            else if (v < 1000)
                std::snprintf(buf, size, "%.0f Hz", v);
            else if (v < 10000)
                std::snprintf(buf, size, "%.2f kHz", v / 1000);
            else
                std::snprintf(buf, size, "%.1f kHz", v / 1000);
            break;
        case PARAM_UNIT_DECIBEL:
            // The absolute value keeps small negative levels at one decimal: -3.25 is tested as
            // 3.25. Levels of -70 and below print as "-inf dB", which the parser reads back as
            // minus infinity.
            if (std::fabs(v) < 10)
                std::snprintf(buf, size, "%.1f dB", v);
            else if (v > -70)
                std::snprintf(buf, size, "%.0f dB", v);
            else
                std::snprintf(buf, size, "-inf dB");
            break;
        case PARAM_UNIT_PERCENT:
            // An integer parameter is cut, not rounded: 49.9 shows "49 %".
            if (p->type == PARAM_TYPE_INT)
                std::snprintf(buf, size, "%ld %%", (long)std::trunc(v));
            else if (std::fabs(v) < 10)
                std::snprintf(buf, size, "%.2f %%", v);
            else if (std::fabs(v) < 100)
                std::snprintf(buf, size, "%.1f %%", v);
            else
                std::snprintf(buf, size, "%.0f %%", v);
            break;
        case PARAM_UNIT_PAN: {
            // Rounds the distance from centre, so -0.4 shows "C" and -25.6 shows "26L"; the side
            // is carried by the letter instead of a sign.
            long m = (long)std::trunc(std::fabs(v) + 0.5);
            if (m == 0)
                std::snprintf(buf, size, "C");
            else if (v < 0)
                std::snprintf(buf, size, "%ldL", m);
            else
                std::snprintf(buf, size, "%ldR", (long)std::trunc(v + 0.5));
            break;
        }
        case PARAM_UNIT_SEMITONES:
            if (v < 0)
                std::snprintf(buf, size, "%ld st", (long)std::trunc(v - 0.5));
            else if (v == 0)
                std::snprintf(buf, size, "0 st");
            else
                std::snprintf(buf, size, "+%ld st", (long)std::trunc(v + 0.5));
            break;
        case PARAM_UNIT_MIDI:
            param_object_parameter_num2note(rounded(v), buf, n);
            break;
        default:
            break;
        }
    }
    // The units text is tried as a format first; if that fails, it is appended after a space, so
    // 120 with units "bpm" reads "120.00 bpm".
    if (p->unitstyle == PARAM_UNIT_CUSTOM && p->units && p->units != _sym_nothing &&
        !format_custom(p->units, v, buf, n)) {
        size_t used = std::strlen(buf);
        // Appends only while at least one character fits before the terminator; longer units are
        // cut at the end of the buffer.
        if (used + 1 < size)
            std::snprintf(buf + used, size - used, " %s", p->units->name);
    }
    return 0;
}

// Without out, the text lives in the parameter and the next such call overwrites it. With out, the
// caller owns a new buffer and releases it with sysmem_freeptr; if allocation fails, *out is null
// and an empty literal is returned.
const char *param_object_parameter_string_get(t_param_object *p, char **out, double linear)
{
    char *buf = p->text_buffer;
    if (out) {
        buf = (char *)sysmem_newptrclear(PARAM_TEXT_SIZE);
        *out = buf;
        if (!buf)
            return "";
    }
    // Cleared first because a missing owner, or a formatter that writes nothing, must still leave
    // a readable string.
    buf[0] = '\0';
    if (!p->owner)
        return buf;
    // An owner's own formatter is called with its declared arguments.
    using tostring_fn = long (*)(object *, char *, long, double);
    // The owner's method gets the linear value, not the real one, and its return code is ignored.
    // Both routes are given PARAM_TEXT_SIZE, so text_buffer must be at least that long.
    method m = zgetfn(p->owner, gensym("valuetostring"));
    if (m)
        as_fn<tostring_fn>(m)(p->owner, buf, PARAM_TEXT_SIZE, linear);
    else
        param_object_parameter_valuetostring(p, buf, PARAM_TEXT_SIZE, linear);
    return buf;
}

// The out pointer must be valid. When the unit style is out of range or nothing matches, *out is
// not written, so the caller should set a default beforehand.
long param_object_parameter_stringtovalue(t_param_object *p, double *out, const char *text)
{
    if (p->unitstyle > PARAM_UNIT_NATIVE)
        return -1;
    if (!text)
        text = "";
    // Upper-casing a copy makes units case-insensitive; the original text is kept because enum
    // names are compared exactly.
    std::string upper = text;
    for (char &c : upper)
        c = (char)std::toupper((unsigned char)c);
    t_atomarray *results = first_match(kNumberUnitPattern, upper.c_str());
    if (!results)
        return 0;
    double number = 0;
    // Room for the longest unit, "KHZ", and its terminator.
    char unit[4] = "";
    t_atomarray *groups = match_groups(results);
    atom g;
    if (group(groups, 0, &g)) {
        // The group may arrive as a number or as a symbol, so each atom type is read separately;
        // an empty symbol goes through strtod and gives 0.
        if (atom_gettype(&g) == ATOM_LONG)
            number = (double)atom_getlong(&g);
        else if (atom_gettype(&g) == ATOM_FLOAT)
            number = atom_getfloat(&g);
        else if (std::strcmp(atom_getsym(&g)->name, "-INF") == 0)
            number = -INFINITY;
        else
            number = std::strtod(atom_getsym(&g)->name, nullptr);
    }
    if (group(groups, 1, &g) && atom_gettype(&g) == ATOM_SYM)
        std::snprintf(unit, sizeof unit, "%s", atom_getsym(&g)->name);
    // Number and unit have been copied out by now, so nothing below depends on the match results.
    object_free(results);

    if (p->type == PARAM_TYPE_ENUM) {
        *out = -1;
        // The first item with the same name wins, and -1 marks text that names no item.
        for (long i = 0; i < p->enum_count; i++)
            if (std::strcmp(atom_getsym(p->enum_items + i)->name, text) == 0) {
                *out = (double)i;
                break;
            }
        return 0;
    }
    long u = p->unitstyle == PARAM_UNIT_CUSTOM ? PARAM_UNIT_NATIVE : p->unitstyle;
    *out = number;
    // Notes are parsed again from the original text, since the number pattern cannot read a name
    // such as "F#2".
    if (u == PARAM_UNIT_MIDI) {
        *out = (double)param_object_parameter_note2num(text);
    } else if (u == PARAM_UNIT_NATIVE) {
        if (p->type == PARAM_TYPE_INT)
            *out = std::trunc(number);
        else if (p->type >= PARAM_TYPE_BLOB)
            object_error(p->owner, "%s", kNativeError);
    } else if (u == PARAM_UNIT_INT) {
        *out = std::trunc(number);
    } else if (u == PARAM_UNIT_TIME) {
        // Time is held in milliseconds, so "1.5 s" becomes 1500, while "ms" or no unit leaves the
        // number as typed.
        if (std::strcmp(unit, "S") == 0)
            *out = number * 1000;
    } else if (u == PARAM_UNIT_HERTZ) {
        // Frequency is held in hertz: "2 kHz" becomes 2000.
        if (std::strcmp(unit, "KHZ") == 0)
            *out = number * 1000;
    } else if (u == PARAM_UNIT_PAN) {
        if (std::strcmp(unit, "C") == 0)
            *out = 0;
        else if (std::strcmp(unit, "L") == 0)
            *out = -std::trunc(std::fabs(number) + 0.5);
        else if (std::strcmp(unit, "R") == 0)
            *out = std::fabs(number);
    }
    return 0;
}

// Starts from 0, which is therefore the answer when the built-in parser writes nothing. An owner's
// method is used in its place when there is one, and its return code is ignored.
double param_object_parameter_value_get(t_param_object *p, const char *text)
{
    double value = 0;
    using tovalue_fn = long (*)(object *, double *, const char *);
    method m = p->owner ? zgetfn(p->owner, gensym("stringtovalue")) : nullptr;
    if (m)
        as_fn<tovalue_fn>(m)(p->owner, &value, text);
    else
        param_object_parameter_stringtovalue(p, &value, text);
    return value;
}

// ---- through the owner ----

long object_parameter_string_get(object *x, char **out, double linear)
{
    t_param_object *p = param_object_of(x);
    if (!p)
        return -1;
    // The result is 0 even if the new buffer could not be allocated, so a caller passing out has
    // to test *out for null.
    param_object_parameter_string_get(p, out, linear);
    return 0;
}

// Goes straight to the built-in parser, unlike value_get, so an owner's own "stringtovalue" can
// fall back on it without calling itself again. The parser's code is dropped: 0 means just that
// the object has a parameter.
long object_parameter_stringtovalue(object *x, double *out, const char *text)
{
    t_param_object *p = param_object_of(x);
    if (!p)
        return -1;
    param_object_parameter_stringtovalue(p, out, text);
    return 0;
}
