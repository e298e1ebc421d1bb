// "kiv --search TEXT [FOLDER]": the file browser's search from the command
// line, with no window. The folder (the program's own examples when none is
// named) is scanned into the file database, the typed text is searched, and
// each found file is printed as "name<TAB>kind<TAB>folder".

#include "app/search.h"

#include "kiv/atom.h"
#include "kiv/atomarray.h"
#include "kiv/console.h"
#include "kiv/dictionary.h"
#include "kiv/filedb.h"
#include "kiv/object.h"
#include "kiv/startup.h"
#include "kiv/symbol.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void quiet(void *, object *, long, const char *, const char *) {}

std::string field(t_dictionary *row, const char *key)
{
    const char *text = nullptr;
    dictionary_getstring(row, gensym(key), &text);
    return text ? text : "";
}

}  // namespace

int kiv_search_command(const char *text, const char *folder)
{
    std::error_code ignored;
    std::string examples = (std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() /
                            ".." / "share" / "kiv" / "examples")
                               .lexically_normal()
                               .string();
    console_setecho(quiet, nullptr);
    kiv_startup();
    kivdb_scanfolder(folder && *folder ? folder : examples.c_str());
    t_dictionary *results = dictionary_new();
    long err = unibrowser_search_dosearch(text, results);
    object *rows = nullptr;
    if (err == 0 && dictionary_getatomarray(results, gensym("sqlresult"), &rows) == 0 && rows) {
        long n = 0;
        atom *atoms = nullptr;
        atomarray_getatoms((t_atomarray *)rows, &n, &atoms);
        for (long i = 0; i < n; ++i) {
            auto *row = (t_dictionary *)atom_getobj(atoms + i);
            printf("%s\t%s\t%s\n", field(row, "_filename").c_str(), field(row, "_kind").c_str(),
                   field(row, "_path").c_str());
        }
    } else
        fprintf(stderr, "kiv: nothing can be searched for with \"%s\"\n", text);
    object_free(results);
    kiv_shutdown();
    return err == 0 ? 0 : 1;
}
