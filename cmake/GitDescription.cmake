# Writes OUTPUT, a header defining ORVAN_GIT_DESCRIPTION: `git describe --always --dirty` of the
# checkout SOURCE_DIR, or "" when the sources are not a git checkout (a release tarball) or git is
# missing. The file is rewritten only when the description changed, so that an unchanged checkout
# rebuilds nothing. With SCRIPT_IN and SCRIPT_OUT, the script is copied with @ORVAN_VERSION_TEXT@
# replaced by "split-run-by-level VERSION (git DESCRIPTION)". Run at every build:
#   cmake -DSOURCE_DIR=... -DOUTPUT=... [-DVERSION=... -DSCRIPT_IN=... -DSCRIPT_OUT=...] -P GitDescription.cmake
set(DESCRIPTION "")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" describe --always --dirty
                  OUTPUT_VARIABLE DESCRIPTION OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE GIT_STATUS ERROR_QUIET)
  if(NOT GIT_STATUS EQUAL 0)
    set(DESCRIPTION "")
  endif()
endif()
set(TEXT "#pragma once\n#define ORVAN_GIT_DESCRIPTION \"${DESCRIPTION}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" OLD_TEXT)
else()
  set(OLD_TEXT "")
endif()
if(NOT OLD_TEXT STREQUAL TEXT)
  file(WRITE "${OUTPUT}" "${TEXT}")
endif()
if(DEFINED SCRIPT_IN)
  set(ORVAN_VERSION_TEXT "split-run-by-level ${VERSION}")
  if(NOT DESCRIPTION STREQUAL "")
    set(ORVAN_VERSION_TEXT "${ORVAN_VERSION_TEXT} (git ${DESCRIPTION})")
  endif()
  configure_file("${SCRIPT_IN}" "${SCRIPT_OUT}" @ONLY)
endif()
