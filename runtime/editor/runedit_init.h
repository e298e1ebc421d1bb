// What the run-only start-up calls of its editor pieces (runtime/editor/).
#pragma once

// Once the patcher library's classes exist: object boxes take the run-only
// drawing parameters and signal cords the run-only painter.
void runedit_initclasses(void);
