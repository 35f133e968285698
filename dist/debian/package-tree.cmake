# Run by CPack on the package's files before they are packed: what
# debhelper would do for a Debian package and a plain install does not need.
#  - the executables lose the .comment and .note sections (dh_strip);
#  - a lintian override for the catalogue files, which are the program's
#    data, not documentation, although their names end in .txt.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT EXISTS "${root}/usr/bin/kolvarqdv")
  message(FATAL_ERROR "package tree not found under ${root}")
endif()
find_program(strip_tool strip REQUIRED)
foreach(exe kolvarqdv kolvarqdv-calc)
  execute_process(COMMAND "${strip_tool}" --remove-section=.comment --remove-section=.note
                          "${root}/usr/bin/${exe}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(WRITE "${root}/usr/share/lintian/overrides/kolvarqdv"
  "# The program's core catalogue and help text, copied into the user's working folder.\n"
  "kolvarqdv: package-contains-documentation-outside-usr-share-doc [usr/share/kolvarqdv/*]\n")
