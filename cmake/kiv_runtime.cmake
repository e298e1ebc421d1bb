# kiv_own_cxx_runtime(TARGET)
#
# An optimised gcc build links the C++ runtime (libstdc++ and libgcc) into
# each of the program's own binaries that start-up loads (the kernel and the
# frameworks; the two programs' entries call none of it, so they carry none),
# every copy kept to its binary: the loader then neither loads libstdc++.so
# nor binds, at every start, the two thousand references it makes to its own
# functions. Those binaries speak to each other through C functions only, so
# no C++ object passes between two copies. Externals and plug-ins keep the
# shared runtime, loaded with the first of them. The sanitizer builds keep it
# too: their runtimes stand in for its allocation functions.
#
# The compiler refers to the handler of a pure virtual call, which every
# vtable with a pure slot holds, weakly, and a weak reference brings nothing
# in from a static runtime: each such slot of a library was left for the
# loader to look up by name through every loaded library at every start, to
# find nothing there. A library asks for the handler outright, so its own
# copy is linked in, its slots are relocations relative to the library, and
# a pure call reports itself rather than jumping to address zero.
function(kiv_own_cxx_runtime target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -Wl,--undefined=__cxa_pure_virtual)
    endif()
  endif()
endfunction()
