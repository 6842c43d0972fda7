# What `cmake --install` puts in place for C and C++ hosts: the two static
# libraries, the public headers, the tovra-sat program, a CMake package
# (find_package(TovraSAT), target TovraSAT::Tovra-SAT) and a pkg-config file
# (tovra-sat); and the IPASIR library, static and shared, with its header
# ipasir.h, the targets TovraSAT::ipasir and TovraSAT::ipasir_static and the
# pkg-config file tovra-sat-ipasir.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# sat.h and stats.h are common names: the headers get a directory of their
# own, which the package and the pkg-config file put on the include path, so
# a host writes #include "sat.h" as the project's own programs do.
set(TOVRA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tovra-sat)
set(TOVRA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/TovraSAT)

# sat.h is the whole solver interface and includes nothing of the project;
# stats.h gives the fields behind SAT_stats_get. The sort has its own header:
# the solver's interface never needs it, but the routine is in the installed
# library and is the system's exported sort. internal.h stays in the tree.
install(FILES ${PROJECT_SOURCE_DIR}/solver/sat.h
              ${PROJECT_SOURCE_DIR}/solver/stats.h
              ${PROJECT_SOURCE_DIR}/sort/tovra_qsort.h
              ${PROJECT_SOURCE_DIR}/ipasir/ipasir.h
              ${PROJECT_SOURCE_DIR}/ipasir/tovra_ipasir.h
        DESTINATION ${TOVRA_INSTALL_INCLUDEDIR})

# Optimised builds compile for link-time optimisation. Archives of compiler
# bytecode alone link only with this very compiler and version, and a host
# built with clang or another GCC fails on them ("plugin needed to handle
# lto object"): the installed libraries carry machine code beside the
# bytecode, or, where the compiler cannot do both, machine code alone.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-ffat-lto-objects tovra_has_fat_lto_objects)
foreach(library Tovra-SAT tovra_qsort tovra_ipasir_static)
  if(tovra_has_fat_lto_objects)
    target_compile_options(${library} PRIVATE -ffat-lto-objects)
  else()
    set_target_properties(${library} PROPERTIES INTERPROCEDURAL_OPTIMIZATION
                                                OFF)
  endif()
endforeach()

# A program that links an instrumented library needs the sanitizer runtimes.
if(TOVRA_SANITIZE)
  set(tovra_sanitize_link -fsanitize=address,undefined)
  foreach(library Tovra-SAT tovra_ipasir_shared)
    target_link_options(${library} INTERFACE
                        $<INSTALL_INTERFACE:${tovra_sanitize_link}>)
  endforeach()
endif()

install(TARGETS Tovra-SAT tovra_qsort tovra_ipasir_static tovra_ipasir_shared
        EXPORT TovraSATTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${TOVRA_INSTALL_INCLUDEDIR})
if(TARGET tovra-sat)
  install(TARGETS tovra-sat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The C++ runtime: what the C++ compiler links beyond what the C compiler
# does (libstdc++ and libm with GCC). A host that links with the C compiler
# needs it named.
set(TOVRA_CXX_RUNTIME ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_DUPLICATES TOVRA_CXX_RUNTIME)
list(REMOVE_ITEM TOVRA_CXX_RUNTIME ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})

# The CMake package.
install(EXPORT TovraSATTargets
        NAMESPACE TovraSAT::
        FILE TovraSATTargets.cmake
        DESTINATION ${TOVRA_INSTALL_CMAKEDIR})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/TovraSATConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TovraSATConfig.cmake
  INSTALL_DESTINATION ${TOVRA_INSTALL_CMAKEDIR})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/TovraSATConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TovraSATConfig.cmake
              ${PROJECT_BINARY_DIR}/TovraSATConfigVersion.cmake
        DESTINATION ${TOVRA_INSTALL_CMAKEDIR})

# The pkg-config file (static libraries: everything goes in Libs).
list(TRANSFORM TOVRA_CXX_RUNTIME PREPEND -l OUTPUT_VARIABLE tovra_pc_runtime)
list(JOIN tovra_pc_runtime " " TOVRA_PC_LIBS_EXTRA)
# The solver starts threads; where the C library keeps them apart, this
# names their library.
if(CMAKE_THREAD_LIBS_INIT)
  string(APPEND TOVRA_PC_LIBS_EXTRA " ${CMAKE_THREAD_LIBS_INIT}")
endif()
# The shared IPASIR library of an instrumented build loads the sanitizer
# runtimes, which must come first: its hosts link them too.
set(TOVRA_PC_SANITIZE_LINK "")
if(TOVRA_SANITIZE)
  string(APPEND TOVRA_PC_LIBS_EXTRA " ${tovra_sanitize_link}")
  set(TOVRA_PC_SANITIZE_LINK " ${tovra_sanitize_link}")
endif()
# Paths relative to the file's own place, so that an installation made with
# `cmake --install --prefix` or moved afterwards stays usable.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE ${CMAKE_INSTALL_${dir}})
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} must be relative to the prefix")
  endif()
endforeach()
file(RELATIVE_PATH tovra_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" tovra_pc_up "${tovra_pc_up}")
set(TOVRA_PC_PREFIX "\${pcfiledir}/${tovra_pc_up}")
foreach(module tovra-sat tovra-sat-ipasir)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${module}.pc.in
                 ${PROJECT_BINARY_DIR}/${module}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${module}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
