// The "expr" box (internals/expr/expr.cpp). Main thread.
#pragma once

// Makes and registers "expr" in "box"; later calls do nothing.
void expr_initclass(void);
