# The time the build stands for, so that two builds of one commit are alike: SOURCE_DATE_EPOCH when
# the caller sets it, else the last commit's time, else (a tree without git) now. It is exported to
# whatever CMake runs from here on, and string(TIMESTAMP) reads it.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(VELINTA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE VELINTA_SOURCE_DATE_EPOCH
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_result)
    if(NOT git_result EQUAL 0)
      set(VELINTA_SOURCE_DATE_EPOCH "")
    endif()
  endif()
  if(NOT VELINTA_SOURCE_DATE_EPOCH)
    string(TIMESTAMP VELINTA_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()
if(NOT VELINTA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970, not '${VELINTA_SOURCE_DATE_EPOCH}'")
endif()
set(ENV{SOURCE_DATE_EPOCH} ${VELINTA_SOURCE_DATE_EPOCH})
# The day the About box shows.
string(TIMESTAMP VELINTA_BUILD_DATE "%Y-%m-%d" UTC)
