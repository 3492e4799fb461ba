# The release package: kalvane-<version>-win32.zip holding the program folder as a company deploys
# it, with SHA256SUMS beside it. Built by `cmake --build --preset win32-release --target package`.
# Never holds the WinVNC.exe stand-in; refused when the build uses the example settings unless a
# test package is asked for. kalvane.exe and kalvdir.exe are signed when a certificate is set.

option(KALVANE_TEST_PACKAGE
       "Allow a package built with the example settings (for tests only, never to be deployed)" OFF)

# Code signing (optional), from the settings file or -D: the PKCS#12 file, where its password
# comes from (an environment variable's name, or a file outside the source tree), and a time-stamp
# server. The password itself never goes into a file of the repository.
set(KALVANE_SIGNING_NAMES
    CodeSigningPkcs12 CodeSigningPasswordVariable CodeSigningPasswordFile CodeSigningTimestampUrl)
foreach(name IN LISTS KALVANE_SIGNING_NAMES)
  if(NOT DEFINED ${name})
    set(${name} "")
  endif()
endforeach()

function(kalvane_is_inside_sources path result)
  file(REAL_PATH "${path}" real)
  file(REAL_PATH "${CMAKE_SOURCE_DIR}" sources)
  string(FIND "${real}/" "${sources}/" at)
  if(at EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(CodeSigningPkcs12)
  if(NOT EXISTS "${CodeSigningPkcs12}")
    message(FATAL_ERROR "CodeSigningPkcs12: ${CodeSigningPkcs12} does not exist")
  endif()
  if(CodeSigningPasswordVariable AND CodeSigningPasswordFile)
    message(FATAL_ERROR "Set either CodeSigningPasswordVariable or CodeSigningPasswordFile, not both")
  elseif(CodeSigningPasswordVariable)
    if(NOT CodeSigningPasswordVariable MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "CodeSigningPasswordVariable must be the NAME of an environment "
                          "variable (letters, digits, _), not \"${CodeSigningPasswordVariable}\"")
    endif()
  elseif(CodeSigningPasswordFile)
    if(NOT EXISTS "${CodeSigningPasswordFile}")
      message(FATAL_ERROR "CodeSigningPasswordFile: ${CodeSigningPasswordFile} does not exist")
    endif()
    kalvane_is_inside_sources("${CodeSigningPasswordFile}" inside)
    if(inside)
      message(FATAL_ERROR "CodeSigningPasswordFile ${CodeSigningPasswordFile} lies inside the "
                          "source tree: keep the certificate's password out of the repository")
    endif()
  else()
    message(FATAL_ERROR "CodeSigningPkcs12 is set: say where its password comes from with "
                        "CodeSigningPasswordVariable (an environment variable's name) or "
                        "CodeSigningPasswordFile (a file outside the source tree)")
  endif()
  find_program(KALVANE_OSSLSIGNCODE osslsigncode REQUIRED)
  message(STATUS "Package: kalvane.exe and kalvdir.exe are signed with ${CodeSigningPkcs12}")
else()
  set(KALVANE_OSSLSIGNCODE "")
  message(STATUS "Package: no code-signing certificate (CodeSigningPkcs12), the package is unsigned")
endif()
if(KALVANE_SETTINGS_ARE_EXAMPLES AND NOT KALVANE_TEST_PACKAGE)
  message(STATUS "Package: refused with the example settings (KALVANE_TEST_PACKAGE=ON makes a "
                 "test package)")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The program folder.
set(texts "${CMAKE_CURRENT_BINARY_DIR}/package")
configure_file("${CMAKE_CURRENT_LIST_DIR}/LISEZMOI.txt.in" "${texts}/LISEZMOI.txt" @ONLY
               NEWLINE_STYLE CRLF)
foreach(bits 32 64)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/WinVNC.txt.in" "${texts}/${bits}/WinVNC.txt" @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES "${texts}/${bits}/WinVNC.txt" DESTINATION ${bits})
endforeach()
install(TARGETS kalvane kalvdir RUNTIME DESTINATION .)
install(FILES "${KALVANE_SOUND}" "${texts}/LISEZMOI.txt" DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kalvane)
set(CPACK_PACKAGE_VENDOR kalvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "kalvane-${PROJECT_VERSION}-win32")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/BeforePackage.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/AfterPackage.cmake")
# Read by those two scripts.
set(CPACK_KALVANE_SETTINGS "${KALVANE_SETTINGS}")
set(CPACK_KALVANE_SETTINGS_ARE_EXAMPLES "${KALVANE_SETTINGS_ARE_EXAMPLES}")
set(CPACK_KALVANE_TEST_PACKAGE "${KALVANE_TEST_PACKAGE}")
set(CPACK_KALVANE_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_KALVANE_PYTHON "${Python3_EXECUTABLE}")
set(CPACK_KALVANE_OSSLSIGNCODE "${KALVANE_OSSLSIGNCODE}")
foreach(name IN LISTS KALVANE_SIGNING_NAMES)
  set(CPACK_KALVANE_${name} "${${name}}")
endforeach()
include(CPack)
