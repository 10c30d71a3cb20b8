cmake_minimum_required(VERSION 3.25)
# Checks the built Windows binaries with objdump -p:
#  - the module exports exactly FGInit,
#  - it imports the host services from its host library HOST (halcon.dll, or
#    halconxl.dll for the HALCON XL module) and only known names from it, and
#    nothing from the other host library,
#  - it and the other binaries need no DLL beside the system's (and the host's):
#    the GCC runtime is linked statically.
# Usage: cmake -DOBJDUMP=... -DMODULE=hAcqTalbrix.dll -DHOST=halcon.dll "-DOTHERS=a.dll;b.exe" -P CheckBinaries.cmake

if(NOT HOST)
  set(HOST halcon.dll)
endif()
string(TOLOWER "${HOST}" HOST)
set(host_dlls halcon.dll halconxl.dll)
set(other_hosts ${host_dlls})
list(REMOVE_ITEM other_hosts ${HOST})
string(REPLACE "." "\\." host_pattern "${HOST}")

set(system_dlls kernel32.dll msvcrt.dll user32.dll advapi32.dll ntdll.dll psapi.dll shell32.dll ole32.dll ws2_32.dll mswsock.dll
    api-ms-win-crt-runtime-l1-1-0.dll)
set(host_services HXAlloc HXAllocMemCheck HXFree HXFreeMemCheck HTraceMemory HDoLowError IOGetSpyProcCallSwitch
    IOSpyProcCall HProcessErr IOPrintErrorMessage HFgGetDefaults HNewImage HAccessGlVar HGVGet_CPUCache)

function(read_headers file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objdump -p ${file} failed")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Names of the imported DLLs, lower case.
function(imported_dlls text out)
  string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${text}")
  set(names)
  foreach(line ${lines})
    string(REGEX REPLACE "DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" name)
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

set(failures)

# ---- the module
read_headers(${MODULE} module_text)

# Export names: the lines "[   n] Name" after "[Ordinal/Name Pointer] Table".
string(FIND "${module_text}" "[Ordinal/Name Pointer] Table" table_at)
if(table_at LESS 0)
  list(APPEND failures "the module has no export name table")
else()
  string(SUBSTRING "${module_text}" ${table_at} -1 export_part)
  string(FIND "${export_part}" "\n\n" end_at)
  string(SUBSTRING "${export_part}" 0 ${end_at} export_part)
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [A-Za-z_0-9@?$]+" entries "${export_part}")
  set(exports)
  foreach(entry ${entries})
    string(REGEX REPLACE "\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND exports ${name})
  endforeach()
  if(NOT exports STREQUAL "FGInit")
    list(APPEND failures "the module exports [${exports}], expected exactly FGInit")
  endif()
endif()

imported_dlls("${module_text}" module_dlls)
if(NOT HOST IN_LIST module_dlls)
  list(APPEND failures "the module does not import ${HOST} (imports: ${module_dlls})")
endif()
foreach(dll ${module_dlls})
  if(dll IN_LIST other_hosts)
    list(APPEND failures "the module imports ${dll}, the other HALCON's host library")
  elseif(NOT dll IN_LIST system_dlls AND NOT dll STREQUAL HOST)
    list(APPEND failures "the module needs ${dll}, which is neither the system's nor the host's")
  endif()
  if(dll MATCHES "tbcamsdk")
    list(APPEND failures "the module links the camera SDK; it must load it at run time")
  endif()
endforeach()

# Names imported from the host: the block after "DLL Name: <host>" up to the next blank line.
string(REGEX MATCH "DLL Name: ${host_pattern}[^\n]*\n([^\n]+\n)+" halcon_block "${module_text}")
string(REGEX MATCHALL "\n\t[0-9a-f]+[ \t]+[0-9]+[ \t]+[A-Za-z_0-9]+" import_lines "${halcon_block}")
set(host_imports)
foreach(line ${import_lines})
  string(REGEX REPLACE ".*[ \t]([A-Za-z_0-9]+)$" "\\1" name "${line}")
  list(APPEND host_imports ${name})
endforeach()
if(NOT host_imports)
  list(APPEND failures "no names imported from ${HOST} were found")
endif()
foreach(name ${host_imports})
  if(NOT name IN_LIST host_services)
    list(APPEND failures "the module imports ${name} from ${HOST}, which is not a host service")
  endif()
endforeach()
foreach(name HXAlloc HXFree)
  if(NOT name IN_LIST host_imports)
    list(APPEND failures "the module does not import ${name} from ${HOST}")
  endif()
endforeach()

# ---- the other binaries: static GCC runtime, nothing beyond the system and our own DLLs
foreach(binary ${OTHERS})
  read_headers(${binary} text)
  imported_dlls("${text}" dlls)
  foreach(dll ${dlls})
    if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^(halcon|halconxl|tbcamsdk_x64)\\.dll$")
      get_filename_component(name ${binary} NAME)
      list(APPEND failures "${name} needs ${dll}")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Windows binaries:\n  ${text}")
endif()
message(STATUS "exports: ${exports}; imports from ${HOST}: ${host_imports}; DLLs: ${module_dlls}")
