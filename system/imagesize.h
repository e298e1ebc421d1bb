// The image-size reader: the width and height a picture file states in its
// header, read without decoding the picture, for the image browser's
// details. PNG, JPEG and GIF, the formats the toolkit's image readers load.
// A file is outside input: a damaged, cut or foreign file answers "no size",
// never a crash or a long read. Any thread; no state.
#pragma once

enum t_imagesize_err {
    IMAGESIZE_ERR_NONE = 0,
    IMAGESIZE_ERR_NOTFOUND = -1,  // the file cannot be opened
    IMAGESIZE_ERR_NOSIZE = -2,    // not a picture this reader knows, or its header is damaged
    IMAGESIZE_ERR_PARAM = -3      // a null path or result
};

// Reads the size the picture at the native path states. On success *width and
// *height are at least 1; otherwise both are 0.
t_imagesize_err imagesize_read(const char *path, long *width, long *height);

// The same for a picture already in memory (size bytes at data).
t_imagesize_err imagesize_frombytes(const unsigned char *data, long size, long *width,
                                    long *height);
