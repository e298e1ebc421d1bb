# kiv_add_external(NAME SOURCES file... [OUTPUT_DIRECTORY dir] [VERSION x.y.z]
#                  [IDENTIFIER id] [PROPERTIES key value ...] [STUB]
#                  [FRAMEWORKS name...])
#
# Builds an external in the bundle layout the loader reads:
#   <dir>/NAME.kvo/Contents/Info.plist       the information dictionary
#   <dir>/NAME.kvo/Contents/Linux/NAME       the shared object (dlopen)
# The shared object resolves the kernel API against libkiv.so, or with STUB
# against the stub library KivAPI alone (cmake/kiv_apistub.cmake). PROPERTIES
# become the "OQZObjectProperties" dictionary. The directory defaults to
# lib/kiv of the build tree, the version to the project's. The target is
# NAME with characters other than letters, digits and "_" replaced by "_",
# followed by "_kvo". FRAMEWORKS are the program's frameworks the external
# links beside the kernel or the stub (cmake/kiv_framework.cmake).

# kiv_bundle_info(BUNDLE EXECUTABLE IDENTIFIER TYPE VERSION EXTRA)
# Writes BUNDLE/Contents/Info.plist with the keys the bundle loader reads;
# EXTRA is more of the top dictionary's lines, as XML text.
function(kiv_bundle_info bundle executable identifier type version extra)
  file(GENERATE OUTPUT "${bundle}/Contents/Info.plist" CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<plist version=\"1.0\">
<dict>
\t<key>CFBundleExecutable</key>
\t<string>${executable}</string>
\t<key>CFBundleIdentifier</key>
\t<string>${identifier}</string>
\t<key>CFBundlePackageType</key>
\t<string>${type}</string>
\t<key>CFBundleShortVersionString</key>
\t<string>${version}</string>
\t<key>CFBundleVersion</key>
\t<string>${version}</string>
${extra}</dict>
</plist>
")
endfunction()

function(kiv_add_external name)
  cmake_parse_arguments(EXT "STUB" "OUTPUT_DIRECTORY;VERSION;IDENTIFIER" "SOURCES;PROPERTIES;FRAMEWORKS" ${ARGN})
  if(NOT EXT_OUTPUT_DIRECTORY)
    set(EXT_OUTPUT_DIRECTORY ${KIV_EXTERNALS_DIR})
  endif()
  if(NOT EXT_VERSION)
    set(EXT_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT EXT_IDENTIFIER)
    set(EXT_IDENTIFIER "com.orvane.kiv.${name}")
  endif()
  string(MAKE_C_IDENTIFIER "${name}" target)
  set(target "${target}_kvo")
  set(bundle "${EXT_OUTPUT_DIRECTORY}/${name}.kvo")

  add_library(${target} MODULE ${EXT_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME "${name}"
    LIBRARY_OUTPUT_DIRECTORY "${bundle}/Contents/Linux")
  if(EXT_STUB)
    # Every call must reach the stub: nothing is left for the loader to find
    # elsewhere. Installed beside the stub in lib/kiv, the external finds it
    # through its own folder.
    target_link_libraries(${target} PRIVATE kivapi)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES
      BUILD_RPATH "${KIV_APISTUB_DIR}"
      INSTALL_RPATH "$ORIGIN/../../../KivAPI.framework/Contents/Linux")
  else()
    target_link_libraries(${target} PRIVATE kiv)
    set_target_properties(${target} PROPERTIES BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
  endif()
  foreach(framework ${EXT_FRAMEWORKS})
    target_link_libraries(${target} PRIVATE ${framework})
    set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH
      "${KIV_EXTERNALS_DIR}/${framework}.framework/Contents/Linux")
    set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH
      "$ORIGIN/../../../${framework}.framework/Contents/Linux")
  endforeach()

  set(properties "")
  list(LENGTH EXT_PROPERTIES count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET EXT_PROPERTIES ${i} key)
      list(GET EXT_PROPERTIES ${j} value)
      string(APPEND properties "\t\t<key>${key}</key>\n\t\t<string>${value}</string>\n")
    endforeach()
  endif()
  kiv_bundle_info("${bundle}" "${name}" "${EXT_IDENTIFIER}" iLaX "${EXT_VERSION}"
"\t<key>OQZObjectProperties</key>
\t<dict>
${properties}\t</dict>
")
endfunction()
