# CPack, after the zip is made: rewrites it with a fixed order and the commit's date, so that two
# builds of one commit give the same bytes, and writes SHA256SUMS beside it.

# The date of every entry: SOURCE_DATE_EPOCH when set, else the commit's time, else 1980-01-01.
set(stamp "$ENV{SOURCE_DATE_EPOCH}")
if(stamp STREQUAL "")
  execute_process(COMMAND git -C "${CPACK_KALVANE_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT stamp MATCHES "^[0-9]+$")
    message(STATUS "No git commit and no SOURCE_DATE_EPOCH: the zip's entries are dated 1980-01-01")
    set(stamp 315532800)
  endif()
endif()
if(NOT stamp MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a whole number of seconds, not \"${stamp}\"")
endif()

set(sums "")
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND "${CPACK_KALVANE_PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/reproducible_zip.py"
                          "${zip}" "${stamp}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Could not rewrite ${zip} with fixed order and dates")
  endif()
  file(SHA256 "${zip}" hash)
  get_filename_component(name "${zip}" NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${sums}")
