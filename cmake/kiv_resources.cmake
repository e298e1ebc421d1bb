# The program's resources (the interface definition and the other files of
# share/kiv/), copied from resources/ into the build tree so that Kiv runs
# from the build folder as from an install.

file(GLOB_RECURSE KIV_RESOURCE_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/resources/*)
# The reference texts are read by the page generator (kiv_reference.cmake);
# the pages it writes are what ships.
list(FILTER KIV_RESOURCE_FILES EXCLUDE REGEX "^reference/")
set(KIV_RESOURCE_OUTPUTS)
foreach(rel ${KIV_RESOURCE_FILES})
  add_custom_command(
    OUTPUT ${KIV_RESOURCES_DIR}/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/resources/${rel} ${KIV_RESOURCES_DIR}/${rel}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/${rel})
  list(APPEND KIV_RESOURCE_OUTPUTS ${KIV_RESOURCES_DIR}/${rel})
endforeach()
add_custom_target(kiv_resources ALL DEPENDS ${KIV_RESOURCE_OUTPUTS})
add_dependencies(kiv kiv_resources)

# The example patchers go to share/kiv/examples, where the Help menu's
# Examples list finds the program's own examples.
file(GLOB KIV_EXAMPLE_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/examples ${CMAKE_SOURCE_DIR}/examples/*.kivpat)
set(KIV_EXAMPLE_OUTPUTS)
foreach(rel ${KIV_EXAMPLE_FILES})
  add_custom_command(
    OUTPUT ${KIV_RESOURCES_DIR}/examples/${rel}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/examples/${rel} ${KIV_RESOURCES_DIR}/examples/${rel}
    DEPENDS ${CMAKE_SOURCE_DIR}/examples/${rel})
  list(APPEND KIV_EXAMPLE_OUTPUTS ${KIV_RESOURCES_DIR}/examples/${rel})
endforeach()
add_custom_target(kiv_examples ALL DEPENDS ${KIV_EXAMPLE_OUTPUTS})
add_dependencies(kiv kiv_examples)
