# CPack, before the zip is made: refuses a package with the example settings unless a test
# package was asked for, then signs the staged kalvane.exe and kalvdir.exe when a certificate is
# configured (the build folder's own programs stay unsigned).

# An earlier package left in the build folder must not pass for this one.
file(REMOVE "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.zip"
     "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")

if(CPACK_KALVANE_SETTINGS_ARE_EXAMPLES AND NOT CPACK_KALVANE_TEST_PACKAGE)
  message(FATAL_ERROR
          "Refusing to package Kalvane built with the EXAMPLE settings of\n"
          "  ${CPACK_KALVANE_SETTINGS}\n"
          "(loopback hosts, test password and keys): such a package does not work at a customer's.\n"
          "Configure with -DKALVANE_SETTINGS=<your company's settings file> for a deployable "
          "package, or with -DKALVANE_TEST_PACKAGE=ON for a test package.")
endif()
if(CPACK_KALVANE_SETTINGS_ARE_EXAMPLES)
  message(WARNING "TEST package with the example settings: never deploy it.")
endif()

if(NOT CPACK_KALVANE_CodeSigningPkcs12)
  message(STATUS "kalvane.exe and kalvdir.exe are NOT signed: no code-signing certificate is "
                 "configured (CodeSigningPkcs12)")
  return()
endif()

# Authenticode, SHA-256. The password reaches osslsigncode on its standard input or from its
# file, never on a command line that other users could read.
set(sign sign -pkcs12 "${CPACK_KALVANE_CodeSigningPkcs12}" -h sha256 -n Kalvane)
if(CPACK_KALVANE_CodeSigningTimestampUrl)
  list(APPEND sign -ts "${CPACK_KALVANE_CodeSigningTimestampUrl}")
endif()
set(variable "${CPACK_KALVANE_CodeSigningPasswordVariable}")
if(variable)
  if("$ENV{${variable}}" STREQUAL "")
    message(FATAL_ERROR "Cannot sign: the environment variable ${variable} (the password of "
                        "${CPACK_KALVANE_CodeSigningPkcs12}) is not set")
  endif()
  set(command sh -c "printf '%s' \"\$${variable}\" | \"\$0\" \"\$@\""
      "${CPACK_KALVANE_OSSLSIGNCODE}" ${sign} -readpass -)
else()
  set(command "${CPACK_KALVANE_OSSLSIGNCODE}" ${sign}
      -readpass "${CPACK_KALVANE_CodeSigningPasswordFile}")
endif()

# The staged program folder (CPack adds the top-level folder when it makes the zip).
foreach(program kalvane.exe kalvdir.exe)
  set(file "${CPACK_TEMPORARY_DIRECTORY}/${program}")
  file(REMOVE "${file}.signed")
  execute_process(COMMAND ${command} -in "${file}" -out "${file}.signed"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    file(REMOVE "${file}.signed")
    message(FATAL_ERROR "Signing ${program} with ${CPACK_KALVANE_CodeSigningPkcs12} failed:\n${output}")
  endif()
  file(RENAME "${file}.signed" "${file}")
  message(STATUS "Signed ${program}")
endforeach()
