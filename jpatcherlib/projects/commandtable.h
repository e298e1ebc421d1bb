// The commands of the project module's nobox objects (the project, the
// dependency viewer's controller) as one table each: added to the class, and
// answered in "updatecommand" by their enablers. Main thread only.
#pragma once

#include "kiv/object.h"

#include <span>

namespace kivproject {

struct Command {
    const char *name;
    method handler;  // (x, command, count, atoms, result)
    method enabler;  // (x, command)
};

// Adds each command with a message of its name that runs the handler.
void commands_add(kivclass *c, std::span<const Command> commands);
// "updatecommand": the enabler's answer for one of the table's commands
// (*handled set to 1), else 0 with *handled untouched.
long commands_update(object *x, std::span<const Command> commands, symbol *command, long *handled);

}  // namespace kivproject
