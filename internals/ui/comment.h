// The comment box (internals/ui/comment.cpp). Main thread.
#pragma once

// Makes and registers "comment" in "box"; later calls do nothing.
void comment_initclass(void);
