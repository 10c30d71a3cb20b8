# Installation in HALCON's layout and the release archives (CPack).
#
#   <root>/bin/<arch>/tbacq[.exe]
#   <root>/lib/x64-linux/hAcqTalbrix.so, hAcqTalbrixxl.so     (Linux)
#   <root>/bin/x64-win64/hAcqTalbrix.dll, hAcqTalbrixxl.dll   (Windows)
#   <root>/doc/      the user page, the parameter reference, the registry guide (Markdown and HTML)
#   <root>/examples/ talbrix.reg, talbrix_grab.hdev, talbrix_grab.tbacq
#   <root>/README.txt
#
# Component "interface" is the release; component "simulator" (a separate
# archive, for trying the package without a camera) adds simulator/<arch>/: the
# stand-in host libraries tbacq plays the host with and the simulated SDK.

if(WIN32)
  set(TB_HALCON_ARCH x64-win64)
  set(TB_MODULE_DESTINATION bin/${TB_HALCON_ARCH})
  set(TB_MODULE_SUFFIX .dll)
  set(TB_TOOL_SUFFIX .exe)
else()
  set(TB_HALCON_ARCH x64-linux)
  set(TB_MODULE_DESTINATION lib/${TB_HALCON_ARCH})
  set(TB_MODULE_SUFFIX .so)
  set(TB_TOOL_SUFFIX "")
endif()
set(TB_TOOL_DESTINATION bin/${TB_HALCON_ARCH})
set(TB_SIMULATOR_DESTINATION simulator/${TB_HALCON_ARCH})

# ---- the interface
install(TARGETS hAcqTalbrix hAcqTalbrixxl LIBRARY DESTINATION ${TB_MODULE_DESTINATION} COMPONENT interface)
if(TARGET tbacq)
  install(TARGETS tbacq RUNTIME DESTINATION ${TB_TOOL_DESTINATION} COMPONENT interface)
endif()

# Documents: Markdown as written, and HTML made from it by cmark-gfm.
set(TB_PACKAGE_DOCS halcon-interface parameters registry)
find_program(TB_CMARK cmark-gfm)
set(TB_DOC_HTML)
foreach(doc ${TB_PACKAGE_DOCS})
  set(source ${CMAKE_SOURCE_DIR}/docs/${doc}.md)
  install(FILES ${source} DESTINATION doc COMPONENT interface)
  if(TB_CMARK)
    set(html ${CMAKE_BINARY_DIR}/doc/${doc}.html)
    add_custom_command(OUTPUT ${html}
      COMMAND ${CMAKE_COMMAND} -DCMARK=${TB_CMARK} -DSOURCE=${source} -DOUTPUT=${html}
              -P ${CMAKE_SOURCE_DIR}/cmake/MarkdownToHtml.cmake
      DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/MarkdownToHtml.cmake
      COMMENT "HTML of docs/${doc}.md" VERBATIM)
    list(APPEND TB_DOC_HTML ${html})
  endif()
endforeach()
if(TB_CMARK)
  add_custom_target(tb_doc_html ALL DEPENDS ${TB_DOC_HTML})
  install(FILES ${TB_DOC_HTML} DESTINATION doc COMPONENT interface)
else()
  message(STATUS "cmark-gfm not found (scripts/deps.sh base): no HTML documents, installing fails")
  install(CODE "message(FATAL_ERROR \"the HTML documents need cmark-gfm (scripts/deps.sh base)\")"
          COMPONENT interface)
endif()

install(FILES ${CMAKE_SOURCE_DIR}/examples/talbrix.reg ${CMAKE_SOURCE_DIR}/examples/talbrix_grab.hdev
              ${CMAKE_SOURCE_DIR}/examples/talbrix_grab.tbacq
        DESTINATION examples COMPONENT interface)

if(WIN32)
  set(TB_README_NEWLINES CRLF)
else()
  set(TB_README_NEWLINES LF)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt @ONLY
               NEWLINE_STYLE ${TB_README_NEWLINES})
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION . COMPONENT interface)

# ---- the simulator: stand-in host libraries (both names) and the simulated SDK
# (Windows import libraries go to a component that no archive takes.)
install(TARGETS halcon halconxl TBCAMSDK_X64
        RUNTIME DESTINATION ${TB_SIMULATOR_DESTINATION} COMPONENT simulator EXCLUDE_FROM_ALL
        LIBRARY DESTINATION ${TB_SIMULATOR_DESTINATION} COMPONENT simulator EXCLUDE_FROM_ALL
        ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)

# ---- archives
set(CPACK_PACKAGE_NAME hAcqTalbrix)
set(CPACK_PACKAGE_VENDOR "hAcqTalbrix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HALCON image acquisition interface for Talbrix cameras")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(TB_PACKAGE_BASE hAcqTalbrix-${PROJECT_VERSION}-${TB_HALCON_ARCH})
set(CPACK_PACKAGE_FILE_NAME ${TB_PACKAGE_BASE})
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL interface simulator)
set(CPACK_ARCHIVE_INTERFACE_FILE_NAME ${TB_PACKAGE_BASE})
set(CPACK_ARCHIVE_SIMULATOR_FILE_NAME ${TB_PACKAGE_BASE}-simulator)
# The archives unpack straight into a HALCON root: no top folder of their own.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# No debug information: it would name the build machine's paths.
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_THREADS 4)
include(CPack)
