/* The text form of a plug-in state block, as the plug-in wrapper hands it to
   the audio extension and takes it back: the byte count in decimal, ".", then
   one character per 6 bits of the block, least significant bits first, from
   the alphabet ".A-Za-z0-9+" (the toolkit's MemoryBlock text form, so blobs
   written by either side read on the other). The text comes from patchers
   and hosts: decoding checks the stated size against what the characters can
   hold before it allocates anything. Plain functions; any thread. */
#ifndef KIV_PLUGINHOSTING_BLOBTEXT_H
#define KIV_PLUGINHOSTING_BLOBTEXT_H

#include <cstddef>
#include <string>
#include <vector>

/* The text form of size bytes at data ("0." for none). */
std::string blobtext_encode(const void *data, size_t size);

/* Reads the text form from the length characters of text (or up to a zero
   byte before them) into block. False, with block empty, when there is no
   ".", when the text before it is not a decimal number, or when that number
   is more bytes than the characters after it hold; characters outside the
   alphabet are skipped, and bits past the stated size dropped. */
bool blobtext_decode(const char *text, size_t length, std::vector<unsigned char> &block);

#endif
