# Configures the two-target fixture of layers/ once clean and once broken in
# each way, and checks that the include check passes the clean one, names the
# file, the include and both targets of each crossing, and lets a listed
# exception through.
#   cmake -DROOT=<source root> -DWORK=<scratch folder> -DGENERATOR=... -DCXX=... -P LayerIncludesTest.cmake
set(fixture "${ROOT}/tests/build/layers")
set(failed "")
function(configure name expect_ok expected)
  file(REMOVE_RECURSE "${WORK}/${name}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${fixture}" -B "${WORK}/${name}" -G "${GENERATOR}"
            -DCMAKE_CXX_COMPILER=${CXX} -DKOLVAR_ROOT=${ROOT} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT rc EQUAL 0)
    message("${name}: the configure failed:\n${err}")
    set(failed "${failed} ${name}" PARENT_SCOPE)
  elseif(NOT expect_ok AND rc EQUAL 0)
    message("${name}: the configure passed a crossing")
    set(failed "${failed} ${name}" PARENT_SCOPE)
  elseif(expected)
    string(FIND "${err}" "${expected}" at)
    if(at LESS 0)
      message("${name}: the message lacks \"${expected}\":\n${err}")
      set(failed "${failed} ${name}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

configure(clean TRUE "")
configure(include FALSE
  "low/Reaches.cpp (kolvar_low) includes \"high/High.h\", a header of kolvar_high, which kolvar_low does not link"
  -DBREAK=include)
configure(header FALSE
  "low/Deep.h (kolvar_low) includes \"high/High.h\", a header of kolvar_high, which kolvar_low does not link"
  -DBREAK=header)
configure(excepted TRUE "" -DBREAK=include -DEXCEPTIONS=kolvar_low:kolvar_high)
if(failed)
  message(FATAL_ERROR "include check:${failed}")
endif()
