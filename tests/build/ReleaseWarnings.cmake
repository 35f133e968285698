# Compiles each source of SOURCES as the Release build does (-O3), with the
# project's warnings made errors: the optimiser's own diagnostics (such as
# -Wrestrict) appear only at that level, so the plain test build cannot see them.
#   cmake -DCXX=... -DROOT=... -DSOURCES="a.cpp;b.cpp" -P ReleaseWarnings.cmake
set(failed "")
foreach(src IN LISTS SOURCES)
  execute_process(
    COMMAND ${CXX} -std=c++20 -O3 -DNDEBUG -Wall -Wextra -Wpedantic -Werror
            -I${ROOT} -c ${ROOT}/${src} -o /dev/null
    RESULT_VARIABLE rc ERROR_VARIABLE diag)
  if(NOT rc EQUAL 0)
    message("${diag}")
    list(APPEND failed ${src})
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "warnings at -O3 in: ${failed}")
endif()
