# Installation rules and packages: the Debian package and the binary tarball
# (cpack -G DEB, cpack -G TGZ) and the source release
# (cpack --config CPackSourceConfig.cmake).
include(GNUInstallDirs)

set(LPPLOT_MAINTAINER "lpplot developers <lpplot@example.org>" CACHE STRING
    "The maintainer named by the Debian package and its copyright file")

# The version lives in LPPLOT_VERSION alone; the changelog's newest entry
# must name it, so a new version cannot ship without its entry.
set(lpplot_changelog ${CMAKE_CURRENT_LIST_DIR}/changelog)
file(STRINGS ${lpplot_changelog} lpplot_newest_entry LIMIT_COUNT 1)
string(REGEX MATCH "^lpplot \\(([^)]*)\\)" lpplot_newest_heading "${lpplot_newest_entry}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: its newest entry is for version '${CMAKE_MATCH_1}', "
                      "not ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()

# The manual page reads correctly as it stands in the tree, so it names its
# version itself; that version must be this one.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/lpplot.1 lpplot_manual_heading REGEX "^\\.TH " LIMIT_COUNT 1)
string(REGEX MATCH "\"lpplot ([^\"]*)\"" lpplot_manual_version "${lpplot_manual_heading}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "docs/lpplot.1: its heading names version '${CMAKE_MATCH_1}', "
                      "not ${PROJECT_VERSION}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/lpplot.1 ${PROJECT_BINARY_DIR}/lpplot.1 COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)

# The manual page and the changelog are installed compressed with gzip -9n,
# as Debian's policy asks; without gzip they are installed as they are.
find_program(LPPLOT_GZIP gzip)
function(lpplot_compress input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${LPPLOT_GZIP} -DINPUT=${input} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/packaging/gzip.cmake
    VERBATIM)
endfunction()
if(LPPLOT_GZIP)
  set(lpplot_manual ${PROJECT_BINARY_DIR}/lpplot.1.gz)
  set(lpplot_changelog_installed ${PROJECT_BINARY_DIR}/changelog.gz)
  lpplot_compress(${PROJECT_BINARY_DIR}/lpplot.1 ${lpplot_manual})
  lpplot_compress(${lpplot_changelog} ${lpplot_changelog_installed})
  add_custom_target(lpplot_compressed_docs ALL DEPENDS ${lpplot_manual} ${lpplot_changelog_installed})
else()
  message(STATUS "lpplot: gzip not found; the manual page and the changelog are installed uncompressed")
  set(lpplot_manual ${PROJECT_BINARY_DIR}/lpplot.1)
  set(lpplot_changelog_installed ${lpplot_changelog})
endif()

if(NOT WIN32)
install(TARGETS lpplot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${lpplot_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/copyright
              ${lpplot_changelog_installed} ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/docs/gallery.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# --- Windows: one folder, zipped (cpack -G ZIP) ---------------------------------
# lpplot.exe beside its manual as plain text with CR LF line ends (made with
# the build machine's groff), the licence, the README and the examples.
if(WIN32)
  install(TARGETS lpplot RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)
  find_program(LPPLOT_GROFF groff)
  if(LPPLOT_GROFF)
    set(lpplot_manual_text ${PROJECT_BINARY_DIR}/lpplot.txt)
    add_custom_command(
      OUTPUT ${lpplot_manual_text}
      COMMAND sh -c "${LPPLOT_GROFF} -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' > \"$2\""
              sh ${PROJECT_BINARY_DIR}/lpplot.1 ${lpplot_manual_text}
      DEPENDS ${PROJECT_BINARY_DIR}/lpplot.1
      VERBATIM)
    add_custom_target(lpplot_manual_text ALL DEPENDS ${lpplot_manual_text})
    install(FILES ${lpplot_manual_text} DESTINATION .)
  else()
    message(WARNING "lpplot: groff not found; the Windows zip is made without the manual")
  endif()
endif()

# --- binary packages -----------------------------------------------------------
# The values below reach cpack exactly as written (the patterns' escapes too).
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_PACKAGE_NAME lpplot)
set(CPACK_PACKAGE_VENDOR "the lpplot developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "line-printer plots of columns of numbers")
file(READ ${CMAKE_CURRENT_LIST_DIR}/description.txt CPACK_PACKAGE_DESCRIPTION)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CONTACT "${LPPLOT_MAINTAINER}")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR "DEB;TGZ")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LPPLOT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)

# --- source release: lpplot-VERSION.tar.gz -------------------------------------
# Everything of the source tree but version control and build folders.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" lpplot_source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME lpplot-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
    "^${lpplot_source_pattern}/\\.git(/|$)"
    "^${lpplot_source_pattern}/build(/|$)"
    "^${lpplot_source_pattern}/\\.cache(/|$)"
    "\\.swp$" "~$")
string(FIND "${PROJECT_BINARY_DIR}/" "${PROJECT_SOURCE_DIR}/" lpplot_binary_inside)
if(lpplot_binary_inside EQUAL 0 AND NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" lpplot_binary_pattern "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${lpplot_binary_pattern}(/|$)")
endif()
include(CPack)
