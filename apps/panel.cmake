# panelplot and panelplot30: one source, built over the panel library of
# each formula limit; the name is the window title and the prefix of messages.
foreach(edition IN ITEMS "panelplot;panel60" "panelplot30;panel30")
  list(GET edition 0 program)
  list(GET edition 1 library)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/panelplot.cpp)
  target_compile_definitions(${program} PRIVATE PROGRAM_NAME="${program}")
  target_link_libraries(${program} PRIVATE ${library} device_window)
endforeach()
install(TARGETS panelplot panelplot30 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
