# Installation rules and the release archive of a build folder
# (cmake --build <folder> --target release_archive): the binary tarball of a
# fully static Linux build, the zip of a Windows build. The Debian package
# is made from debian/ (dpkg-buildpackage), the source release by
# git archive (packaging/release-archives makes both kinds with their
# checksums).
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
# debian/changelog is a copy of packaging/changelog, byte for byte (the
# Debian tools read only their own folder, and lintian refuses a link there).
set(lpplot_debian_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
if(EXISTS ${lpplot_debian_changelog})
  file(SHA256 ${lpplot_changelog} lpplot_changelog_sum)
  file(SHA256 ${lpplot_debian_changelog} lpplot_debian_changelog_sum)
  if(NOT lpplot_changelog_sum STREQUAL lpplot_debian_changelog_sum)
    message(FATAL_ERROR "debian/changelog differs from packaging/changelog, which it copies: "
                        "cp packaging/changelog debian/changelog")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lpplot_debian_changelog})
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lpplot_changelog})

include(${CMAKE_CURRENT_LIST_DIR}/third-party.cmake)
# A program that holds third-party libraries says so in its copyright file.
set(LPPLOT_COPYRIGHT_COMMENT "")
if(LPPLOT_THIRD_PARTY_FILE)
  set(LPPLOT_COPYRIGHT_COMMENT "\nComment: The program bin/lpplot of this build also holds libraries of the\n"
      " toolchain under their own licences: THIRD-PARTY beside this file names\n"
      " them, where their sources are, and gives their licence texts.")
  string(CONCAT LPPLOT_COPYRIGHT_COMMENT ${LPPLOT_COPYRIGHT_COMMENT})
endif()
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
              ${PROJECT_SOURCE_DIR}/docs/gallery.md ${LPPLOT_THIRD_PARTY_FILE}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# --- Windows: one folder, zipped -----------------------------------------------
# lpplot.exe beside its manual as plain text with CR LF line ends (made with
# the build machine's groff, from the manual page with the Windows way to end
# typed data), the licence, the README, the gallery the manual names, the
# examples and THIRD-PARTY.txt.
if(WIN32)
  install(TARGETS lpplot RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
                ${LPPLOT_THIRD_PARTY_FILE} DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/gallery.md DESTINATION docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)
  file(READ ${PROJECT_BINARY_DIR}/lpplot.1 lpplot_manual_page)
  set(lpplot_posix_end "Ctrl-D at the start of a line")
  string(FIND "${lpplot_manual_page}" "${lpplot_posix_end}" lpplot_posix_end_at)
  if(lpplot_posix_end_at LESS 0)
    message(FATAL_ERROR "docs/lpplot.1 no longer says \"${lpplot_posix_end}\"; "
                        "say how the Windows manual ends typed data")
  endif()
  string(REPLACE "${lpplot_posix_end}" "Ctrl-Z then Enter at the start of a line"
         lpplot_manual_page "${lpplot_manual_page}")
  file(WRITE ${PROJECT_BINARY_DIR}/lpplot-windows.1.new "${lpplot_manual_page}")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/lpplot-windows.1.new ${PROJECT_BINARY_DIR}/lpplot-windows.1
       ONLY_IF_DIFFERENT)
  file(REMOVE ${PROJECT_BINARY_DIR}/lpplot-windows.1.new)
  find_program(LPPLOT_GROFF groff)
  if(LPPLOT_GROFF)
    set(lpplot_manual_text ${PROJECT_BINARY_DIR}/lpplot.txt)
    add_custom_command(
      OUTPUT ${lpplot_manual_text}
      COMMAND sh -c "${LPPLOT_GROFF} -man -Tascii -P-cbou \"$1\" | sed 's/$/\\r/' > \"$2\""
              sh ${PROJECT_BINARY_DIR}/lpplot-windows.1 ${lpplot_manual_text}
      DEPENDS ${PROJECT_BINARY_DIR}/lpplot-windows.1
      VERBATIM)
    add_custom_target(lpplot_manual_text ALL DEPENDS ${lpplot_manual_text})
    install(FILES ${lpplot_manual_text} DESTINATION .)
  else()
    message(WARNING "lpplot: groff not found; the Windows zip is made without the manual")
  endif()
endif()

# --- the release archive -------------------------------------------------------
# lpplot-VERSION-linux-x86_64.tar.gz, lpplot-VERSION-linux-aarch64.tar.gz from
# a fully static build, lpplot-VERSION-windows-x86_64.zip: the installation
# with the program stripped, in one folder of the archive's name. The same
# sources give the same bytes: names in order, every time stamp the newest
# changelog entry's date (or SOURCE_DATE_EPOCH), owner root, no build path.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" lpplot_system)
set(lpplot_processor "${CMAKE_SYSTEM_PROCESSOR}")
if(lpplot_processor MATCHES "^(AMD64|amd64|x64)$")
  set(lpplot_processor x86_64)
elseif(lpplot_processor MATCHES "^(arm64|ARM64)$")
  set(lpplot_processor aarch64)
endif()
set(lpplot_archive_name lpplot-${PROJECT_VERSION}-${lpplot_system}-${lpplot_processor})
if(WIN32)
  set(lpplot_archive_format zip)
  set(lpplot_archive_file ${lpplot_archive_name}.zip)
else()
  set(lpplot_archive_format tar.gz)
  set(lpplot_archive_file ${lpplot_archive_name}.tar.gz)
endif()
find_package(Python3 COMPONENTS Interpreter QUIET)
if(WIN32 OR LPPLOT_STATIC)
  set(lpplot_stage ${PROJECT_BINARY_DIR}/release-stage)
  add_custom_target(release_archive
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${lpplot_stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${lpplot_stage}/${lpplot_archive_name}
            --strip
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/pack-archive.py
            --format ${lpplot_archive_format} --changelog ${lpplot_changelog}
            ${lpplot_stage} ${lpplot_archive_name} ${PROJECT_BINARY_DIR}/${lpplot_archive_file}
    COMMENT "Packing ${lpplot_archive_file}"
    VERBATIM)
  add_dependencies(release_archive lpplot)
  if(TARGET lpplot_compressed_docs)
    add_dependencies(release_archive lpplot_compressed_docs)
  endif()
  if(TARGET lpplot_manual_text)
    add_dependencies(release_archive lpplot_manual_text)
  endif()
  if(NOT Python3_EXECUTABLE)
    message(STATUS "lpplot: python3 not found; the release_archive target cannot pack")
  endif()
endif()
