// What the "kiv" receiver answers in the run-only program beside the
// kernel's messages (runonly_kiv.cpp).
#pragma once

// Once the "kiv" object exists: its database messages and its open command
// take the run-only program's handlers.
void runonly_kiv_init(void);
