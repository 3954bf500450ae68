# THIRD-PARTY: the licence texts of what a build links into its program
# beside lpplot's own code, shipped with the program wherever such a build
# is installed or archived. A program linked against the system's shared
# libraries (the default, and the Debian package) carries none of them and
# gets no such file.
#
# Each part names the library, its licence and where its source is; the
# version and the Debian source package come from the package that holds
# the library file the compiler links, when dpkg knows it.

# lpplot_source_of(<library file> <variable>): "the Debian source package
# NAME, version VERSION (apt-get source NAME=VERSION)", or a plain phrase.
function(lpplot_source_of library variable)
  set(text "the sources of the build machine's toolchain")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  find_program(LPPLOT_DPKG_QUERY dpkg-query)
  if(LPPLOT_DPKG_QUERY AND IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    file(REAL_PATH "${path}" path)
    execute_process(COMMAND dpkg-query -S ${path} OUTPUT_VARIABLE owner
                    RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)")
      execute_process(COMMAND dpkg-query -W -f=\${source:Package}=\${source:Version} ${CMAKE_MATCH_1}
                      OUTPUT_VARIABLE source RESULT_VARIABLE status ERROR_QUIET)
      if(status EQUAL 0 AND source MATCHES "^([^=]+)=(.+)$")
        set(text "the Debian source package ${CMAKE_MATCH_1}, version ${CMAKE_MATCH_2}\n  (apt-get source ${CMAKE_MATCH_1}=${CMAKE_MATCH_2})")
      endif()
    endif()
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

set(lpplot_third_party_parts)
if(WIN32 AND MINGW)
  lpplot_source_of(libstdc++.a lpplot_gcc_source)
  lpplot_source_of(libwinpthread.a lpplot_mingw_source)
  set(lpplot_program lpplot.exe)
  list(APPEND lpplot_third_party_parts gcc-runtime mingw-w64)
elseif(LPPLOT_STATIC OR LPPLOT_EMBED_CXX_RUNTIME)
  lpplot_source_of(libstdc++.a lpplot_gcc_source)
  set(lpplot_program bin/lpplot)
  list(APPEND lpplot_third_party_parts gcc-runtime)
  if(LPPLOT_STATIC)
    lpplot_source_of(libc.a lpplot_glibc_source)
    list(PREPEND lpplot_third_party_parts glibc)
  endif()
endif()

if(lpplot_third_party_parts)
  set(dir ${CMAKE_CURRENT_LIST_DIR}/third-party)
  set(text "Third-party code in ${lpplot_program}")
  string(REGEX REPLACE "." "=" rule "${text}")
  string(APPEND text "\n${rule}\n\n")
  string(APPEND text "lpplot itself is under the MIT licence (LICENSE). Its program, as built\n"
                     "here, also holds the following libraries of the toolchain that built it;\n"
                     "their licences follow below.\n\n")
  if("glibc" IN_LIST lpplot_third_party_parts)
    string(APPEND text
      "* The GNU C Library (glibc), linked statically: under the GNU Lesser General\n"
      "  Public License, version 2.1 or later (below). Its source is\n"
      "  ${lpplot_glibc_source};\n"
      "  upstream at https://www.gnu.org/software/libc/. To relink the program\n"
      "  with a changed glibc, as the LGPL allows, build it from lpplot's source\n"
      "  release with the static preset (README: Install).\n\n")
  endif()
  if("gcc-runtime" IN_LIST lpplot_third_party_parts)
    string(APPEND text
      "* The GNU C++ library (libstdc++) and GCC's runtime library (libgcc), linked\n"
      "  statically: under the GNU General Public License, version 3 (below), with\n"
      "  the GCC Runtime Library Exception, version 3.1 (below), which permits\n"
      "  programs compiled by GCC to be conveyed under terms of their choice.\n"
      "  Their source is ${lpplot_gcc_source};\n"
      "  upstream at https://gcc.gnu.org/.\n\n")
  endif()
  if("mingw-w64" IN_LIST lpplot_third_party_parts)
    string(APPEND text
      "* The mingw-w64 runtime (its C runtime start-up and support code and the\n"
      "  winpthreads library), linked statically: under the licences of the\n"
      "  mingw-w64 project's runtime, reproduced below as Debian records them\n"
      "  (ZPL-2.1, public domain, and permissive licences of the parts it names).\n"
      "  Its source is ${lpplot_mingw_source};\n"
      "  upstream at https://www.mingw-w64.org/.\n\n")
  endif()
  macro(lpplot_append_licence title file)
    file(READ ${dir}/${file} licence)
    string(APPEND text "\n${title}\n")
    string(REGEX REPLACE "." "-" rule "${title}")
    string(APPEND text "${rule}\n\n${licence}")
  endmacro()
  if("glibc" IN_LIST lpplot_third_party_parts)
    lpplot_append_licence("GNU Lesser General Public License, version 2.1 (glibc)" LGPL-2.1)
  endif()
  if("gcc-runtime" IN_LIST lpplot_third_party_parts)
    lpplot_append_licence("GNU General Public License, version 3 (libstdc++, libgcc)" GPL-3)
    lpplot_append_licence("GCC Runtime Library Exception, version 3.1 (libstdc++, libgcc)"
                          GCC-RUNTIME-LIBRARY-EXCEPTION)
  endif()
  if("mingw-w64" IN_LIST lpplot_third_party_parts)
    lpplot_append_licence("The mingw-w64 runtime's licences" mingw-w64)
  endif()
  # Windows readers get CR LF line ends, like the manual beside it.
  if(WIN32)
    string(REPLACE "\n" "\r\n" text "${text}")
    set(LPPLOT_THIRD_PARTY_FILE ${PROJECT_BINARY_DIR}/THIRD-PARTY.txt)
  else()
    set(LPPLOT_THIRD_PARTY_FILE ${PROJECT_BINARY_DIR}/THIRD-PARTY)
  endif()
  # Rewritten only when its text changes, so a new configure makes nothing
  # new to install or pack.
  file(WRITE ${LPPLOT_THIRD_PARTY_FILE}.new "${text}")
  file(COPY_FILE ${LPPLOT_THIRD_PARTY_FILE}.new ${LPPLOT_THIRD_PARTY_FILE} ONLY_IF_DIFFERENT)
  file(REMOVE ${LPPLOT_THIRD_PARTY_FILE}.new)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${dir}/LGPL-2.1 ${dir}/GPL-3 ${dir}/GCC-RUNTIME-LIBRARY-EXCEPTION ${dir}/mingw-w64)
else()
  unset(LPPLOT_THIRD_PARTY_FILE)
endif()
