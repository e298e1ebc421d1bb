// The delimited text form of matrices (fprint_text.h). A delimiter that is
// a carriage return matches a carriage return or a line feed on reading,
// and a carriage return followed by a line feed counts as one.

#include "fprint_text.h"

#include "kiv/symbol.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kMaxDims = RVL_MATRIX_MAXDIMCOUNT;
constexpr double kMaxValues = 50000000;

void append_value(std::string *out, const t_rvl_matrix_info &info, const char *cell,
                  const FprintFormat &f, char delim)
{
    char text[160];
    const char *type = info.type->name;
    double v = 0;
    if (!strcmp(type, "char"))
        v = *(const unsigned char *)cell;
    else if (!strcmp(type, "long"))
        v = *(const int32_t *)cell;
    else if (!strcmp(type, "float32"))
        v = *(const float *)cell;
    else
        v = *(const double *)cell;
    if (f.writemode) {
        long p = f.precision < 0                     ? 0
                 : f.precision > kFprintMaxPrecision ? kFprintMaxPrecision
                                                     : f.precision;
        int n = snprintf(text, sizeof text, "%0.*f", (int)p, v);
        if (n < 0 || n >= (int)sizeof text) {
            // Only huge magnitudes come here: exponent form still reads back.
            snprintf(text, sizeof text, "%.*g", 17, v);
        }
    } else {
        // Floats are cut toward zero; beyond 64 bits they saturate.
        double t = std::trunc(v);
        int64_t i = !(t == t)                     ? 0
                    : t >= 9.2233720368547758e18  ? INT64_MAX
                    : t <= -9.2233720368547758e18 ? INT64_MIN
                                                  : (int64_t)t;
        snprintf(text, sizeof text, "%lld", (long long)i);
    }
    out->append(text);
    out->push_back(delim);
}

// Rows of one 2-D section.
void write_rows(std::string *out, const t_rvl_matrix_info &info, const char *data, long rows,
                const FprintFormat &f)
{
    const long elem = rvl_matrix_typesize(info.type);
    for (long r = 0; r < rows; r++) {
        const char *row = data + r * (info.dimcount > 1 ? info.dimstride[1] : 0);
        for (long c = 0; c < info.dim[0]; c++) {
            const char *cell = row + c * info.dimstride[0];
            for (long p = 0; p < info.planecount; p++) {
                char delim = p < info.planecount - 1 ? f.planedelim
                             : c < info.dim[0] - 1   ? f.coldelim
                                                     : f.rowdelim;
                append_value(out, info, cell + p * elem, f, delim);
            }
        }
    }
}

// Sections of dimension k and below, in index order; `first` is cleared by
// the first section written, and every later one is preceded by markers.
void write_section(std::string *out, const t_rvl_matrix_info &info, const char *data, long k,
                   bool *first, long changed, const FprintFormat &f)
{
    if (k <= 2) {
        if (!*first)
            for (long d = changed; d >= 2; d--) {
                char marker[32];
                snprintf(marker, sizeof marker, "<DIM %ld>", d);
                out->append(marker);
                out->push_back('\r');  // markers always end with the line-end text
            }
        *first = false;
        write_rows(out, info, data, info.dimcount > 1 ? info.dim[1] : 1, f);
        return;
    }
    // Dimension k - 1 steps here; its change is marked before the section.
    for (long i = 0; i < info.dim[k - 1]; i++)
        write_section(out, info, data + i * info.dimstride[k - 1], k - 1, first,
                      i == 0 ? changed : k - 1, f);
}

bool is_delim(const char *at, const char *end, char delim, size_t *width)
{
    if (at >= end)
        return false;
    if (delim == '\r') {
        if (*at == '\r') {
            *width = at + 1 < end && at[1] == '\n' ? 2 : 1;
            return true;
        }
        if (*at == '\n') {
            *width = 1;
            return true;
        }
        return false;
    }
    *width = 1;
    return *at == delim;
}

enum Delim { kNone, kPlane, kColumn, kRow };

Delim delim_at(const char *at, const char *end, const FprintFormat &f, size_t *width)
{
    if (is_delim(at, end, f.planedelim, width))
        return kPlane;
    if (is_delim(at, end, f.coldelim, width))
        return kColumn;
    if (is_delim(at, end, f.rowdelim, width))
        return kRow;
    *width = 1;
    return kNone;
}

// "<DIM k>" and its line end at `at`: the dimension and the bytes taken, or
// 0 when no complete marker stands there.
long marker_at(const char *at, const char *end, size_t *width)
{
    static const char kHead[] = "<DIM ";
    size_t n = (size_t)(end - at);
    if (n < sizeof kHead || memcmp(at, kHead, sizeof kHead - 1) != 0)
        return 0;
    const char *p = at + sizeof kHead - 1;
    long k = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9' && digits < 4) {
        k = k * 10 + (*p++ - '0');
        digits++;
    }
    if (!digits || p >= end || *p != '>')
        return 0;
    p++;
    if (p < end && *p == '\r')
        p++;
    if (p < end && *p == '\n')
        p++;
    *width = (size_t)(p - at);
    return k;
}

bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

void store(char *cell, symbol *type, double v)
{
    const char *t = type->name;
    if (!strcmp(t, "char")) {
        double i = std::trunc(v);
        *(unsigned char *)cell = (unsigned char)(!(i > 0) ? 0 : i > 255 ? 255 : i);
    } else if (!strcmp(t, "long")) {
        double i = std::trunc(v);
        *(int32_t *)cell = !(i == i)           ? 0
                           : i > 2147483647.0  ? INT32_MAX
                           : i < -2147483648.0 ? INT32_MIN
                                               : (int32_t)i;
    } else if (!strcmp(t, "float32")) {
        *(float *)cell = (float)v;
    } else {
        *(double *)cell = v;
    }
}

}  // namespace

std::string fprint_write_text(const t_rvl_matrix_info &info, const char *data,
                              const FprintFormat &format)
{
    std::string out;
    if (!data || info.dimcount < 1)
        return out;
    bool first = true;
    write_section(&out, info, data, info.dimcount, &first, 0, format);
    return out;
}

namespace {

// Lines for the box's console, in order; each failure answers 1.
struct ReadErrors {
    std::vector<std::string> *lines;
    long operator()(const char *line) const
    {
        if (lines)
            lines->push_back(line);
        return 1L;
    }
};

// The plane delimiters before the first row or column delimiter, plus one
// when the text has one; -1 past the matrix's limit.
long count_planes(const char *begin, const char *end, const FprintFormat &f)
{
    long planes = 0;
    bool ended = false;
    size_t w = 0;
    for (const char *p = begin; p < end; p += w) {
        Delim d = delim_at(p, end, f, &w);
        if (d == kPlane)
            planes++;
        else if (d == kColumn || d == kRow) {
            ended = true;
            break;
        }
    }
    if (ended)
        planes++;
    if (planes > RVL_MATRIX_MAXPLANECOUNT)
        return -1;
    return planes < 1 ? 1 : planes;
}

// The first pass: the columns of the first row, the rows before the first
// marker, and the counts of the markers of each dimension. The dimension
// count, or 0 for a text that is not formatted as a matrix.
long count_dims(const char *begin, const char *end, const FprintFormat &f, long counts[kMaxDims])
{
    long highest = 0;
    bool first_row = true, in_sections = false, pending_value = false;
    size_t w = 0;
    for (const char *p = begin; p < end; p += w) {
        if (*p == '<') {
            long k = marker_at(p, end, &w);
            if (k < 2 || k >= kMaxDims)
                return 0;
            counts[k]++;
            if (k > highest)
                highest = k;
            if (!in_sections && pending_value)
                counts[1]++;
            in_sections = true;
            pending_value = false;
            continue;
        }
        Delim d = delim_at(p, end, f, &w);
        if (d == kColumn && first_row)
            counts[0]++;
        if (d == kRow) {
            if (first_row)
                counts[0]++;
            first_row = false;
            if (!in_sections)
                counts[1]++;
            pending_value = false;
        } else if (d == kNone && starts_number(*p)) {
            pending_value = true;
        }
    }
    // A last row without its delimiter still counts, and so does the last
    // value of a single row without one.
    if (first_row && pending_value)
        counts[0]++;
    if (!in_sections && pending_value && !first_row)
        counts[1]++;
    if (counts[1] > 0 && highest < 1)
        highest = 1;
    for (long k = 2; k < kMaxDims; k++)
        counts[k]++;
    long dimcount = highest + 1;
    for (long k = 2; k + 1 < dimcount; k++)
        counts[k] /= counts[k + 1];
    return counts[0] < 1 ? 0 : dimcount;
}

// The second pass: the values into the cells of a matrix already sized,
// row by row, the "<DIM k>" markers starting the sections of the higher
// dimensions.
class TextFiller
{
public:
    TextFiller(const FprintFormat &format, const t_rvl_matrix_info &i, char *d, long planeCount,
               const ReadErrors &errors)
        : f(format), info(i), data(d), planes(planeCount), fail(errors),
          elem(rvl_matrix_typesize(i.type)), width(i.dim[0]), height(i.dimcount > 1 ? i.dim[1] : 1)
    {}

    long fill(const char *p, const char *end)
    {
        while (p < end) {
            if (row >= height) {
                if (!(p = nextSection(p, end)))
                    break;
                continue;
            }
            if (col >= width) {
                nextRow();
                // A row delimiter right after a full row belongs to it.
                size_t dw = 0;
                if (delim_at(p, end, f, &dw) == kRow)
                    p += dw;
                continue;
            }
            if (starts_number(*p)) {
                if (!(p = readNumber(p, end)))
                    break;
                continue;
            }
            size_t dw = 0;
            Delim d = delim_at(p, end, f, &dw);
            p += dw;
            if (d == kRow && col == 0 && plane == 0)
                continue;  // an empty row's delimiter
            if (d != kNone)
                advance(d);
        }
        return result;
    }

private:
    char *cellAt() const
    {
        if (plane >= planes || col >= width || row >= height)
            return nullptr;
        long offset = plane * elem + col * info.dimstride[0] +
                      (info.dimcount > 1 ? row * info.dimstride[1] : 0);
        for (long k = 2; k < info.dimcount; k++) {
            if (section[k] >= info.dim[k])
                return nullptr;
            offset += section[k] * info.dimstride[k];
        }
        return data + offset;
    }

    void nextRow()
    {
        row++;
        col = 0;
        plane = 0;
    }

    void advance(Delim d)
    {
        if (d == kPlane)
            plane++;
        else if (d == kColumn)
            col++, plane = 0;
        else
            nextRow();
    }

    // The next section starts at the next marker; the end of the text ends
    // the read (null).
    const char *nextSection(const char *p, const char *end)
    {
        while (p < end && *p != '<')
            p++;
        if (p >= end)
            return nullptr;
        size_t mw = 0;
        long k = marker_at(p, end, &mw);
        if (k < 2 || k >= info.dimcount) {
            result = fail("rvl.fprint: input file is improperly formatted");
            return nullptr;
        }
        section[k]++;
        for (long j = 2; j < k; j++)
            section[j] = 0;
        p += mw;
        while (p < end && *p == '<' && marker_at(p, end, &mw))
            p += mw;
        row = col = plane = 0;
        return p;
    }

    // One value and the delimiter after it; null when something else follows.
    const char *readNumber(const char *p, const char *end)
    {
        // strtod reads a terminated copy: the text itself has no end mark.
        char number[512];
        size_t n = (size_t)(end - p) < sizeof number - 1 ? (size_t)(end - p) : sizeof number - 1;
        memcpy(number, p, n);
        number[n] = 0;
        char *stop = nullptr;
        double v = strtod(number, &stop);
        if (stop == number)
            return p + 1;
        const char *after = p + (stop - number);
        size_t dw = 0;
        Delim d = after < end ? delim_at(after, end, f, &dw) : kRow;
        if (after < end && d == kNone) {
            result = fail("rvl.fprint: input file is improperly formatted");
            return nullptr;
        }
        if (char *cell = cellAt())
            store(cell, info.type, v);
        advance(d == kNone ? kRow : d);
        return after + (after < end ? dw : 0);
    }

    const FprintFormat &f;
    const t_rvl_matrix_info &info;
    char *data;
    const long planes;
    const ReadErrors &fail;
    const long elem, width, height;
    long plane = 0, col = 0, row = 0;
    long section[kMaxDims] = {};
    long result = 0;
};

}  // namespace

long fprint_read_text(const char *text, size_t length, const FprintFormat &f, t_rvl_matrix *out,
                      std::vector<std::string> *errors)
{
    const ReadErrors fail{errors};
    if (!out)
        return fail("rvl.fprint: error reading output matrix");
    const char *begin = text, *end = text + length;
    const long planes = count_planes(begin, end, f);
    if (planes < 0) {
        char line[96];
        snprintf(line, sizeof line,
                 "rvl.fprint: you have more than %d planes described in this file.",
                 RVL_MATRIX_MAXPLANECOUNT);
        fail(line);
        return fail("rvl.fprint: it is probably formatted improperly. aborting read.");
    }
    long counts[kMaxDims] = {};
    const long dimcount = count_dims(begin, end, f, counts);
    if (dimcount < 1)
        return fail("rvl.fprint: input file is improperly formatted");
    // No matrix of more than kMaxValues values is made. Below that, every
    // value of the file takes at least one byte: markers that claim more
    // cells than that describe no matrix this text can fill, and would only
    // size a huge allocation.
    double cells = (double)planes;
    for (long k = 0; k < dimcount; k++)
        cells *= (double)(counts[k] > 0 ? counts[k] : 1);
    if (cells > (double)kMaxValues) {
        fail("this file is requesting too much memory.");
        return fail("it is probably formatted improperly. aborting read.");
    }
    if (cells > (double)length + 1)
        return fail("rvl.fprint: input file is improperly formatted");
    t_rvl_matrix_info info;
    rvl_matrix_getinfo(out, &info);
    info.planecount = planes;
    info.dimcount = dimcount;
    for (long k = 0; k < dimcount; k++)
        info.dim[k] = counts[k] > 0 ? counts[k] : 1;
    long lock = rvl_matrix_lock(out, 1);
    long err = rvl_matrix_setinfo(out, &info);
    char *data = rvl_matrix_getdata(out);
    if (err || !data) {
        rvl_matrix_lock(out, lock);
        return fail("rvl.fprint: error reading output matrix");
    }
    rvl_matrix_getinfo(out, &info);
    const long result = TextFiller(f, info, data, planes, fail).fill(begin, end);
    rvl_matrix_lock(out, lock);
    return result;
}
