# libkiv.so: every kernel module, the patcher library and the shell. Each source
# folder of the layout contributes its .cpp/.c files; the exported API is exactly
# what KIV_EXPORT marks (C linkage, default visibility). Static archives and C++
# symbols are kept out of the dynamic symbol table, so `nm -D --defined-only`
# lists the API and nothing else.

set(KIV_KERNEL_FOLDERS
  core internals midisystem itmlib timing kivremote navserv system jpatcherlib
  parameter patcherdomain kivpcre bitwrap sf-support pluginhosting apibind runtime)

set(KIV_KERNEL_SOURCES)
foreach(folder ${KIV_KERNEL_FOLDERS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(APPEND KIV_KERNEL_SOURCES ${found})
endforeach()
# The web engine module is a library of its own (below), never kernel code.
list(FILTER KIV_KERNEL_SOURCES EXCLUDE REGEX "/jpatcherlib/web/engine/")
# The probes reach the components' C++ classes, which the library keeps to
# itself, so they are compiled into it, in a build with tests, benchmarks or
# fuzz targets only (KIV_TEST_PROBES). They reach a module's own state
# through its folder's internal headers, and stand in for the screen or add
# the tests' own messages through the named hooks of core/internal/testcontrol.h.
if(KIV_TEST_PROBES)
  file(GLOB probes CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/probes/*.cpp)
  list(APPEND KIV_KERNEL_SOURCES ${probes})
endif()

# The common symbols' access macros (_sym_<name> for the field s_<name>) are
# written from the rows of include/kiv/commonsyms_table.inc, the one list of
# the common symbols, into the build tree's include/kiv/commonsyms_macros.h.
set(KIV_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/include)
set(table ${CMAKE_SOURCE_DIR}/include/kiv/commonsyms_table.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
file(READ ${table} rows)
set(rows "\n${rows}")
string(REGEX MATCHALL "\nCOMMON_SYMBOL\\(s_[A-Za-z0-9_]+," fields "${rows}")
set(macros "")
foreach(field ${fields})
  string(REGEX REPLACE "^\nCOMMON_SYMBOL\\(s_([A-Za-z0-9_]+),$" "\\1" name "${field}")
  string(APPEND macros "#define _sym_${name} (_common_symbols->s_${name})\n")
endforeach()
file(CONFIGURE OUTPUT ${KIV_GENERATED_INCLUDE}/kiv/commonsyms_macros.h CONTENT
"/* Written by the build from kiv/commonsyms_table.inc; included by kiv/commonsyms.h. */
@macros@" @ONLY)

# The toolkit's codec and font libraries are loaded on their first call
# (core/base/lazylibs.S): the entries it defines stand for them in the link, and
# the link names for the loader only the libraries something still calls
# (--as-needed below).
enable_language(ASM)
list(APPEND KIV_KERNEL_SOURCES ${CMAKE_SOURCE_DIR}/core/base/lazylibs.S)

add_library(kiv SHARED ${KIV_KERNEL_SOURCES})
# The operators' direct sends become jumps where the compiler makes sibling
# calls (core/objects/outlet_direct.h); the test build, which makes none at
# its level, makes them in that one file, so its tests send as a release does.
set_source_files_properties(${CMAKE_SOURCE_DIR}/internals/control/operators.cpp
  PROPERTIES COMPILE_OPTIONS -foptimize-sibling-calls)
target_include_directories(kiv
  PUBLIC ${CMAKE_SOURCE_DIR}/include ${KIV_GENERATED_INCLUDE}
  PRIVATE ${CMAKE_SOURCE_DIR})
# The system-wide folder of the externals' stub library, looked at only when
# none stands beside the kernel. A test build keeps it in the build tree, so
# the tests can place copies there.
if(KIV_BUILD_TESTS)
  set(default_frameworks ${CMAKE_BINARY_DIR}/system-frameworks)
else()
  set(default_frameworks /usr/local/lib/kiv)
endif()
set(KIV_SYSTEM_FRAMEWORKS_DIR ${default_frameworks} CACHE PATH
  "System-wide folder of the KivAPI stub library")
set_source_files_properties(${CMAKE_SOURCE_DIR}/apibind/machoglue.cpp PROPERTIES
  COMPILE_DEFINITIONS KIV_SYSTEM_FRAMEWORKS="${KIV_SYSTEM_FRAMEWORKS_DIR}")
# The kernel's own files write no standard stream, but the toolkit's headers
# bring in <iostream>, which gives every file that includes them a stream
# initialiser to run at load and a destructor to run at exit (some three
# hundred of each). With the standard library's guard of that header set, it
# adds nothing to them; the toolkit's own files, which do write to the
# standard error stream, keep it, so the streams are made as before. A kernel
# file that names std::cout or std::cerr fails to compile.
target_compile_definitions(kiv PRIVATE KIV_BUILDING_KERNEL=1
  KIV_VERSION_TEXT="${PROJECT_VERSION}" _GLIBCXX_IOSTREAM=1)
if(KIV_TEST_PROBES)
  target_compile_definitions(kiv PRIVATE KIV_TEST_PROBES=1)
endif()
# The libraries the kernel calls directly: PCRE2 for regular expressions, ICU's
# common part for normalisation and locales, expat for XML, zlib for
# compressed text. Start-up calls none of them, so core/base/lazylibs loads each
# on its first call, as it loads SQLite, for the file database, on the first
# database opened. libcurl, for the translation update check, OSMesa, for the
# sketch's off-screen OpenGL, OpenSSL's libcrypto, for key pairs and the
# remote control's signatures, libzip, for the zip service of collectives, and
# ICU's libicui18n, for dates as text and calendars, are only compiled
# against: system/curl.cpp, system/osmesa.cpp, system/cryptolib.cpp,
# system/kivzlib.cpp and core/base/sysdate.cpp load them on first use, so
# start-up does not load their libraries (OSMesa brings LLVM). ffmpeg's
# libraries, for the movie decoder (system/moviedecoder.cpp), are compiled
# against too, and core/base/lazylibs loads them on the decoder's first call.
pkg_check_modules(KIV_KERNEL_DEPS REQUIRED IMPORTED_TARGET
  libpcre2-8 icu-uc expat zlib)
pkg_check_modules(KIV_SQLITE REQUIRED sqlite3)
pkg_check_modules(KIV_CURL REQUIRED libcurl)
pkg_check_modules(KIV_OSMESA REQUIRED osmesa)
pkg_check_modules(KIV_CRYPTO REQUIRED libcrypto)
pkg_check_modules(KIV_ZIP REQUIRED libzip)
pkg_check_modules(KIV_FFMPEG REQUIRED libavformat libavcodec libswscale libavutil)
target_include_directories(kiv PRIVATE ${KIV_SQLITE_INCLUDE_DIRS} ${KIV_CURL_INCLUDE_DIRS} ${KIV_OSMESA_INCLUDE_DIRS}
  ${KIV_CRYPTO_INCLUDE_DIRS} ${KIV_ZIP_INCLUDE_DIRS} ${KIV_FFMPEG_INCLUDE_DIRS})
target_link_libraries(kiv PRIVATE kiv_juce PkgConfig::KIV_KERNEL_DEPS pthread dl)
kiv_own_cxx_runtime(kiv)
# --as-needed is said here, not left to the compiler's default, which a
# sanitizer build turns off.
target_link_options(kiv PRIVATE
  -Wl,--as-needed
  -Wl,--exclude-libs,ALL
  -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/libkiv.map)
# Relative relocations packed into a bitmap (RELR): the loader reads a few
# kilobytes in place of most of a megabyte, and fewer pages of the library
# become resident at start-up.
target_link_options(kiv PRIVATE -Wl,-z,pack-relative-relocs -Wl,-O1)
# The kernel's calls to its own exported functions (a box's send, for one)
# go straight to them rather than through the procedure linkage table.
target_link_options(kiv PRIVATE -Wl,-Bsymbolic-functions)
# The toolkit's desktop theme query runs a child process; a program that can
# show no window answers it without one, and one that can is handed the early
# answer by a child it finds finished (system/toolkit_childprocess.cpp).
target_link_options(kiv PRIVATE -Wl,--wrap=_ZN4juce12ChildProcess5startERKNS_6StringEi
  -Wl,--wrap=fork)
# The toolkit's font list may be built on a worker thread at start-up; any
# other thread that begins it meanwhile waits for it (system/toolkit_fonts.cpp).
target_link_options(kiv PRIVATE -Wl,--wrap=FT_Init_FreeType)
# The face the toolkit opens for a font is taken by the program's own
# typeface (system/toolkit_fonts.cpp, jpatcherlib/look/KivTypeface.cpp).
target_link_options(kiv PRIVATE -Wl,--wrap=FT_New_Face -Wl,--wrap=FT_Done_Face)
# Without a display named the toolkit's window system loads no X client
# library (system/toolkit_dynlib.cpp).
target_link_options(kiv PRIVATE -Wl,--wrap=_ZN4juce14DynamicLibrary4openERKNS_6StringE)
# Every LV2 instance the toolkit's lilv makes is opened with its own symbols
# first and kept to the activate-before-cleanup order, and one never activated
# is handed over to the toolkit's next request for the same instance rather
# than made twice (pluginhosting/LV2Instances.cpp).
target_link_options(kiv PRIVATE -Wl,--wrap=lilv_plugin_instantiate -Wl,--wrap=lilv_instance_free)
# clang's sanitizer runtimes live in the executable, so only gcc builds can insist
# that the library resolves everything itself.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(kiv PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(kiv PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/libkiv.map)
# An optimised build gives every function and variable its own section and places the
# functions that start-up runs (cmake/libkiv_startup.order, written by
# scripts/startup-order) together at the front of the code: the kernel maps a
# library's pages in blocks around each first touch, so start-up code spread
# through the library makes most of it resident. Names the list no longer
# matches are skipped; the order only moves code, never changes it. The rest
# of the code starts on the next page, so that an edit of start-up code moves
# it by whole pages, never within its cache lines.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(order ${CMAKE_SOURCE_DIR}/cmake/libkiv_startup.order)
  set(data_order ${CMAKE_SOURCE_DIR}/cmake/libkiv_startup_data.order)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${order} ${data_order})
  file(STRINGS ${order} names REGEX "^[^#]")
  set(placed "")
  # The compiler gives a function it sees run only once (a static
  # initialiser, code only they call) a .text.startup section of its own,
  # and one it takes for hot a .text.hot one: those are placed by name too.
  foreach(name ${names})
    string(APPEND placed "    *(.text.${name} .text.startup.${name} .text.hot.${name})\n")
  endforeach()
  # The zero-filled variables start-up's code names (the same script writes
  # cmake/libkiv_startup_data.order) go together at the front of the zeroed
  # data, each in a section of its own, for the same reason.
  file(STRINGS ${data_order} data_names REGEX "^[^#]")
  set(placed_data "")
  foreach(name ${data_names})
    string(APPEND placed_data "    *(.bss.${name})\n")
  endforeach()
  set(script ${CMAKE_BINARY_DIR}/libkiv_startup.ld)
  file(CONFIGURE OUTPUT ${script} CONTENT
"/* Written by the build from cmake/libkiv_startup.order and libkiv_startup_data.order. */
SECTIONS
{
  .text.kivstartup :
  {
@placed@    . = ALIGN(4096);
  }
}
INSERT BEFORE .text;
SECTIONS
{
  .bss.kivstartup (NOLOAD) :
  {
@placed_data@  }
}
INSERT BEFORE .bss;
" @ONLY)
  target_compile_options(kiv PRIVATE -ffunction-sections -fdata-sections)
  target_compile_options(kiv_juce PRIVATE -ffunction-sections -fdata-sections)
  # The functions messages pass through start on a cache line of their own:
  # where one lands within its line otherwise follows from the size of all
  # the code linked before it, and an edit of unrelated code once moved the
  # boxes' list paths by half a line and made a chain of them a fifth slower
  # with the same instructions.
  file(GLOB message_path CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/core/objects/*.cpp ${CMAKE_SOURCE_DIR}/core/values/atom*.cpp
    ${CMAKE_SOURCE_DIR}/internals/control/*.cpp ${CMAKE_SOURCE_DIR}/internals/messaging/*.cpp
    ${CMAKE_SOURCE_DIR}/internals/ui/message.cpp)
  set_property(SOURCE ${message_path} APPEND PROPERTY COMPILE_OPTIONS -falign-functions=64)
  # With a section per function the link can drop what nothing reaches (the
  # exported functions are kept): code, and the vtables and tables only that
  # code named, which the loader would relocate at every start.
  target_link_options(kiv PRIVATE -Wl,-T,${script} -Wl,--gc-sections)
  set_property(TARGET kiv APPEND PROPERTY LINK_DEPENDS ${script})
endif()

# lib/kivwebkit.so: web pages on WebKit2GTK in off-screen GTK windows. The
# kernel loads it with dlopen on the first web page (jpatcherlib/web/
# webpage.cpp), so neither GTK nor the engine is loaded by a program that
# shows none, and JUCE's own browser component stays off (JUCE_WEB_BROWSER=0):
# it offers no custom schemes, script messages or off-screen pixels.
pkg_check_modules(KIV_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.0)
add_library(kivwebkit MODULE ${CMAKE_SOURCE_DIR}/jpatcherlib/web/engine/kivwebkit.cpp
  ${CMAKE_SOURCE_DIR}/jpatcherlib/web/engine/contextmenu.cpp)
target_link_libraries(kivwebkit PRIVATE PkgConfig::KIV_WEBKIT)
set_target_properties(kivwebkit PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
add_dependencies(kiv kivwebkit)
