/* How the kernel marks what it exports. Every function of the public API is
   declared between KIV_BEGIN_C and KIV_END_C and marked KIV_EXPORT: C linkage,
   default visibility. Everything else in libkiv.so stays hidden. */
#ifndef KIV_EXPORT_H
#define KIV_EXPORT_H

#ifdef __cplusplus
#define KIV_BEGIN_C extern "C" {
#define KIV_END_C }
#else
#define KIV_BEGIN_C
#define KIV_END_C
#endif

#define KIV_EXPORT __attribute__((visibility("default")))

/* A compile-time check that C and C++ readers of a header both make: the
   layouts of records that externals are built against. */
#ifdef __cplusplus
#define KIV_STATIC_ASSERT static_assert
#else
#define KIV_STATIC_ASSERT _Static_assert
#endif

/* printf-style checking for the posting functions. */
#define KIV_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))

#endif
