# Run by cpack on the staged files before it packs (CPACK_PRE_BUILD_SCRIPTS): CPACK_STRIP_FILES strips
# the programs with strip's defaults, which keep the compiler's .comment and the .note section; they
# serve nobody at run time, and Debian's own packages drop them the same way.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed")
  endif()
endforeach()
