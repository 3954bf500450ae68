# WebAssembly with Debian's emscripten: the programs it builds are
# JavaScript beside (or holding) their module and run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# em++ runs its own tools under node and looks for their packages here when
# the node on PATH is not Debian's.
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
