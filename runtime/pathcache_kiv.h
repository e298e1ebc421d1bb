// The "db." messages of the "kiv" receiver in the run-only program
// (pathcache_kiv.cpp).
#pragma once

// Gives the "kiv" object's database messages their run-only handlers.
void pathcache_kiv_init(void);
