# Installation, uninstallation and the Debian package.
#
#   make install PREFIX=/usr/local   programs to bin, pages to share/man/man1,
#                                    README.md, changelog.gz and copyright
#                                    to share/doc/zefpack
#   make uninstall                   removes what the last make install put
#                                    in place, from its saved manifest
#   make package                     build/release/zefpack_<version>_<arch>.deb
include(GNUInstallDirs)

# Manual pages are installed compressed, as Debian's policy asks and man(1)
# reads them everywhere; -n keeps the file name and time stamp out of them.
set(zef_pages zefpack.1 zefunpack.1)
set(zef_page_archives)
foreach(page IN LISTS zef_pages)
  set(src ${PROJECT_SOURCE_DIR}/man/${page})
  set(gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${src} ${gz}
    DEPENDS ${src}
    COMMENT "Compressing manual page ${page}"
    VERBATIM)
  list(APPEND zef_page_archives ${gz})
endforeach()
# The change log goes where Debian keeps a package's change log, in Debian's
# format (written from CHANGELOG.md) and compressed the same way.
set(ZEF_MAINTAINER "zefpack developers <zefpack@example.org>"
  CACHE STRING "Maintainer field of the Debian package")
set(zef_changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${zef_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DOUT=${PROJECT_BINARY_DIR}/doc/changelog -DSOURCE=${PROJECT_NAME}
          -DMAINTAINER=${ZEF_MAINTAINER} -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/doc/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMENT "Writing the change log in Debian's format"
  VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${zef_page_archives} ${zef_changelog})

# The licence, as the copyright file in Debian's machine-readable format: the
# holder from LICENSE's copyright line, the text after it as the licence's
# body (each line indented by one blank, an empty line written " .").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE zef_license)
if(NOT zef_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\" before its text")
endif()
set(zef_copyright_holder "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" zef_license_body)
string(REGEX REPLACE "\n\n" "\n.\n" zef_license_body "${zef_license_body}")
string(REPLACE "\n" "\n " zef_license_body "${zef_license_body}")
set(zef_copyright ${PROJECT_BINARY_DIR}/doc/copyright)
file(WRITE ${zef_copyright}
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${PROJECT_NAME}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${zef_copyright_holder}\n"
  "License: Expat\n"
  " ${zef_license_body}\n")

install(FILES ${zef_page_archives} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${zef_changelog} ${zef_copyright} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zefpack)
set(CPACK_PACKAGE_VENDOR "zefpack developers")
set(CPACK_PACKAGE_CONTACT "${ZEF_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "carry binary files through text-only channels")
# The summary above is the first line of the package's description; this is
# the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "zefpack writes a file as a section of printable text lines that survive
mail, news and terminal connections; zefunpack finds the section in a
saved message, even one whose line ends or trailing blanks were changed on
the way, and re-creates the file byte for byte. zefunpack expands its own
wildcards.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The dependencies are computed from the programs when dpkg-dev is there;
# the programs need the C library and nothing else.
find_program(ZEF_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEF_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()
include(CPack)

# The packaging tests check the programs as they ship, so they run in the
# optimised build only; the sanitizer build adds nothing to them.
if(ZEF_TESTS AND NOT ZEF_SANITIZE)
  set(zef_pkg_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
  add_test(NAME man_pages
    COMMAND bash ${zef_pkg_tests}/man_pages.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME install_prefix
    COMMAND bash ${zef_pkg_tests}/install_prefix.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  # Installs into the running system: alone, whatever else ctest runs.
  add_test(NAME deb_package
    COMMAND bash ${zef_pkg_tests}/deb_package.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  set_tests_properties(deb_package PROPERTIES SKIP_RETURN_CODE 77 RUN_SERIAL TRUE TIMEOUT 900)
  add_test(NAME deb_lintian
    COMMAND bash ${zef_pkg_tests}/deb_lintian.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  # Building a package installs the build tree into a staging directory, as
  # install_prefix does into its prefix: one at a time.
  set_tests_properties(install_prefix deb_lintian PROPERTIES RESOURCE_LOCK zef_install)
endif()
