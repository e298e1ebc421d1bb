# The reference pages of the built-in classes, generated at build time into
# share/kiv/reference: kiv-refgen instantiates every box class, builds its
# page from the class itself and merges the hand-written texts of
# resources/reference/edits.xml; and the documentation window's pages of
# them into share/kiv/unibrowser/docs (an index and one page each),
# which Help > Kiv Documentation opens. Generating (rather than committing the
# pages) keeps them true to the classes: a new message or attribute shows on
# its page with the next build. The start-up it runs loads the audio framework,
# whose signal boxes get pages too: the framework is built first.

add_executable(kiv_refgen ${CMAKE_SOURCE_DIR}/cmake/refgen/kiv_refgen.cpp)
set_target_properties(kiv_refgen PROPERTIES
  OUTPUT_NAME kiv-refgen
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools
  BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")
target_link_libraries(kiv_refgen PRIVATE kiv)

set(KIV_REFERENCE_DIR ${KIV_RESOURCES_DIR}/reference)
set(KIV_DOCS_DIR ${KIV_RESOURCES_DIR}/unibrowser/docs)
set(KIV_REFERENCE_STAMP ${CMAKE_BINARY_DIR}/tools/reference.stamp)
add_custom_command(
  OUTPUT ${KIV_REFERENCE_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${KIV_REFERENCE_DIR} ${KIV_DOCS_DIR}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
    $<TARGET_FILE:kiv_refgen> ${CMAKE_SOURCE_DIR}/resources/reference/edits.xml ${KIV_REFERENCE_DIR}
    ${KIV_DOCS_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${KIV_REFERENCE_STAMP}
  DEPENDS kiv_refgen kiv KivAudioAPI ${CMAKE_SOURCE_DIR}/resources/reference/edits.xml
  COMMENT "Generating the reference pages"
  VERBATIM)
add_custom_target(kiv_reference ALL DEPENDS ${KIV_REFERENCE_STAMP})
