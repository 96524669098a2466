# Run by `cmake --install` (and by CPack): writes the package's change log in
# Debian's format, compressed, into the documentation folder. Its date is
# SOURCE_DATE_EPOCH when set, else the source's last commit, so that the same
# source packaged twice gives the same bytes.
# Given: KTVR_CHANGELOG_OUT, KTVR_VERSION, KTVR_PACKAGE_VERSION, KTVR_PACKAGE_MAINTAINER,
# KTVR_SOURCE_DIR, KTVR_DOCDIR.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${KTVR_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  endif()
endif()
# string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set; the names of days
# and months are the C locale's, as the format asks.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${KTVR_CHANGELOG_OUT}"
  "ktvr (${KTVR_PACKAGE_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * KTVR ${KTVR_VERSION}, built from its own source.\n"
  "\n"
  " -- ${KTVR_PACKAGE_MAINTAINER}  ${date}\n")
execute_process(COMMAND gzip -9n -c "${KTVR_CHANGELOG_OUT}"
                OUTPUT_FILE "${KTVR_CHANGELOG_OUT}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The change log could not be compressed")
endif()
if(IS_ABSOLUTE "${KTVR_DOCDIR}")
  set(docdir "${KTVR_DOCDIR}")
else()
  set(docdir "${CMAKE_INSTALL_PREFIX}/${KTVR_DOCDIR}")
endif()
file(INSTALL DESTINATION "${docdir}" TYPE FILE FILES "${KTVR_CHANGELOG_OUT}.gz")
