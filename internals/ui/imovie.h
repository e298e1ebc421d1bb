// The movie player box (internals/ui/imovie.cpp). Main thread.
#pragma once

// Makes and registers "imovie" in "box"; later calls do nothing.
void imovie_initclass(void);
