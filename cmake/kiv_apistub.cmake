# The stub library "KivAPI" that externals may link against in place of
# libkiv.so, in the framework layout the kernel binds at start-up:
#   lib/kiv/KivAPI.framework/Contents/Info.plist
#   lib/kiv/KivAPI.framework/Contents/Linux/KivAPI   (soname KivAPI)
# Its forwarding functions and setters are made from the rows of
# apibind/apinames.inc by the preprocessor (apistub/kivapi.S), so the stub and
# the kernel's table never differ.

enable_language(ASM)
set(KIV_APISTUB_DIR ${KIV_EXTERNALS_DIR}/KivAPI.framework/Contents/Linux)
add_library(kivapi SHARED ${CMAKE_SOURCE_DIR}/apistub/kivapi.S ${CMAKE_SOURCE_DIR}/apistub/kivapi.c)
set_source_files_properties(${CMAKE_SOURCE_DIR}/apistub/kivapi.S PROPERTIES
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/apibind/apinames.inc)
target_include_directories(kivapi
  PRIVATE ${CMAKE_SOURCE_DIR}
  INTERFACE ${CMAKE_SOURCE_DIR}/include ${KIV_GENERATED_INCLUDE})
set_target_properties(kivapi PROPERTIES
  PREFIX "" SUFFIX "" OUTPUT_NAME KivAPI
  LIBRARY_OUTPUT_DIRECTORY ${KIV_APISTUB_DIR})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(kivapi PRIVATE -Wl,--no-undefined)
endif()
# Each slot starts at its stand-in's address: packed, those relocations take
# a few hundred bytes for the loader to read, not forty kilobytes.
target_link_options(kivapi PRIVATE -Wl,-z,pack-relative-relocs)
kiv_bundle_info("${KIV_EXTERNALS_DIR}/KivAPI.framework" KivAPI com.orvane.kiv.KivAPI FMWK
  "${PROJECT_VERSION}" "")
# The program binds the stub it finds beside the kernel: build it with Kiv.
add_dependencies(kiv kivapi)
