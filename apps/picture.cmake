# pictureplot, its picture, and the picture tool.
add_executable(pictureplot pictureplot.cpp)
target_link_libraries(pictureplot PRIVATE picture program_options ${FUNCPLOT_BACKEND})

if(EMSCRIPTEN)
  # The page fetches function.dat beside it into the program's folder.
  web_program(pictureplot 14)   # its file layer's options: web/CMakeLists.txt
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/function.dat
    COMMAND ${HOST_MAKEPICTURE} ${CMAKE_CURRENT_BINARY_DIR}/function.dat
    DEPENDS host_tools
    COMMENT "Drawing pictureplot's picture function.dat")
  add_custom_target(picture_data ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/function.dat)
  return()
endif()

window_icon(pictureplot)

add_executable(picturetool picturetool.cpp)
target_link_libraries(picturetool PRIVATE picture_file program_options headless files device)

# The project's picture, next to the program so `./pictureplot` finds it.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/function.dat
  COMMAND makepicture ${CMAKE_CURRENT_BINARY_DIR}/function.dat
  DEPENDS makepicture
  COMMENT "Drawing pictureplot's picture function.dat")
add_custom_target(picture_data ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/function.dat)

install_programs(picture pictureplot picturetool)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/function.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/funcplot COMPONENT picture)
