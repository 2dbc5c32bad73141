# The program's version is written once, in the newest entry of packaging/changelog, where Debian's
# tools read it too: "kalvinor (VERSION) unstable; ...". The project and the package take it from
# there; the manual page names it in its title line, which is checked here, so that configuring
# fails when the two differ.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_title LIMIT_COUNT 1)
if(NOT changelog_title MATCHES "^kalvinor \\(([0-9]+\\.[0-9]+\\.[0-9]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the first line names no version: ${changelog_title}")
endif()
set(KALVINOR_VERSION ${CMAKE_MATCH_1})

file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/kalvinor.1 manual_title REGEX "^\\.TH ")
if(NOT manual_title MATCHES "\"kalvinor ${KALVINOR_VERSION}\"")
  message(FATAL_ERROR "packaging/kalvinor.1 names another version than packaging/changelog "
                      "(${KALVINOR_VERSION}): ${manual_title}")
endif()
