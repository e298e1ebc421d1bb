// The kernel library's own file: where libkiv.so was loaded from, as the
// dynamic loader names it. The install tree, the frameworks and the web
// engine module are found beside it. Any thread; found once per process.
#pragma once

// The loader's name of the library holding this code (the path it was opened
// by, not made canonical); empty when the loader lists no such object.
const char *ownlibrary_path(void);
