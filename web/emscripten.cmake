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
# Each step on panelplot's .wasm (raw/gzipped KB): 142/62 at -O3; -Oz for
# the compile and the link with the small allocator (page.cmake) 114/51;
# the C library's indirect calls out of ASYNCIFY (page.cmake) 96/46;
# link-time optimisation 93/46; later, with the formula line's reasons and
# trace, 101/49, then without RTTI and exceptions (the programs use
# neither) 99/48; the scanner's own number reading in place of strtod
# (whose long double arithmetic came with it), one plane table and no
# banner 79/39; one glyph table 75/38.  Its loader, minified
# (CMakeLists.txt), 35/10 to 27/8; the page 7.4/2.9 to 5.4/2.3.  Bulk
# memory (memset and memcpy as single instructions; the start-up's code
# runs before the browser has optimised it): main's run to the first
# frame on a slowed phone 58 to 50 ms.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(CMAKE_C_FLAGS_RELEASE "-Oz -flto -mbulk-memory -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-Oz -flto -mbulk-memory -fno-rtti -fno-exceptions -DNDEBUG")
endif()
