// Folder menus filled from the file database: the statement that lists a
// folder's files, each value a quoted literal with its quotes doubled. The
// menus of this system walk the folders on disk for their submenus and do
// not yet take file items from the database, so the statement is built and
// refused by the layer as it stands, and nothing is added. Main thread only.

#include "kiv/categoryowner.h"

#include "core/filedb/searchterm.h"
#include "core/objects/callcast.h"
#include "kiv/filedb.h"
#include "kiv/fileops.h"
#include "kiv/filetypes.h"
#include "kiv/object.h"
#include "kiv/path.h"
#include "kiv/stringobj.h"
#include "kiv/strings.h"

#include <string>

namespace {

typedef object *(*folder_condition)(short path);

}  // namespace

KIV_EXPORT long jmenu_enumeratepath_fromdb(void *, void *, short path, long, method condition,
                                           long typeflags, void *)
{
    t_fourcc types[TYPELIST_SIZE];
    short count = 0;
    if (typeflags)
        typelist_make(types, typeflags, &count);
    char folder[KIV_PATH_MAX];
    if (long err = path_topathname(path, "", folder))
        return err;
    std::string sql = "SELECT DISTINCT _filename, _type FROM _things WHERE _status = '' AND _path "
                      "= '" +
                      searchterm_sqlquote(folder) + "' COLLATE NOCASE";
    if (count > 0) {
        sql += " AND _type IN (";
        for (short i = 0; i < count; ++i)
            sql += std::string(i ? ", '" : "'") + searchterm_sqlquote(OSTypeString(types[i])) + "'";
        sql += ")";
    } else if (condition) {
        auto *text = (t_string *)as_fn<folder_condition>(condition)(path);
        if (text) {
            sql += std::string(" AND (") + string_getptr(text) + ")";
            object_free(text);
        }
    }
    sql += " ORDER BY _filename COLLATE NOCASE";
    // No database handle yet: the layer refuses, and the menu keeps what the
    // folder walk gave it.
    db_query_direct(nullptr, nullptr, sql.c_str());
    return 0;
}

KIV_EXPORT long kivdb_addfavorite(object *) { return -1; }
