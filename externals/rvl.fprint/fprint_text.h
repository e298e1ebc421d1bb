// The delimited text form of matrices that rvl.fprint writes and reads: rows
// of cells ended by the row delimiter, cells ended by the column delimiter,
// planes of a cell separated by the plane delimiter, and the 2-D sections of
// higher dimensions separated by "<DIM k>" marker lines. Plain functions
// over memory; the box does the file input and output.

#pragma once

#include "kiv/rvlmatrix.h"

#include <string>
#include <vector>

struct FprintFormat {
    char planedelim = ' ';
    char coldelim = '\t';
    char rowdelim = '\r';
    int writemode = 0;   // 0 integers, 1 floating point
    long precision = 6;  // digits after the point in floating-point mode
};

// The largest precision written: a value's text stays far below any buffer.
constexpr long kFprintMaxPrecision = 64;

// The whole text of the matrix described by `info` with its data.
std::string fprint_write_text(const t_rvl_matrix_info &info, const char *data,
                              const FprintFormat &format);

// Reads the text into `out` (its type kept; planes and dimensions from the
// text). Answers 0, or non-zero when the read stopped; each line of what
// went wrong is appended to `errors`.
long fprint_read_text(const char *text, size_t length, const FprintFormat &format,
                      t_rvl_matrix *out, std::vector<std::string> *errors);
