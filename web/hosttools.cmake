# The programs that the web build runs while building and testing (the glyph
# converter, the picture maker, the icon maker, the headless session
# renderer) are built for the build machine: a second configuration of this
# tree with the host compiler in host/, with FUNCPLOT_HOST_TOOLS.  Their
# paths:
#   HOST_FONTGEN, HOST_MAKEPICTURE, HOST_MAKEICON, HOST_SESSIONSHOT_<program>
include(ExternalProject)
set(FONT_DIR /usr/share/consolefonts CACHE PATH "Folder of the VGA console fonts (console-setup-linux)")
set(HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(HOST_FONTGEN ${HOST_DIR}/tools/fontgen)
set(HOST_MAKEPICTURE ${HOST_DIR}/tools/makepicture)
set(HOST_MAKEICON ${HOST_DIR}/tools/makeicon)
foreach(program panelplot panelplot30 pictureplot)
  set(HOST_SESSIONSHOT_${program} ${HOST_DIR}/tests/web/sessionshot_${program})
  list(APPEND host_products ${HOST_SESSIONSHOT_${program}})
endforeach()
set(host_targets fontgen makepicture makeicon sessionshot_panelplot sessionshot_panelplot30 sessionshot_pictureplot)
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(host_build $(MAKE) ${host_targets})   # within this build's job server
else()
  set(host_build ${CMAKE_COMMAND} --build ${HOST_DIR} --target ${host_targets})
endif()
# The toolchain of this build must not reach the host one: emcmake passes
# it on the command line only, and the compilers are named here.
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${HOST_DIR}
  CMAKE_ARGS -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++ -DFUNCPLOT_HOST_TOOLS=ON -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
             -DFONT_DIR=${FONT_DIR}
  BUILD_COMMAND ${host_build}
  BUILD_BYPRODUCTS ${HOST_FONTGEN} ${HOST_MAKEPICTURE} ${HOST_MAKEICON} ${host_products}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
