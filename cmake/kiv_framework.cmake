# kiv_add_framework(NAME SOURCES file...)
#
# Builds one of the program's own frameworks in the layout the program and
# the externals find it in:
#   lib/kiv/NAME.framework/Contents/Info.plist
#   lib/kiv/NAME.framework/Contents/Linux/NAME    (soname NAME)
# A framework is part of the program: it links libkiv.so. Externals link it
# beside the stub library (kiv_add_external ... FRAMEWORKS NAME).
function(kiv_add_framework name)
  cmake_parse_arguments(FW "" "" "SOURCES" ${ARGN})
  set(dir ${KIV_EXTERNALS_DIR}/${name}.framework/Contents/Linux)
  add_library(${name} SHARED ${FW_SOURCES})
  target_link_libraries(${name} PRIVATE kiv)
  kiv_own_cxx_runtime(${name})
  # The audio framework is loaded with every reference bound at once: its
  # relative relocations are packed into a bitmap, and its calls to its own
  # exported functions go straight to them, as the kernel's do, rather than
  # each being looked up by name through every loaded library first.
  target_link_options(${name} PRIVATE -Wl,-z,pack-relative-relocs -Wl,-Bsymbolic-functions)
  target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/include ${KIV_GENERATED_INCLUDE})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    BUILD_RPATH "${CMAKE_BINARY_DIR}/lib"
    INSTALL_RPATH "$ORIGIN/../../../..")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  kiv_bundle_info("${KIV_EXTERNALS_DIR}/${name}.framework" ${name} com.orvane.kiv.${name} FMWK
    "${PROJECT_VERSION}" "")
  set_property(GLOBAL APPEND PROPERTY KIV_FRAMEWORK_DIRS ${dir})
endfunction()
