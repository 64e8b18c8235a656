# The library as other programs use it: libzef (static, or shared with
# -DBUILD_SHARED_LIBS=ON), zef.h, zef.pc for pkg-config and a CMake package
# (find_package(zef) gives zef::zef), all in the install component
# "development".
#
# The programs and tests link the target zef, built with link-time
# optimisation and full symbols. What is installed is built from the same
# sources as zef_installed: without link-time optimisation (a static library
# of compiler-internal code links with one compiler only), position
# independent, and when shared with a soname and only the functions of zef.h
# exported.
include(CMakePackageConfigHelpers)

get_target_property(zef_installed_sources zef SOURCES)
add_library(zef_installed ${zef_installed_sources})
get_target_property(zef_installed_options zef COMPILE_OPTIONS)
target_compile_options(zef_installed PRIVATE ${zef_installed_options})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12's own AVX-512 intrinsics start from a deliberately undefined
  # value ("__m512i __Y = __Y"), which it then reports when it optimises
  # without link-time optimisation.
  target_compile_options(zef_installed PRIVATE -Wno-maybe-uninitialized)
endif()
target_include_directories(zef_installed
  PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
         $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${PROJECT_SOURCE_DIR}/format)
set_target_properties(zef_installed PROPERTIES
  OUTPUT_NAME zef
  EXPORT_NAME zef
  # Apart from libzef.a of the target zef.
  ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib
  INTERPROCEDURAL_OPTIMIZATION OFF
  POSITION_INDEPENDENT_CODE ON
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR})
if(BUILD_SHARED_LIBS)
  # The export list decides what the shared library shows: zef.h declares
  # its functions without visibility attributes, so that it stays plain C.
  set(zef_exports ${CMAKE_CURRENT_LIST_DIR}/library/exports.map)
  target_link_options(zef_installed PRIVATE -Wl,--version-script=${zef_exports} -Wl,--no-undefined)
  set_property(TARGET zef_installed APPEND PROPERTY LINK_DEPENDS ${zef_exports})
endif()

if(NOT BUILD_SHARED_LIBS)
  # The static library's global symbols are the functions of zef.h alone.
  add_custom_command(TARGET zef_installed POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DARCHIVE=$<TARGET_FILE:zef_installed> -DCXX=${CMAKE_CXX_COMPILER}
            -DOBJCOPY=${CMAKE_OBJCOPY} -DAR=${CMAKE_AR}
            -P ${CMAKE_CURRENT_LIST_DIR}/library/localize_archive.cmake
    VERBATIM)
endif()

set(zef_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zef)
install(TARGETS zef_installed EXPORT zefTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/zef.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT zefTargets NAMESPACE zef:: DESTINATION ${zef_cmake_dir} COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/library/zefConfig.cmake.in
  ${PROJECT_BINARY_DIR}/lib/zefConfig.cmake INSTALL_DESTINATION ${zef_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lib/zefConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lib/zefConfig.cmake ${PROJECT_BINARY_DIR}/lib/zefConfigVersion.cmake
  DESTINATION ${zef_cmake_dir} COMPONENT development)

# zef.pc finds its prefix from its own place, so that the same file serves
# make install PREFIX=..., DESTDIR and the Debian package.
file(RELATIVE_PATH zef_pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" zef_pc_to_prefix "${zef_pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/library/zef.pc.in ${PROJECT_BINARY_DIR}/lib/zef.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/lib/zef.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
