// The pictures of the file browser's Videos category, read with the movie
// decoder (system/moviedecoder, on ffmpeg's libraries): each movie's
// thumbnail, a frame a fifth into it kept as a JPEG file in the cache
// folder, and the preview a photo grid plays in a movie's cell. Start-up
// hands these to the video category owner. Main thread only.
#pragma once

#include "kiv/types.h"

// Registers the preview's class and the video owner's hooks (start-up).
void videopreview_init(void);
// The cache file name of a movie's thumbnail: the movie's name, a key of its
// full path (two movies of one name in two folders keep their own pictures)
// and ".jpg".
void videopreview_thumbnailname(const char *file, short path, char *name, long size);
