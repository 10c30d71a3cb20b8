# Who makes the release, as its files and the installer say it (Windows file
# properties, the Uninstall entry's publisher, the archives' vendor).
set(TB_PRODUCT "hAcqTalbrix")
set(TB_COMPANY "Talbrix" CACHE STRING "The company named as publisher of the release")
string(TIMESTAMP TB_COPYRIGHT_YEAR "%Y" UTC)  # SOURCE_DATE_EPOCH, where set, fixes it
set(TB_COPYRIGHT "Copyright © ${TB_COPYRIGHT_YEAR} ${TB_COMPANY}. All rights reserved."
    CACHE STRING "The copyright line of the release's files")

# The project's version as a version resource writes it: 11,0,0,0.
function(tb_version_commas out)
  set(parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} 0)
  list(TRANSFORM parts REPLACE "^$" "0")
  string(REPLACE ";" "," commas "${parts}")
  set(${out} ${commas} PARENT_SCOPE)
endfunction()

# tb_version_rc(RC FILE_TYPE NAME FILE DESCRIPTION): writes RC, the version
# resource script of the Windows file FILE (FILE_TYPE VFT_APP or VFT_DLL; NAME
# its name without the suffix).
function(tb_version_rc rc file_type name file description)
  set(TB_VI_FILE_TYPE ${file_type})
  set(TB_VI_NAME ${name})
  set(TB_VI_FILE ${file})
  set(TB_VI_DESCRIPTION "${description}")
  tb_version_commas(TB_VI_VERSION_COMMAS)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/windows/VersionInfo.rc.in ${rc} @ONLY)
endfunction()

# tb_version_info(TARGET DESCRIPTION): gives a Windows module or program the
# version resource Windows shows in its properties (product, file version,
# company, copyright). Nothing elsewhere.
function(tb_version_info target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(file_type VFT_APP)
    set(suffix .exe)
  else()
    set(file_type VFT_DLL)
    set(suffix .dll)
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/versioninfo/${target}.rc)
  tb_version_rc(${rc} ${file_type} ${name} ${name}${suffix} "${description}")
  target_sources(${target} PRIVATE ${rc})
endfunction()
