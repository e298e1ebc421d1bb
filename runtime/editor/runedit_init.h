// What the run-only start-up calls of its editor pieces (runtime/editor/).
#pragma once

// Once the patcher library's classes exist: signal cords take the run-only
// painter and the patcher view its window bar attributes.
void runedit_initclasses(void);
