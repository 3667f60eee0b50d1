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
# The pages are made for size: a first visit fetches all of a program.
# Each step's gain on panelplot's .wasm (raw/gzipped KB, before 142/62):
# -Oz for the compile and the link 114/51, the small allocator (emmalloc,
# in page.cmake) with it; link-time optimisation 112/51.  The C library's
# own indirect calls left out of ASYNCIFY (page.cmake) 93/46.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(CMAKE_C_FLAGS_RELEASE "-Oz -flto -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -DNDEBUG")
endif()
