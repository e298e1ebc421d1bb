# JUCE 7's modules come from Debian as INTERFACE targets, which would compile the
# module sources again in every target that links them. They are compiled once,
# here, into the static library kiv_juce; only libkiv.so links it, so the process
# holds exactly one copy of JUCE's singletons (message manager, desktop, fonts).

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KIV_JUCE_DEPS REQUIRED IMPORTED_TARGET
  libpng libjpeg zlib flac vorbisenc vorbisfile vorbis ogg freetype2 alsa gl)
# The toolkit loads the X client libraries itself when it opens a display, and
# the kernel's few direct Xlib calls go through a handle of their own, so only
# Xlib's headers are needed: a start-up with no display loads no X library.
pkg_check_modules(KIV_X11 REQUIRED x11)
# JUCE's URL streams find libcurl with dlopen when one first opens, as the kernel
# does, so loading the kernel does not load curl's libraries.
pkg_check_modules(KIV_JUCE_CURL REQUIRED libcurl)

add_library(kiv_juce STATIC)
target_link_libraries(kiv_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_cryptography
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
    juce::juce_audio_processors juce::juce_opengl
    juce::juce_recommended_config_flags
  PUBLIC
    PkgConfig::KIV_JUCE_DEPS pthread dl rt)

set(KIV_JUCE_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  # Plug-in hosting: VST 2 (on Debian's fst-dev interface headers, which install
  # under the pluginterfaces/vst2.x path JUCE includes), VST3 (JUCE's own SDK
  # copy) and LV2 (lilv bundled in the module). LADSPA would need ladspa-sdk.
  JUCE_PLUGINHOST_VST=1
  JUCE_PLUGINHOST_VST3=1
  JUCE_PLUGINHOST_LV2=1
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  # every unit that includes JUCE must agree with the modules on debug mode
  $<IF:$<CONFIG:Debug>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>)
target_compile_definitions(kiv_juce PUBLIC ${KIV_JUCE_DEFINITIONS})
get_target_property(KIV_JUCE_INCLUDES juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(kiv_juce SYSTEM PUBLIC ${KIV_JUCE_INCLUDES} ${KIV_X11_INCLUDE_DIRS})
# Our wrapper of the graphics module's header (cmake/juce/juce_graphics/
# juce_graphics.h) is found before the module's own, by our files and by the
# toolkit's other modules alike: it lets the compiler fold the named colours
# each including file would otherwise make at load time.
target_include_directories(kiv_juce SYSTEM BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/cmake/juce)
target_include_directories(kiv_juce SYSTEM PRIVATE ${KIV_JUCE_CURL_INCLUDE_DIRS})
# The VST 2 headers the toolkit's VST host includes: fst's, with the speaker
# arrangement given its full size (cmake/vst2/pluginterfaces/vst2.x/aeffect.h).
target_include_directories(kiv_juce BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/cmake/vst2)
target_compile_definitions(kiv_juce PRIVATE JUCE_LOAD_CURL_SYMBOLS_LAZILY=1)
# JUCE's own sources are not ours to warn about.
target_compile_options(kiv_juce PRIVATE -w)
# The toolkit's bundled lilv sorts a plug-in's saved properties with qsort even
# when there are none, passing a null array with a count of zero (Calf's
# plug-ins save none): harmless, but the sanitizer build stops on it.
set_source_files_properties(
  ${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp
  TARGET_DIRECTORY kiv_juce PROPERTIES COMPILE_OPTIONS "-fno-sanitize=nonnull-attribute")
