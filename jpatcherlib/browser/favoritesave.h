// The snippet save: the nobox class "favoritesave" (one object per save,
// made by class name with the source view, its patcher frame, the command,
// a count and an atom holding the box that names the proposal) and the save
// of a view's selection as a snippet file. The object hands itself to the
// frame's FavoriteSaveComponent strip, which frees it when it closes. Main
// thread only.
#pragma once

#include "kiv/types.h"

// Registers "favoritesave" and the frames' strip maker (start-up).
void favoritesave_initclass(void);
// Writes the boxes selected in the view (and the cords between them) as the
// snippet of that name in the user's snippets: 0 when written, -1 when the
// view has no selection or nothing was written. *id is the file database's
// id of the new file, -1 when it gave none.
long favoritesave_saveselection(object *view, const char *name, long *id);
// The strip tells when it let a save go: a new save waits a second after it.
void favoritesave_dismissed(void);

// The menu commands live in the shell, a layer above, which registers at
// start-up how to name a command id (its toolbar item's name) and how to set
// the state of its menu items.
struct favoritesave_commandhooks {
    symbol *(*name)(long command);
    void (*setstate)(symbol *name, long state);
};
void favoritesave_setcommandhooks(const favoritesave_commandhooks *hooks);
// What favoritesave_setcommandhooks set.
extern favoritesave_commandhooks g_favoritesave_commandhooks;
// The command's name, or null without hooks or for an unknown id.
symbol *favoritesave_commandname(long command);
