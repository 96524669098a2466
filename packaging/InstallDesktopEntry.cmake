# Run by `cmake --install` (and by CPack): writes the application-menu entry
# naming the program where this install puts it, whatever --prefix says.
# Given: KTVR_DESKTOP_TEMPLATE, KTVR_DESKTOP_OUT, KTVR_BINDIR, KTVR_DATADIR.
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${KTVR_${dir}}")
    set(full_${dir} "${KTVR_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${KTVR_${dir}}")
  endif()
endforeach()
set(KTVR_INSTALLED_PROGRAM "${full_BINDIR}/ktvr")
# Exec takes a quoted argument for a path with blanks; characters that would
# need the entry format's escapes are refused rather than half-escaped.
if(KTVR_INSTALLED_PROGRAM MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The install path ${KTVR_INSTALLED_PROGRAM} cannot be named in a desktop entry")
elseif(KTVR_INSTALLED_PROGRAM MATCHES " ")
  set(KTVR_DESKTOP_EXEC "\"${KTVR_INSTALLED_PROGRAM}\"")
else()
  set(KTVR_DESKTOP_EXEC "${KTVR_INSTALLED_PROGRAM}")
endif()
configure_file("${KTVR_DESKTOP_TEMPLATE}" "${KTVR_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${full_DATADIR}/applications" TYPE FILE FILES "${KTVR_DESKTOP_OUT}")
