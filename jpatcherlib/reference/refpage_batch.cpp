// Reference page batches from folders: the classes of a folder of externals
// (or every registered box class) documented in one pass, each class's
// edits read from its own "NAME_ref.xml" in a source folder, the pages
// written into a destination folder; and hand-made pages passed from one
// folder to the other. Folders are path ids; a folder that is not given is
// asked for. Main thread.

#include "jpatcherlib/reference/refpage_syms.h"

#include "kiv/commonsyms.h"
#include "kiv/console.h"
#include "kiv/filedialog.h"
#include "kiv/fileops.h"
#include "kiv/nametab.h"
#include "kiv/object.h"
#include "kiv/refpage.h"
#include "kiv/symbol.h"
#include "kiv/sysmem.h"
#include "kiv/xmltree.h"

#include <string>
#include <vector>

using refpage::syms;

namespace {

// The folders of externals kinds 2 to 5 document.
const char *const kExternalFolders[] = {"OQZ:/externals/kiv", "OQZ:/externals/velk",
                                        "OQZ:/externals/ravlen", "OQZ:/externals/k4t"};

// Kind 1 documents the built-in classes, the box and the program-wide
// objects.
const char *const kBuiltinClasses[] = {
    "+",        "-",         "*",           "/",        ">",         ">=",        "<",
    "<=",       "==",        "!=",          "&",        "|",         "&&",        "||",
    "%",        "<<",        ">>",          "abs",      "accum",     "active",    "bag",
    "bangbang", "bendin",    "bendout",     "bpatcher", "change",    "closebang", "ctlin",
    "ctlout",   "dict",      "dict.view",   "error",    "expr",      "float",     "follow",
    "freebang", "fswap",     "gate",        "grab",     "if",        "inlet",     "int",
    "jweb",     "jstrigger", "key",         "keyup",    "loadbang",  "menubar",   "midiformat",
    "midiin",   "midiout",   "midiparse",   "notein",   "noteout",   "onecopy",   "outlet",
    "pack",     "patcher",   "pcontrol",    "pgmin",    "pgmout",    "polyin",    "polyout",
    "preset",   "print",     "pvar",        "random",   "receive",   "route",     "routepass",
    "rtin",     "select",    "send",        "seq",      "setclock",  "stripnote", "swap",
    "switch",   "sysexin",   "thispatcher", "touchin",  "touchout",  "trigger",   "unpack",
    "value",    "jbox",      "kiv",         "dsp",      "rvl_kernel"};

// Kind 5 documents the host edition's classes by name rather than by file.
const char *const kHostEditionClasses[] = {
    "tarsk.arrows", "tarsk.button", "tarsk.dial",   "tarsk.drop",   "tarsk.gain~",
    "tarsk.line",   "tarsk.menu",   "tarsk.meter~", "tarsk.numbox", "tarsk.slider",
    "tarsk.tab",    "tarsk.text",   "tarsk.toggle"};

// Hand-made pages that no class generates, passed from the source folder to
// the destination with merging: kind 4's are read and written again, kind
// 5's copied unchanged.
struct HandMade {
    long kind;
    const char *from, *to;
};
const HandMade kHandMadePages[] = {
    {4, "rvl.group-mop_ref.xml", "rvl.group-mop.kivref.xml"},
    {4, "rvl.group-gl_ref.xml", "rvl.group-gl.kivref.xml"},
    {4, "rvl.qt.movie_ref.xml", "rvl.qt.movie.kivref.xml"},
    {4, "rvl.qt.grab_ref.xml", "rvl.qt.grab.kivref.xml"},
    {4, "rvl.qt.record_ref.xml", "rvl.qt.record.kivref.xml"},
    {5, "paraminspector_ref.xml", "paraminspector.kivref.xml"},
    {5, "parameters_ref.xml", "parameters.kivref.xml"},
    {5, "tarsk.object_ref.xml", "tarsk.object.kivref.xml"},
    {5, "tarsk.observer_ref.xml", "tarsk.observer.kivref.xml"},
    {5, "tarsk.path_ref.xml", "tarsk.path.kivref.xml"},
    {5, "tarsk.remote~_ref.xml", "tarsk.remote~.kivref.xml"},
};

// The file types of externals whose classes the name table records.
const char *const kExternalTypes[] = {"????", "iLaF", "iLaX", "kv64"};

std::string full_name(short path, const char *name)
{
    char buffer[4096] = "";
    if (path_toabsolutesystempath(path, name, buffer) != 0)
        return std::string();
    return buffer;
}

// The folder a path name gives, else the one the user chooses; 0 when
// neither (a cancelled dialog).
short folder_of(symbol *pathname)
{
    short path = 0;
    char file[4096] = "";
    if (pathname && *pathname->name && path_frompathname(pathname->name, &path, file) == 0 &&
        !*file)
        return path;
    if (getfolder(&path) != 0)
        return 0;
    return path;
}

bool is_external_type(uint32_t type)
{
    for (const char *t : kExternalTypes) {
        const uint32_t code = ((uint32_t)(unsigned char)t[0] << 24) |
                              ((uint32_t)(unsigned char)t[1] << 16) |
                              ((uint32_t)(unsigned char)t[2] << 8) | (uint32_t)(unsigned char)t[3];
        if (type == code)
            return true;
    }
    return false;
}

// Every class the name table records for the folder's externals.
std::vector<symbol *> classes_in(short folder)
{
    std::vector<symbol *> names;
    t_folderstate *state = folder ? path_openfolder(folder) : nullptr;
    if (!state)
        return names;
    uint32_t type = 0;
    char file[4096];
    while (path_foldernextfile(state, &type, file, 0)) {
        if (!is_external_type(type))
            continue;
        for (long i = 0, n = nametab_objectcount(file); i < n; i++) {
            symbol *name = nullptr;
            if (nametab_objectname_index(file, i, &name) == 0 && name)
                names.push_back(name);
        }
    }
    path_closefolder(state);
    return names;
}

// The class's edits document from the source folder, else an empty one
// named after the class (so the page is still written as a finished one).
t_xmltree_document *edits_for(symbol *classname, short source)
{
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc)
        return nullptr;
    char file[2048];
    symbol *page = object_refpage_objname2objname(classname);
    if (source && object_refpage_filename(page, "_ref.xml", file, sizeof file) == 0 &&
        path_exists(source, file)) {
        atom a;
        atom_setsym(&a, gensym(full_name(source, file).c_str()));
        if (xmltree_document_read(doc, nullptr, 1, &a) == 0)
            return doc;
        object_free(doc);
        doc = xmltree_document_new();
    }
    t_xmltree_node *root = (t_xmltree_node *)xmltree_document_createelement(doc, syms().oqzobject);
    xmltree_element_setattribute_sym(root, syms().name, classname);
    xmltree_node_appendchild(&doc->node, root);
    return doc;
}

}  // namespace

KIV_EXPORT long object_refpage_manual_merge(short source, short destination, const char *name,
                                            const char *newname, long rewrite)
{
    if (!source || !destination || !name || !newname || !path_exists(source, name))
        return -1;
    if (!rewrite)
        return path_copyfile(source, name, destination, newname);
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc)
        return -1;
    atom a;
    atom_setsym(&a, gensym(full_name(source, name).c_str()));
    long rc = xmltree_document_read(doc, nullptr, 1, &a);
    if (rc == 0) {
        atom_setsym(&a, gensym(full_name(destination, newname).c_str()));
        rc = xmltree_document_write_refpage(doc, nullptr, 1, &a);
    }
    object_free(doc);
    return rc;
}

KIV_EXPORT long object_refpage_fromfolder(object *, long kind, long merge, symbol *sourcename,
                                          symbol *destinationname)
{
    if (kind < 0 || kind > 5)
        return 0;
    // Which classes: the built-in ones, the host edition's, or the classes
    // of a folder of externals.
    std::vector<symbol *> names;
    if (kind == 1) {
        for (const char *name : kBuiltinClasses)
            names.push_back(gensym(name));
    } else if (kind == 5) {
        for (const char *name : kHostEditionClasses)
            names.push_back(gensym(name));
    } else {
        names = classes_in(folder_of(kind == 0 ? nullptr : gensym(kExternalFolders[kind - 2])));
    }
    short source = 0;
    if (merge && !(source = folder_of(sourcename)))
        return 0;
    const short destination = folder_of(destinationname);
    if (!destination)
        return 0;
    const std::string out = full_name(destination, "");
    object *patcher = (object *)object_new_typed(_sym_nobox, _sym_jpatcher, 0, nullptr);
    if (!patcher)
        return 0;
    long written = 0;
    for (symbol *name : names) {
        t_xmltree_document *edits = merge ? edits_for(name, source) : nullptr;
        if (object_refpage_writepage(patcher, name, edits, out.c_str()) == 0)
            written++;
        if (edits)
            object_free(edits);
    }
    object_free(patcher);
    // A hand-made page missing from the source folder is skipped.
    for (const HandMade &page : kHandMadePages)
        if (merge && page.kind == kind &&
            object_refpage_manual_merge(source, destination, page.from, page.to, kind == 4) == 0)
            written++;
    return written;
}
