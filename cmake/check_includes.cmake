# Fails when a source of FOLDER includes a file by a path that climbs with
# "..": such an include reaches any folder of the tree beside the include
# roots, and with it a folder above its own in the pipeline. Touches STAMP
# when every include is written "folder/file.h" or names a system header.
#
# usage: cmake -DFOLDER=<folder> -DSTAMP=<file> -P check_includes.cmake
file(GLOB sources ${FOLDER}/*.h ${FOLDER}/*.cc)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.")
  foreach(line IN LISTS lines)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "lpplot: an include climbs out of its folder with \"..\":${found}")
endif()
# The stamp's folder exists already only where the build tool makes the
# folders of its outputs (ninja does, make does not).
get_filename_component(stamp_folder ${STAMP} DIRECTORY)
file(MAKE_DIRECTORY ${stamp_folder})
file(TOUCH ${STAMP})
