// The drop tables (jpatcher_drop_tables.cpp): actions per kind of drag, the
// file roles of a "box" patcher and the boxes the drop messages make.

#pragma once

#include <cstddef>
#include <vector>

struct DropRow {
    const char *message;
    const char *description;
    const char *argument;  // or null
};

struct DropTable {
    const char *name;
    std::vector<DropRow> rows;
};

struct RoleTable {
    const char *role;
    const char *table;
};

struct DropBox {
    enum Kind { object_text, box_text, sources };
    const char *message;
    Kind kind;
    const char *format;  // "%s": the item text (object_text, box_text); a prefix (sources)
};

extern const DropTable kDropTables[];
extern const size_t kDropTableCount;
extern const RoleTable kFileRoles[];
extern const size_t kFileRoleCount;
// The number of rows of kDropBoxes: each row gets a drop message of its own.
constexpr size_t kDropBoxRows = 27;
extern const DropBox kDropBoxes[kDropBoxRows];
extern const size_t kDropBoxCount;
