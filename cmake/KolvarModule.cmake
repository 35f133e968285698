# kolvar_companion_module(<target> OUTPUT <file name without .so> SOURCE <entry.cpp> LINK <library>)
#
# A companion window as a module the program loads on first use (see
# presentation/CompanionModule.h): <library> and every kolvar library it
# links are compiled as position-independent code (without semantic
# interposition, so that the program's own copies are optimised as before),
# the module keeps the symbols of those static libraries to itself and
# exports only its two entry points, and it is written beside the program in
# the build tree (app/), where the program looks for it first. dist/ installs
# it in the modules' folder.
function(kolvar_companion_module target)
  cmake_parse_arguments(M "" "OUTPUT;SOURCE;LINK" "" ${ARGN})
  add_library(${target} MODULE ${M_SOURCE})
  target_link_libraries(${target} PRIVATE ${M_LINK})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${M_OUTPUT}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  kolvar_warnings(${target})
  # The kolvar libraries reached through the links, made position-independent.
  set(todo ${M_LINK})
  set(seen "")
  set(steps 0)
  while(todo AND steps LESS 1000)
    math(EXPR steps "${steps} + 1")
    list(POP_FRONT todo lib)
    if(TARGET ${lib})
      get_target_property(aliased ${lib} ALIASED_TARGET)
      if(aliased)
        set(lib ${aliased})
      endif()
    endif()
    if(NOT lib MATCHES "^kolvar" OR NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      target_compile_options(${lib} PRIVATE -fno-semantic-interposition)
    endif()
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
endfunction()
