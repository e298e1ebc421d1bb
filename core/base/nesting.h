// How deep the work a document starts may nest. Message boxes that trigger
// one another run this deep (the program's tests chain this many), and
// documents that open documents stop at the same depth, so that no document
// takes the program's stack, or all of its time, by recursion.

#pragma once

constexpr long kNestingMax = 300;
