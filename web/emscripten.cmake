# The web build's settings (emcmake; included by the top-level file).
# Debian's node does not search /usr/share/nodejs, where emcc's JavaScript
# optimizer finds acorn: every compile and link gets NODE_PATH.
set(NODE_PATH /usr/share/nodejs CACHE PATH "Where emcc's node finds acorn")
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${NODE_PATH})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${NODE_PATH})
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${NODE_PATH})
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${NODE_PATH})
include(${CMAKE_CURRENT_LIST_DIR}/hosttools.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/page.cmake)
