# Signs Windows files in place with osslsigncode (Authenticode, SHA-256), when
# the release is signed: TB_SIGN_CERT names the certificate (PEM, with its
# chain), TB_SIGN_KEY its private key (PEM), TB_SIGN_PASSWORD_FILE (optional)
# a file holding the key's password, TB_SIGN_TIMESTAMP (optional) the address
# of a time-stamping service. Without TB_SIGN_CERT nothing is signed.
#
#   cmake -DFILE=file.exe -P SignFile.cmake           (one file: the uninstaller, and
#                                                      from makensis the removal program and the setup)
#   CPACK_PRE_BUILD_SCRIPTS: the install tree CPack is about to pack
cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED ENV{TB_SIGN_CERT} OR "$ENV{TB_SIGN_CERT}" STREQUAL "")
  return()
endif()
if(NOT DEFINED ENV{TB_SIGN_KEY} OR NOT EXISTS "$ENV{TB_SIGN_KEY}" OR NOT EXISTS "$ENV{TB_SIGN_CERT}")
  message(FATAL_ERROR "signing: TB_SIGN_CERT and TB_SIGN_KEY must name the certificate and its key")
endif()
find_program(OSSLSIGNCODE osslsigncode)
if(NOT OSSLSIGNCODE)
  message(FATAL_ERROR "signing: osslsigncode is not installed (scripts/deps.sh windows)")
endif()

set(files)
if(DEFINED FILE)
  list(APPEND files "${FILE}")
endif()
if(DEFINED CPACK_TEMPORARY_INSTALL_DIRECTORY)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.dll"
       "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.exe")
  list(APPEND files ${found})
endif()

set(options -h sha256 -n "hAcqTalbrix" -certs "$ENV{TB_SIGN_CERT}" -key "$ENV{TB_SIGN_KEY}")
if(DEFINED ENV{TB_SIGN_PASSWORD_FILE} AND NOT "$ENV{TB_SIGN_PASSWORD_FILE}" STREQUAL "")
  list(APPEND options -readpass "$ENV{TB_SIGN_PASSWORD_FILE}")
endif()
if(DEFINED ENV{TB_SIGN_TIMESTAMP} AND NOT "$ENV{TB_SIGN_TIMESTAMP}" STREQUAL "")
  list(APPEND options -ts "$ENV{TB_SIGN_TIMESTAMP}")
endif()
foreach(file ${files})
  set(signed "${file}.signed")
  file(REMOVE "${signed}")
  execute_process(COMMAND ${OSSLSIGNCODE} sign ${options} -in "${file}" -out "${signed}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT EXISTS "${signed}")
    file(REMOVE "${signed}")
    message(FATAL_ERROR "signing ${file} failed: ${output}")
  endif()
  file(RENAME "${signed}" "${file}")
  message(STATUS "signed: ${file}")
endforeach()
