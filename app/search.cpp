// "kiv --search TEXT [FOLDER]": the file browser's search from the command
// line, with no window. The folder (the program's own examples when none is
// named) is scanned into the file database, the typed text is searched, and
// each found file is printed as "name<TAB>kind<TAB>folder".
// The program's own files call no C++ library function: the program then
// carries no copy of the C++ runtime beside the kernel's, whose tables the
// loader would relocate and whose constructors would run at every start.

#include "app/search.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void quiet(void *, object *, long, const char *, const char *) {}

const char *field(t_dictionary *row, const char *key)
{
    const char *text = nullptr;
    dictionary_getstring(row, gensym(key), &text);
    return text ? text : "";
}

// <root>/share/kiv/examples, the program being <root>/bin/kiv.
void examples_folder(char *out, size_t size)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
        snprintf(out, size, "../share/kiv/examples");
        return;
    }
    exe[n] = 0;
    // The link names the program in full: its folder's parent is the root.
    for (int up = 0; up < 2; up++)
        if (char *slash = strrchr(exe, '/'))
            *slash = 0;
    snprintf(out, size, "%s/share/kiv/examples", exe);
}

}  // namespace

int kiv_search_command(const char *text, const char *folder)
{
    char examples[PATH_MAX + 32];
    examples_folder(examples, sizeof examples);
    console_setecho(quiet, nullptr);
    kiv_startup();
    kivdb_scanfolder(folder && *folder ? folder : examples);
    t_dictionary *results = dictionary_new();
    long err = unibrowser_search_dosearch(text, results);
    object *rows = nullptr;
    if (err == 0 && dictionary_getatomarray(results, gensym("sqlresult"), &rows) == 0 && rows) {
        long n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms((t_atomarray *)rows, &n, &atoms);
        for (long i = 0; i < n; ++i) {
            auto *row = (t_dictionary *)atom_getobj(atoms + i);
            printf("%s\t%s\t%s\n", field(row, "_filename"), field(row, "_kind"),
                   field(row, "_path"));
        }
    } else
        fprintf(stderr, "kiv: nothing can be searched for with \"%s\"\n", text);
    object_free(results);
    kiv_shutdown();
    return err == 0 ? 0 : 1;
}
