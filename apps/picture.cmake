# pictureplot, its picture, and the picture tool.
add_executable(pictureplot pictureplot.cpp)
target_link_libraries(pictureplot PRIVATE picture device_window)

add_executable(picturetool picturetool.cpp)
target_link_libraries(picturetool PRIVATE picture_file device)

# The project's picture, next to the program so `./pictureplot` finds it.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/function.dat
  COMMAND makepicture ${CMAKE_CURRENT_BINARY_DIR}/function.dat
  DEPENDS makepicture
  COMMENT "Drawing pictureplot's picture function.dat")
add_custom_target(picture_data ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/function.dat)

install(TARGETS pictureplot picturetool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT picture)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/function.dat DESTINATION ${CMAKE_INSTALL_DATADIR}/funcplot COMPONENT picture)
