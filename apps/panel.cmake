# panelplot and panelplot30: one source, built with the formula library of
# each limit; the name is the window title and the prefix of messages.
foreach(edition IN ITEMS "panelplot;formula60" "panelplot30;formula30")
  list(GET edition 0 program)
  list(GET edition 1 engine)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/panelplot.cpp)
  target_compile_definitions(${program} PRIVATE PROGRAM_NAME="${program}")
  # plotview before the engine: static libraries resolve left to right.
  target_link_libraries(${program} PRIVATE panel plotview ${engine} device_window)
endforeach()
install(TARGETS panelplot panelplot30 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
