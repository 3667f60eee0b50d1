# web_program(target): links a program for the page: the blocking loops
# kept through ASYNCIFY, the runtime's exit reported to the page (onExit),
# .js and .wasm beside each other.  The math error hook writes its line
# through stdio, whose flush is an indirect call that ASYNCIFY must assume
# may wait; it never does, and left in, the assumption instruments the
# redraw's sample loop, which then runs half as fast again.
function(web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 "-sASYNCIFY_REMOVE=['mathErrorHook*']"
    -sEXIT_RUNTIME=1 -sENVIRONMENT=web
    -sINITIAL_MEMORY=16777216)
endfunction()
