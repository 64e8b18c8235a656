# Installation, uninstallation and the Debian packages.
#
#   make install PREFIX=/usr/local   programs to bin, pages to share/man/man1,
#                                    README.md, changelog.gz and copyright
#                                    to share/doc/zefpack; the library, zef.h,
#                                    zef.pc, the CMake package and zef(3)
#                                    (cmake/library_package.cmake)
#   make uninstall                   removes what the last make install put
#                                    in place, from its saved manifest
#   make package                     build/release/zefpack_<version>_<arch>.deb
#                                    (the programs) and
#                                    libzef-dev_<version>_<arch>.deb (the
#                                    library for developers)
#
# Every install rule belongs to one of two components, which are the two
# packages: "programs" (the default, CMakeLists.txt) and "development".
#
# Where the compiler knows a multiarch directory (Debian and its kin), the
# library goes there, under /usr and /usr/local alike: the linker, pkg-config
# and find_package look there, and a package for one architecture does not
# take the place of another's.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)
set(zef_library_summary "encode binary data as a text section and decode it back")
include(cmake/library_package.cmake)

# Manual pages are installed compressed, as Debian's policy asks and man(1)
# reads them everywhere; -n keeps the file name and time stamp out of them.
set(zef_pages zefpack.1 zefunpack.1 zef.3)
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

list(GET zef_page_archives 0 1 zef_section1_pages)
list(GET zef_page_archives 2 zef_section3_page)
install(FILES ${zef_section1_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${zef_changelog} ${zef_copyright} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${zef_section3_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
# "man zef_decode" shows the same page: one link for each function that
# zef.h declares, and for the calls it defines as macros (zef_decoder_init).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/zef.h)
file(STRINGS ${PROJECT_SOURCE_DIR}/include/zef.h zef_declarations REGEX "^([a-z].*[ *]|#define )zef_[a-z_]+\\(")
set(zef_page_links)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
foreach(line IN LISTS zef_declarations)
  string(REGEX MATCH "zef_[a-z_]+\\(" function "${line}")
  string(REPLACE "(" "" function "${function}")
  file(CREATE_LINK zef.3.gz ${PROJECT_BINARY_DIR}/man/${function}.3.gz SYMBOLIC)
  list(APPEND zef_page_links ${PROJECT_BINARY_DIR}/man/${function}.3.gz)
endforeach()
install(FILES ${zef_page_links} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
# The programs are built fortified (platform/posix/backend.cmake), but the
# compiler proved every call they make of a function with a checked variant
# within its buffer, so none calls a checked one and lintian cannot tell
# (the case its tag's own explanation names). tests/packaging/deb_lintian.sh
# reads the hardening from the programs themselves.
file(WRITE ${PROJECT_BINARY_DIR}/lintian-overrides
  "# Built with -D_FORTIFY_SOURCE=3: every call of a function that has a checked\n"
  "# variant was proved within its buffer when compiled, so none needs it.\n"
  "zefpack: hardening-no-fortify-functions [usr/bin/zefpack]\n"
  "zefpack: hardening-no-fortify-functions [usr/bin/zefunpack]\n")
install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides RENAME zefpack
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides)
# Each Debian package has its own copyright file and change log.
install(FILES ${zef_changelog} ${zef_copyright}
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libzef-dev COMPONENT development)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zefpack)
set(CPACK_PACKAGE_VENDOR "zefpack developers")
set(CPACK_PACKAGE_CONTACT "${ZEF_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs development)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME zefpack)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libzef-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE zefpack)
# The first line of a description is the package's summary, the rest says
# more; an empty line starts a paragraph.
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "carry binary files through text-only channels
zefpack writes a file as a section of printable text lines that survive
mail, news and terminal connections; zefunpack finds the section in a
saved message, even one whose line ends or trailing blanks were changed on
the way, and re-creates the file byte for byte. zefunpack expands its own
wildcards.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "${zef_library_summary} (development files)
The zef library is the section codec of zefpack and zefunpack: it writes
binary data as a section of printable text lines that survive mail, news
and terminal connections, and finds such a section in a text, even one
damaged on the way, and decodes it byte for byte. It does no input or
output and allocates nothing; the caller feeds it chunks of any size.

This package holds the static library, the header zef.h, the pkg-config
file, the CMake package (find_package(zef) gives zef::zef) and the manual
page zef(3).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The packages are for the system the build is for, which the toolchain
# names: a cross build makes packages of its own architecture.
if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" zef_processor)
  if(zef_processor MATCHES "^(x86_64|amd64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  elseif(zef_processor MATCHES "^(aarch64|arm64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(zef_processor MATCHES "^arm")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
  elseif(zef_processor MATCHES "^i[3-6]86$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  elseif(zef_processor MATCHES "^(ppc64le|powerpc64le)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ppc64el)
  elseif(zef_processor MATCHES "^(s390x|riscv64)$")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${zef_processor})
  endif()
  # Anything else: dpkg's own architecture, CPack's default.
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The dependencies are computed from the programs when dpkg-dev is there;
# the programs need the C library and nothing else.
find_program(ZEF_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_CROSSCOMPILING)
  # The package of a build for another processor (platform/posix/cross/):
  # dpkg-shlibdeps knows the libraries of the machine's own architecture only.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZEF_DEB_ARCH})
  set(CPACK_ZEF_OBJDUMP ${CMAKE_OBJDUMP})
  set(CPACK_ZEF_PROGRAMS ${PROJECT_BINARY_DIR}/zefpack ${PROJECT_BINARY_DIR}/zefunpack)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/deb_cross_depends.cmake)
elseif(ZEF_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
endif()
include(CPack)

# The packaging tests check the programs as they ship, so they run in the
# optimised build only; the sanitizer build adds nothing to them.
# A build for another processor makes its package but cannot install it.
if(ZEF_TESTS AND NOT ZEF_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  set(zef_pkg_tests ${PROJECT_SOURCE_DIR}/tests/packaging)
  add_test(NAME man_pages
    COMMAND bash ${zef_pkg_tests}/man_pages.sh ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  add_test(NAME install_prefix
    COMMAND bash ${zef_pkg_tests}/install_prefix.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  # The Debian packages, built once for the tests that check them: unpacked
  # into a scratch root, never installed (deb_package), and by lintian.
  set(zef_test_debs ${PROJECT_BINARY_DIR}/test-debs)
  add_test(NAME deb_build COMMAND bash ${zef_pkg_tests}/deb_build.sh ${PROJECT_BINARY_DIR} ${zef_test_debs})
  set_tests_properties(deb_build PROPERTIES FIXTURES_SETUP zef_debs)
  add_test(NAME deb_package
    COMMAND bash ${zef_pkg_tests}/deb_package.sh ${zef_test_debs} ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})
  add_test(NAME deb_lintian
    COMMAND bash ${zef_pkg_tests}/deb_lintian.sh ${zef_test_debs} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(deb_package deb_lintian PROPERTIES FIXTURES_REQUIRED zef_debs)
  set_tests_properties(deb_package PROPERTIES SKIP_RETURN_CODE 77)
  # scripts/need-packages.sh against a scratch copy of apt's state whose
  # locks the test holds.
  add_test(NAME need_packages_lock
    COMMAND bash ${zef_pkg_tests}/need_packages_lock.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(need_packages_lock PROPERTIES SKIP_RETURN_CODE 77)
  # `make demo`'s round trip; its last line names the programs and the folder.
  add_test(NAME demo COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/demo.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(demo PROPERTIES
    PASS_REGULAR_EXPRESSION "round trip OK[^\n]*\n== the programs are [^\n]*/zefpack and [^\n]*/zefunpack; these files are in [^\n]*/demo\n$")
  # The example against the installed library, static from this build and
  # shared from a tree of its own.
  add_test(NAME library_example_static
    COMMAND bash ${zef_pkg_tests}/library_example.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} static)
  add_test(NAME library_example_shared
    COMMAND bash ${zef_pkg_tests}/library_example.sh ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} shared)
  set_tests_properties(library_example_shared PROPERTIES TIMEOUT 600)
  # Building a package installs the build tree into a staging directory, as
  # install_prefix and the static example do into their prefixes, each
  # writing the build's install manifests: one at a time.
  set_tests_properties(install_prefix deb_build library_example_static PROPERTIES RESOURCE_LOCK zef_install)
endif()
