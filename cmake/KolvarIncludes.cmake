# The layer rule for includes: a source or header of a kolvar target includes
# only headers of the targets it links, directly or through what those link.
# Every target exports the source root as its include folder, so the compiler
# alone would accept any "folder/Header.h"; this check reads the quoted
# includes of each target's files instead and maps them to their owners:
#   #include "engine/Physics.h"   a header of the tree, from the source root
#   #include "Local.h"            a header beside the including file
# (an include in angle brackets is looked up from the source root only).
# A header belongs to the target that lists it, else to the target that lists
# the source of the same name beside it, else to the lowest target of its
# folder (one that links no other target of the folder). The headers the
# listed files include are scanned in turn, as files of their owners.
# Includes of files outside the targets (system headers, tests, generated
# files) are not checked.
#
# At configure time kolvar_check_includes() collects the targets, their files
# and their link closures, writes them to ${CMAKE_BINARY_DIR}/kolvar-includes.cmake
# and scans; the build's test `layer_includes` scans again on the current files:
#   cmake -DDATA=<build>/kolvar-includes.cmake -P cmake/KolvarIncludes.cmake

cmake_policy(VERSION 3.25)

# kolvar::name is an alias of kolvar_name; the checks speak of the real target.
function(kolvar_real_target name out)
  set(real "${name}")
  if(TARGET "${name}")
    get_target_property(aliased "${name}" ALIASED_TARGET)
    if(aliased)
      set(real "${aliased}")
    endif()
  endif()
  set(${out} "${real}" PARENT_SCOPE)
endfunction()

# The kolvar targets reached from TARGET through its links (itself excluded).
function(kolvar_link_closure target out)
  set(seen "")
  set(todo "${target}")
  set(steps 0)
  while(todo AND steps LESS 10000)
    math(EXPR steps "${steps} + 1")
    list(POP_FRONT todo current)
    get_target_property(links "${current}" LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(lib IN LISTS links)
      kolvar_real_target("${lib}" lib)
      if(lib MATCHES "^kolvar" AND TARGET "${lib}" AND NOT lib IN_LIST seen AND NOT lib STREQUAL target)
        list(APPEND seen "${lib}")
        list(APPEND todo "${lib}")
      endif()
    endforeach()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(kolvar_collect_targets dir out)
  get_property(here DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    kolvar_collect_targets("${sub}" more)
    list(APPEND here ${more})
  endforeach()
  set(${out} "${here}" PARENT_SCOPE)
endfunction()

# The target a file of the tree belongs to (empty when none); reads the maps
# that kolvar_scan_includes builds.
function(kolvar_owner_of path out)
  string(MAKE_C_IDENTIFIER "${path}" key)
  set(owner "")
  if(DEFINED owner_${key})
    set(owner "${owner_${key}}")
  else()
    string(REGEX REPLACE "\\.(h|hpp)$" ".cpp" source "${path}")
    string(MAKE_C_IDENTIFIER "${source}" skey)
    if(DEFINED owner_${skey})
      set(owner "${owner_${skey}}")
    else()
      get_filename_component(dir "${path}" DIRECTORY)
      string(MAKE_C_IDENTIFIER "${dir}" dkey)
      # The folder's lowest targets (those linking no other target of the
      # folder), the one with the most files among them.
      set(most 0)
      foreach(candidate IN LISTS folder_targets_${dkey})
        set(lowest TRUE)
        foreach(other IN LISTS folder_targets_${dkey})
          if(other IN_LIST KOLVAR_INC_LINKS_${candidate})
            set(lowest FALSE)
          endif()
        endforeach()
        if(lowest AND count_${dkey}_${candidate} GREATER most)
          set(most ${count_${dkey}_${candidate}})
          set(owner "${candidate}")
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# Scans the files of KOLVAR_INC_TARGETS under ROOT. For each target t,
# KOLVAR_INC_FILES_<t> holds its files (relative to ROOT) and
# KOLVAR_INC_LINKS_<t> the kolvar targets it links, directly or through them;
# KOLVAR_INC_EXCEPTIONS lists the allowed crossings as "target:owner". Fails
# listing every include of a header a target may not see; sets
# KOLVAR_INC_USED to the exceptions some include needs.
function(kolvar_scan_includes root)
  # The owners of the listed files, and the targets of each folder.
  foreach(t IN LISTS KOLVAR_INC_TARGETS)
    foreach(f IN LISTS KOLVAR_INC_FILES_${t})
      string(MAKE_C_IDENTIFIER "${f}" key)
      if(NOT DEFINED owner_${key})
        set(owner_${key} "${t}")
      endif()
      get_filename_component(dir "${f}" DIRECTORY)
      string(MAKE_C_IDENTIFIER "${dir}" dkey)
      if(NOT DEFINED count_${dkey}_${t})
        set(count_${dkey}_${t} 0)
        list(APPEND folder_targets_${dkey} "${t}")
      endif()
      math(EXPR count_${dkey}_${t} "${count_${dkey}_${t}} + 1")
    endforeach()
  endforeach()

  # Each listed file, then each header of the tree that one of them
  # includes, scanned once as a file of its owner.
  set(violations "")
  set(used_exceptions "")
  set(queue "")
  set(scanned "")
  foreach(t IN LISTS KOLVAR_INC_TARGETS)
    foreach(f IN LISTS KOLVAR_INC_FILES_${t})
      if(f MATCHES "\\.(h|hpp|cpp|cc)$" AND NOT f IN_LIST scanned)
        list(APPEND queue "${t}|${f}")
        list(APPEND scanned "${f}")
      endif()
    endforeach()
  endforeach()
  set(steps 0)
  while(queue AND steps LESS 100000)
    math(EXPR steps "${steps} + 1")
    list(POP_FRONT queue item)
    string(REPLACE "|" ";" item "${item}")
    list(GET item 0 t)
    list(GET item 1 f)
    if(NOT EXISTS "${root}/${f}")
      continue()
    endif()
    file(STRINGS "${root}/${f}" lines LIMIT_INPUT 4000000
         REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<[^>]+>)")
    get_filename_component(here "${f}" DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" inc "${line}")
      # Beside the including file first, as the compiler looks.
      if(here AND line MATCHES "include[ \t]*\"" AND EXISTS "${root}/${here}/${inc}")
        set(path "${here}/${inc}")
      elseif(EXISTS "${root}/${inc}")
        set(path "${inc}")
      else()
        continue()
      endif()
      cmake_path(NORMAL_PATH path)
      kolvar_owner_of("${path}" owner)
      if(NOT owner)
        continue()
      endif()
      if(NOT path IN_LIST scanned)
        list(APPEND queue "${owner}|${path}")
        list(APPEND scanned "${path}")
      endif()
      if(owner STREQUAL t OR owner IN_LIST KOLVAR_INC_LINKS_${t})
        continue()
      endif()
      if("${t}:${owner}" IN_LIST KOLVAR_INC_EXCEPTIONS)
        list(APPEND used_exceptions "${t}:${owner}")
        continue()
      endif()
      list(APPEND violations
           "  ${f} (${t}) includes \"${inc}\", a header of ${owner}, which ${t} does not link")
    endforeach()
  endwhile()

  list(REMOVE_DUPLICATES used_exceptions)
  set(KOLVAR_INC_USED "${used_exceptions}" PARENT_SCOPE)
  if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "Includes across the layers (a target sees only the headers of what it links):\n${text}")
  endif()
endfunction()

# The configure-time entry: every target of the project made so far whose
# name begins with kolvar (the top CMakeLists calls it before it adds the
# tests, which are left out), with EXCEPTIONS as "target:owner" entries;
# USED names the variable that receives the exceptions some include needs.
function(kolvar_check_includes)
  cmake_parse_arguments(ARG "" "USED" "EXCEPTIONS" ${ARGN})
  kolvar_collect_targets("${PROJECT_SOURCE_DIR}" all)
  set(targets "")
  set(data "set(KOLVAR_INC_EXCEPTIONS \"${ARG_EXCEPTIONS}\")\n")
  foreach(t IN LISTS all)
    get_target_property(type "${t}" TYPE)
    if(NOT t MATCHES "^kolvar" OR type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(dir "${t}" SOURCE_DIR)
    get_target_property(sources "${t}" SOURCES)
    set(files "")
    foreach(s IN LISTS sources)
      if(s MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE abs)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${abs}" NORMALIZE inside)
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${abs}" NORMALIZE generated)
      if(inside AND NOT generated)
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${abs}")
        list(APPEND files "${rel}")
      endif()
    endforeach()
    kolvar_link_closure("${t}" closure)
    list(APPEND targets "${t}")
    set(KOLVAR_INC_FILES_${t} "${files}")
    set(KOLVAR_INC_LINKS_${t} "${closure}")
    string(APPEND data "set(KOLVAR_INC_FILES_${t} \"${files}\")\nset(KOLVAR_INC_LINKS_${t} \"${closure}\")\n")
  endforeach()
  string(APPEND data "set(KOLVAR_INC_TARGETS \"${targets}\")\nset(KOLVAR_INC_ROOT \"${PROJECT_SOURCE_DIR}\")\n")
  file(WRITE "${CMAKE_BINARY_DIR}/kolvar-includes.cmake" "${data}")
  set(KOLVAR_INC_TARGETS "${targets}")
  set(KOLVAR_INC_EXCEPTIONS "${ARG_EXCEPTIONS}")
  kolvar_scan_includes("${PROJECT_SOURCE_DIR}")
  if(ARG_USED)
    set(${ARG_USED} "${KOLVAR_INC_USED}" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DATA)
  include("${DATA}")
  kolvar_scan_includes("${KOLVAR_INC_ROOT}")
endif()
