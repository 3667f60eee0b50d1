# web_program(target height): links a program for the page: the glyph
# table of its mode's cells (8xHEIGHT) and no other, the blocking loops
# kept through ASYNCIFY, the runtime's exit reported to the page (onExit),
# .js and .wasm beside each other, made for size.  ASYNCIFY must assume
# that any indirect call may wait, which instruments every caller of one;
# the calls that do wait (the backend's pump and pause, through its
# virtual functions) are the program's, and those of the C library's
# stdio, number reading, allocation and type information, and the runtime's
# call stubs (dynCall: the page's event callbacks, which never wait), never
# reach them: left out, they and their callers run uninstrumented.  The
# math error hook writes its line through stdio and never waits either;
# left in, it instrumented the redraw's sample loop, which then ran half as
# fast again.
set(WEB_NO_WAIT mathErrorHook* printf_core __vfprintf_internal pop_arg fmt_fp out pad fwrite fputs iprintf snprintf
                fflush __overflow __fwritex close_file __stdio_exit __shgetc scanexp operator.new* std::__2::*
                __cxxabiv1::* dynCall_* legalstub* __funcs_on_exit)
list(TRANSFORM WEB_NO_WAIT PREPEND "'")
list(TRANSFORM WEB_NO_WAIT APPEND "'")
list(JOIN WEB_NO_WAIT "," WEB_NO_WAIT)
function(web_program target height)
  set_target_properties(${target} PROPERTIES SUFFIX .js)
  target_link_libraries(${target} PRIVATE glyphs8x${height})
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=16384 "-sASYNCIFY_REMOVE=[${WEB_NO_WAIT}]"
    -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sINITIAL_MEMORY=16777216
    -sMALLOC=emmalloc -sSUPPORT_ERRNO=0 -sSUPPORT_LONGJMP=0 -sDYNAMIC_EXECUTION=0 -sTEXTDECODER=2
    "-sINCOMING_MODULE_JS_API=['print','printErr','onExit','onAbort','preRun']")
endfunction()
