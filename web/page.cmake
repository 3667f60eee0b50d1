# web_program(target): links a program for the page: the blocking loops
# kept through ASYNCIFY, the runtime's exit reported to the page (onExit),
# .js and .wasm beside each other.
function(web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
    -sINITIAL_MEMORY=16777216)
endfunction()
