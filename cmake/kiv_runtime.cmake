# kiv_own_cxx_runtime(TARGET)
#
# An optimised gcc build links the C++ runtime (libstdc++ and libgcc) into
# each of the program's own binaries that start-up loads (the kernel, the two
# programs, the frameworks), every copy kept to its binary: the loader then
# neither loads libstdc++.so nor binds, at every start, the two thousand
# references it makes to its own functions. Those binaries speak to each
# other through C functions only, so no C++ object passes between two copies.
# Externals and plug-ins keep the shared runtime, loaded with the first of
# them. The sanitizer builds keep it too: their runtimes stand in for its
# allocation functions.
function(kiv_own_cxx_runtime target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
  endif()
endfunction()
