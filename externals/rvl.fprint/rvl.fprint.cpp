// rvl.fprint: writes matrices to delimited text files and reads them back
// (the text form is fprint_text.h). "write [name]" opens a file that the
// next matrix fills and closes; "read [name]" reads a file into the output
// matrix and sends it. Built against the API stub and the matrix framework
// only. Messages run on the thread that sends them; the box keeps its own
// file state.

#include "fprint_text.h"

#include "kiv/atom.h"
#include "kiv/attr.h"
#include "kiv/attribute_access.h"
#include "kiv/attrtable.h"
#include "kiv/sysmem.h"
#include "kiv/class.h"
#include "kiv/console.h"
#include "kiv/docfile.h"
#include "kiv/fileops.h"
#include "kiv/filedialog.h"
#include "kiv/locatefile.h"
#include "kiv/object.h"
#include "kiv/outlet.h"
#include "kiv/path.h"
#include "kiv/rvlmatrix.h"
#include "kiv/symbol.h"
#include "kiv/sysfile.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kText = ('T' << 24) | ('E' << 16) | ('X' << 8) | 'T';
// Files larger than this are refused: the whole text is held in memory.
constexpr uint64_t kMaxFileBytes = 256u << 20;
constexpr size_t kNameMax = 2048;

struct t_rvl_fprint {
    t_rvl_object ob;
    symbol *planedelim;
    symbol *coldelim;
    symbol *rowdelim;
    unsigned char writemode;
    int64_t precision;
};

struct t_fprint_box {
    object ob;
    t_rvl_box rvl;
    t_filehandle fh_write;
    char write_open;
    short defaultdir;
    // The folder the user picked in a dialog (0: none yet): names from
    // messages may write there as well as in the document's folder.
    short chosen;
    // The file a message named, written whole by the next matrix (null when
    // the dialog's file is open in fh_write).
    symbol *write_to;
    // Set while the default folder is the one names are bound to (the
    // document's, or the one the user chose): a relative name then goes to
    // the kernel as it is, so that a link in it is seen as a link.
    char dir_is_root;
};

kivclass *s_box_class;

// The delimiter's one character from its symbol: "tab", "cr" and "space"
// by name, any other symbol its first character.
char delim_char(symbol *s)
{
    if (!strcmp(s->name, "tab"))
        return '\t';
    if (!strcmp(s->name, "cr"))
        return '\r';
    if (!strcmp(s->name, "space"))
        return ' ';
    return s->name[0];
}

symbol *delim_symbol(char c)
{
    if (c == ' ')
        return gensym("space");
    if (c == '\r')
        return gensym("cr");
    if (c == '\t')
        return gensym("tab");
    char text[2] = {c, 0};
    return gensym(text);
}

// A delimiter that could start a number is refused.
long set_delim(t_rvl_object *ob, symbol **slot, long argc, atom *argv, bool is_row)
{
    symbol *s = argc > 0 ? atom_getsym(argv) : gensym("");
    if (!s->name[0] || s->name[0] == '-' || s->name[0] == '.') {
        if (is_row)
            object_error((object *)ob->box, "rvl.fprint: illegal delimiter");
        else
            object_post((object *)ob->box, "illegal delimiter");
        return 1;
    }
    *slot = delim_symbol(delim_char(s));
    return 0;
}

#define FPRINT_DELIM(name, is_row)                                                                 \
    long name##_set(t_rvl_object *ob, long argc, atom *argv)                                       \
    {                                                                                              \
        return set_delim(ob, &((t_rvl_fprint *)ob)->name, argc, argv, is_row);                     \
    }                                                                                              \
    long name##_get(t_rvl_object *ob, long max, atom *argv)                                        \
    {                                                                                              \
        if (max < 1)                                                                               \
            return 0;                                                                              \
        atom_setsym(argv, ((t_rvl_fprint *)ob)->name);                                             \
        return 1;                                                                                  \
    }
FPRINT_DELIM(planedelim, false)
FPRINT_DELIM(coldelim, false)
FPRINT_DELIM(rowdelim, true)
#undef FPRINT_DELIM

// Precision beyond what a double holds only pads zeros; it is cut there.
long precision_set(t_rvl_object *ob, long argc, atom *argv)
{
    int64_t p = argc > 0 ? atom_getlong(argv) : 6;
    ((t_rvl_fprint *)ob)->precision = p < 0 ? 0 : p > kFprintMaxPrecision ? kFprintMaxPrecision : p;
    return 0;
}

FprintFormat format_of(const t_rvl_fprint *x)
{
    FprintFormat f;
    f.planedelim = delim_char(x->planedelim);
    f.coldelim = delim_char(x->coldelim);
    f.rowdelim = delim_char(x->rowdelim);
    f.writemode = x->writemode ? 1 : 0;
    f.precision = (long)x->precision;
    return f;
}

long fprint_new(t_rvl_object *ob, long, atom *)
{
    auto *x = (t_rvl_fprint *)ob;
    x->planedelim = gensym("space");
    x->coldelim = gensym("tab");
    x->rowdelim = gensym("cr");
    x->precision = 6;
    return 0;
}

// matrix_calc has nothing to compute: the box's own procedure writes.
long fprint_calc(t_rvl_object *, long, t_rvl_matrix **, long, t_rvl_matrix **) { return 0; }

t_rvl_fprint *inner(t_fprint_box *x) { return (t_rvl_fprint *)x->rvl.op; }

// Whether a file already at a name a document gave holds matrix text: only
// what the writer prints (numbers, markers, white space and this box's
// delimiters), so a document never replaces another kind of file.
long is_matrix_text(object *owner, const char *content, long size)
{
    const FprintFormat f = format_of(inner((t_fprint_box *)owner));
    for (long i = 0; i < size; i++) {
        char c = content[i];
        bool printed = (c >= '0' && c <= '9') || (c && strchr("+-.eEinfaINFA<DM> \t\r\n", c)) ||
                       c == f.planedelim || c == f.coldelim || c == f.rowdelim;
        if (!printed)
            return 0;
    }
    return 1;
}

// Writes bytes at a name a message gave, under the rule every writing
// object follows (inside the folder the user chose, or without one the
// document's); the full native name written, or null after the console
// lines.
symbol *write_named(t_fprint_box *x, const char *name, const std::string &bytes)
{
    char native[kNameMax] = "";
    if (docfile_write((object *)x, name, x->chosen, "matrix text", nullptr, is_matrix_text,
                      bytes.data(), (long)bytes.size(), native, sizeof native) != 0) {
        object_error((object *)x, "rvl.fprint: %s: error %ld creating file", name, -1L);
        return nullptr;
    }
    return gensym(native);
}

void send_write_result(t_fprint_box *x, int64_t ok, int64_t value)
{
    atom a[2];
    atom_setlong(a, ok);
    atom_setlong(a + 1, value);
    outlet_anything((outlet *)x->rvl.outlets[1], gensym("write"), 2, a);
}

// The box's matrix procedure: the arriving matrix fills the open file.
long fprint_mproc(void *box, t_rvl_box *st)
{
    auto *x = (t_fprint_box *)box;
    if (!x->write_open) {
        object_error((object *)x, "rvl.fprint: no file is open for writing");
        return 0;
    }
    t_rvl_matrix *m = st->inputs[0];
    if (!m)
        return RVL_ERR_INVALID_PTR;
    long lock = rvl_matrix_lock(m, 1);
    t_rvl_matrix_info info;
    rvl_matrix_getinfo(m, &info);
    const char *data = rvl_matrix_getdata(m);
    if (!data) {
        rvl_matrix_lock(m, lock);
        return RVL_ERR_INVALID_INPUT;
    }
    std::string text = fprint_write_text(info, data, format_of(inner(x)));
    rvl_matrix_lock(m, lock);
    if (x->write_to) {
        if (!write_named(x, x->write_to->name, text))
            return 0;  // the file stays open for the next matrix
        x->write_to = nullptr;
        x->write_open = 0;
        send_write_result(x, 1, (int64_t)text.size());
        return 0;
    }
    uint64_t count = text.size();
    long err = sysfile_write(x->fh_write, &count, text.data());
    if (err || count != text.size()) {
        object_error((object *)x, "rvl.fprint: error %ld writing text file", err ? err : -1L);
        return 0;  // the file stays open for the next matrix
    }
    uint64_t pos = 0;
    sysfile_getpos(x->fh_write, &pos);
    sysfile_seteof(x->fh_write, pos);
    long closed = sysfile_close(x->fh_write);
    if (closed) {
        send_write_result(x, 0, closed);
        return 0;
    }
    x->fh_write = nullptr;
    x->write_open = 0;
    send_write_result(x, 1, (int64_t)pos);
    return 0;
}

void fprint_write(t_fprint_box *x, symbol *, long argc, atom *argv)
{
    if (x->write_open) {
        object_error((object *)x, "rvl.fprint: a write file is already open");
        return;
    }
    char name[kNameMax] = "";
    short path = x->defaultdir;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        // A name from a message: a relative one is taken in the default
        // folder, and the file is made (empty) now, as the dialog's is, so
        // that a name that may not be written is refused at once.
        const char *given = atom_getsym(argv)->name;
        char full[kNameMax] = "";
        const bool relative = given[0] != '/' && !strstr(given, ":/");
        if (!relative || x->dir_is_root || path_topathname(x->defaultdir, given, full) != 0)
            strncpy(full, given, sizeof full - 1);
        symbol *written = write_named(x, full, std::string());
        if (!written)
            return;
        char file[kNameMax] = "";
        short folder = 0;
        if (path_frompathname(written->name, &folder, file) == 0 && folder) {
            x->dir_is_root = x->dir_is_root && relative && !strchr(given, '/');
            x->defaultdir = folder;
        }
        x->write_to = written;
        x->write_open = 1;
        return;
    }
    strncpy(name, "matrixfprint.txt", sizeof name - 1);
    t_fourcc type = kText;
    if (saveasdialog_extended(name, &path, &type, &type, 1) != 0)
        return;
    x->chosen = path;
    x->dir_is_root = 1;
    t_filehandle fh = nullptr;
    long err = path_createsysfile(name, path, kText, &fh);
    if (err) {
        object_error((object *)x, "rvl.fprint: %s: error %ld creating file", name, err);
        return;
    }
    x->defaultdir = path;
    x->fh_write = fh;
    x->write_open = 1;
}

void fprint_read(t_fprint_box *x, symbol *, long argc, atom *argv)
{
    char name[kNameMax] = "";
    short path = 0;
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM) {
        const char *given = atom_getsym(argv)->name;
        char file[kNameMax] = "";
        if (path_frompathname(given, &path, file) == 0) {
            strncpy(name, file, sizeof name - 1);
        } else {
            strncpy(name, given, sizeof name - 1);
            t_fourcc type = 0, want = kText;
            if (locatefile_extended(name, &path, &type, &want, 1) != 0) {
                object_post((object *)x, "file not found");
                return;
            }
        }
    } else {
        strncpy(name, "matrixfprint.txt", sizeof name - 1);
        t_fourcc type = kText;
        if (open_dialog(name, &path, &type, &type, 1) != 0)
            return;
    }
    t_filehandle fh = nullptr;
    long err = path_opensysfile(name, path, &fh, READ_PERM);
    if (err) {
        object_error((object *)x, "%s: error %ld opening file", name, err);
        return;
    }
    uint64_t length = 0;
    sysfile_geteof(fh, &length);
    std::vector<std::string> errors;
    if (length > kMaxFileBytes) {
        errors.push_back("rvl.fprint: input file is too large");
    } else {
        std::string text((size_t)length, '\0');
        uint64_t count = length;
        if (sysfile_read(fh, &count, text.data()) != 0)
            count = 0;
        text.resize((size_t)count);
        fprint_read_text(text.data(), text.size(), format_of(inner(x)), x->rvl.outputs[0], &errors);
    }
    for (const std::string &line : errors)
        object_error((object *)x, "%s", line.c_str());
    long closed = sysfile_close(fh);
    if (closed)
        post("error closing file: %ld", closed);
    rvl_box_outputmatrices(x);
}

// "defaultdir": the folder files are written to when no folder is named,
// as a full path.
long defaultdir_get(t_fprint_box *x, void *, long *argc, atom **argv)
{
    char full[kNameMax] = "";
    if (!argc || !argv || path_topathname(x->defaultdir, "", full) != 0) {
        post("could not get default directory");
        return FOUR_CHAR_CODE('E', 'R', 'O', 'R');
    }
    if (!*argc || !*argv) {
        *argv = (atom *)sysmem_newptr(sizeof(atom));
        if (!*argv)
            return FOUR_CHAR_CODE('E', 'R', 'O', 'R');
    }
    *argc = 1;
    atom_setsym(*argv, gensym(full));
    return 0;
}

// A folder by its full name, or chosen in a save dialog without one.
long defaultdir_set(t_fprint_box *x, void *, long argc, atom *argv)
{
    short path = 0;
    if (argc < 1 || !argv || atom_gettype(argv) != ATOM_SYM) {
        char name[kNameMax] = "press save to choose directory";
        t_fourcc type = kText;
        path = x->defaultdir;
        if (saveasdialog_extended(name, &path, &type, &type, 1) == 0) {
            x->defaultdir = x->chosen = path;
            x->dir_is_root = 1;
        }
        return 0;
    }
    const char *given = atom_getsym(argv)->name;
    char file[kNameMax] = "";
    if (path_frompathname(given, &path, file) != 0 || file[0] || !path) {
        object_error((object *)x, "%s is not valid: can't set defaultdir", given);
        return 0;
    }
    x->defaultdir = path;
    x->dir_is_root = 0;
    return 0;
}

void *fprint_box_new(symbol *, long argc, atom *argv)
{
    auto *x = (t_fprint_box *)object_alloc(s_box_class);
    if (!x)
        return nullptr;
    x->defaultdir = path_getdefault();
    x->dir_is_root = 1;
    if (rvl_box_setup(x, argc, argv) != 0) {
        object_free(x);
        return nullptr;
    }
    // The output's description comes from the files read, not the input.
    x->rvl.adapt = 0;
    return x;
}

void fprint_box_free(t_fprint_box *x)
{
    if (x->write_open && x->fh_write)
        sysfile_close(x->fh_write);
    rvl_box_free(x);
}

template <typename F> method as_method(F f) { return (method)(void (*)(void))f; }

}  // namespace

KIV_BEGIN_C
KIV_EXPORT void ext_main(void *)
{
    t_rvl_opclass *c =
        rvl_opclass_new("rvl_fprint", sizeof(t_rvl_fprint), fprint_new, nullptr, fprint_calc, 1, 1);
    if (!c)
        return;
    static const t_rvl_attrdef kAttrs[] = {
        {"precision", "long", 1, offsetof(t_rvl_fprint, precision), "Precision (Decimal Places)",
         precision_set, nullptr},
        {"writemode", "char", 1, offsetof(t_rvl_fprint, writemode), "Write Mode", nullptr, nullptr},
        {"planedelim", "symbol", 1, offsetof(t_rvl_fprint, planedelim), "Plane Delimiter",
         planedelim_set, planedelim_get},
        {"coldelim", "symbol", 1, offsetof(t_rvl_fprint, coldelim), "Column Delimiter",
         coldelim_set, coldelim_get},
        {"rowdelim", "symbol", 1, offsetof(t_rvl_fprint, rowdelim), "Row Delimiter", rowdelim_set,
         rowdelim_get},
    };
    rvl_opclass_addattrs(c, kAttrs, sizeof kAttrs / sizeof kAttrs[0]);
    s_box_class = class_new("rvl.fprint", as_method(fprint_box_new), as_method(fprint_box_free),
                            sizeof(t_fprint_box), nullptr, ATOM_GIMME, 0);
    rvl_box_wrap(s_box_class, gensym("rvl_fprint"), offsetof(t_fprint_box, rvl), fprint_mproc);
    class_addmethod(s_box_class, as_method(fprint_write), "write", ATOM_GIMME, 0);
    class_addmethod(s_box_class, as_method(fprint_read), "read", ATOM_GIMME, 0);
    for (const char *name : {"defaultdir", "default_dir"}) {
        t_attr *attr = attribute_new(name, gensym("symbol"), 0, as_method(defaultdir_get),
                                     as_method(defaultdir_set));
        class_addattr(s_box_class, (object *)attr);
        if (std::strcmp(name, "default_dir") == 0)  // the second name stays out of sight
            class_attr_addattr_parse(s_box_class, gensym(name), "invisible", gensym("long"), 0,
                                     "1");
    }
    class_register(gensym("box"), s_box_class);
}
KIV_END_C
