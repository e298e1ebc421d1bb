# The program's resources (the interface definition and the other files of
# share/kiv/), copied from resources/ into the build tree so that Kiv runs
# from the build folder as from an install.

file(GLOB_RECURSE KIV_RESOURCE_FILES CONFIGURE_DEPENDS
  RELATIVE ${CMAKE_SOURCE_DIR}/resources ${CMAKE_SOURCE_DIR}/resources/*)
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
