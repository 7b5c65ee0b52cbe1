# Run by `cmake --install` (kavio_install_desktop_entry): writes the desktop entry from its
# template, with the installed program's full path as Exec, and installs it. Given:
# KAVIO_DESKTOP_TEMPLATE, KAVIO_DESKTOP_MADE (where to write it first), KAVIO_DESKTOP_BINDIR,
# KAVIO_DESKTOP_DATADIR and KAVIO_DESKTOP_PROGRAM.
if(IS_ABSOLUTE "${KAVIO_DESKTOP_BINDIR}")
  set(kavio_exec "${KAVIO_DESKTOP_BINDIR}/${KAVIO_DESKTOP_PROGRAM}")
else()
  set(kavio_exec "${CMAKE_INSTALL_PREFIX}/${KAVIO_DESKTOP_BINDIR}/${KAVIO_DESKTOP_PROGRAM}")
endif()
# Quoted as an Exec argument: a backslash, double quote, backquote or dollar sign takes a
# backslash; then the value's own escaping doubles every backslash; a percent sign is doubled so
# it is no field code.
string(REPLACE "\\" "\\\\" kavio_exec "${kavio_exec}")
string(REPLACE "\"" "\\\"" kavio_exec "${kavio_exec}")
string(REPLACE "`" "\\`" kavio_exec "${kavio_exec}")
string(REPLACE "$" "\\$" kavio_exec "${kavio_exec}")
string(REPLACE "\\" "\\\\" kavio_exec "${kavio_exec}")
string(REPLACE "%" "%%" kavio_exec "${kavio_exec}")
set(KAVIO_EXEC "\"${kavio_exec}\"")
configure_file("${KAVIO_DESKTOP_TEMPLATE}" "${KAVIO_DESKTOP_MADE}" @ONLY)
if(IS_ABSOLUTE "${KAVIO_DESKTOP_DATADIR}")
  set(kavio_applications "${KAVIO_DESKTOP_DATADIR}/applications")
else()
  set(kavio_applications "${CMAKE_INSTALL_PREFIX}/${KAVIO_DESKTOP_DATADIR}/applications")
endif()
# file(INSTALL) honours DESTDIR and lists the file in the install manifest.
file(INSTALL DESTINATION "${kavio_applications}" TYPE FILE FILES "${KAVIO_DESKTOP_MADE}")
