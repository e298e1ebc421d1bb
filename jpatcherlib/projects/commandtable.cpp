/*
 * Registers a table of commands on a class and answers whether one of them is enabled, matching by
 * name.
 */
#include "jpatcherlib/projects/commandtable.h"

#include "core/internal/callcast.h"
#include "kiv/atom.h"
#include "kiv/commands.h"
#include "kiv/symbol.h"

#include <cstring>

namespace kivproject {

namespace {

void *command_message(object *x, symbol *s, long argc, atom *argv)
{
    // The handler needs somewhere to put its result, but a command sent as a message discards it.
    atom result;
    atom_setlong(&result, 0);
    object_handlecommand(x, s, argc, argv, &result);
    return nullptr;
}

}  // namespace

void commands_add(kivclass *c, std::span<const Command> commands)
{
    for (const Command &cmd : commands)
        class_addcommand(c, cmd.handler, cmd.enabler, as_method(command_message), cmd.name);
}

long commands_update(object *x, std::span<const Command> commands, symbol *command, long *handled)
{
    // A null command matches nothing and ends in the 0 below.
    for (const Command &c : commands)
        if (command && !std::strcmp(command->name, c.name)) {
            if (handled)
                *handled = 1;
            return object_commandenabled(x, command);
        }
    return 0;
}

}  // namespace kivproject
