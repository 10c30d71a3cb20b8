# Installation in HALCON's layout and the release archives (CPack).
#
#   <root>/lib/x64-linux/hAcqTalbrix.so, hAcqTalbrixxl.so     (Linux)
#   <root>/bin/x64-win64/hAcqTalbrix.dll, hAcqTalbrixxl.dll   (Windows)
#   <root>/doc/hAcqTalbrix/  the user page, the parameter reference, the registry guide (Markdown and HTML)
#   <root>/examples/ talbrix.reg, talbrix_grab.hdev, talbrix_grab.tbacq
#   <root>/README-hAcqTalbrix.txt
# What lies in HALCON's own shared folders (its root, doc) is named for this
# interface, beside HALCON's and other interfaces' files.
#
# Component "interface" is the release; component "simulator" (a separate
# archive, for trying the package without a camera) adds simulator/<arch>/:
# tbacq, the stand-in host libraries it plays the host with, and the simulated
# SDK. tbacq lives there, beside its host library, and never beside HALCON's own
# libraries: Windows loads a program's imports from the program's folder first,
# and on Linux its DT_RPATH ($ORIGIN) wins over HALCON's LD_LIBRARY_PATH, so it
# always runs on the stand-in host. A module it loads then binds its host imports
# to the host library already loaded.
#
# On Windows the installer (cmake/package/installer.nsi.in, target
# tb_installer) is made from CPack's install tree of the same two components,
# right after the zips: one list of files, the same bytes.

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
set(TB_SIMULATOR_DESTINATION simulator/${TB_HALCON_ARCH})

# ---- the interface
install(TARGETS hAcqTalbrix hAcqTalbrixxl LIBRARY DESTINATION ${TB_MODULE_DESTINATION} COMPONENT interface)

# Documents: Markdown as written, and HTML made from it by cmark-gfm (checked
# here, so that a build without it stops at once, not at its installation).
set(TB_PACKAGE_DOCS halcon-interface parameters registry)
set(TB_DOC_DESTINATION doc/hAcqTalbrix)
find_program(TB_CMARK cmark-gfm)
if(NOT TB_CMARK OR NOT EXISTS "${TB_CMARK}")
  message(FATAL_ERROR "cmark-gfm not found: the release's HTML pages need it (scripts/deps.sh base)")
endif()
set(TB_DOC_HTML)
foreach(doc ${TB_PACKAGE_DOCS})
  set(source ${CMAKE_SOURCE_DIR}/docs/${doc}.md)
  install(FILES ${source} DESTINATION ${TB_DOC_DESTINATION} COMPONENT interface)
  set(html ${CMAKE_BINARY_DIR}/doc/${doc}.html)
  add_custom_command(OUTPUT ${html}
    COMMAND ${CMAKE_COMMAND} -DCMARK=${TB_CMARK} -DSOURCE=${source} -DOUTPUT=${html}
            -P ${CMAKE_SOURCE_DIR}/cmake/MarkdownToHtml.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/MarkdownToHtml.cmake
    COMMENT "HTML of docs/${doc}.md" VERBATIM)
  list(APPEND TB_DOC_HTML ${html})
endforeach()
add_custom_target(tb_doc_html ALL DEPENDS ${TB_DOC_HTML})
install(FILES ${TB_DOC_HTML} DESTINATION ${TB_DOC_DESTINATION} COMPONENT interface)

install(FILES ${CMAKE_SOURCE_DIR}/examples/talbrix.reg ${CMAKE_SOURCE_DIR}/examples/talbrix_grab.hdev
              ${CMAKE_SOURCE_DIR}/examples/talbrix_grab.tbacq
        DESTINATION examples COMPONENT interface)

# What each shipped file needs of the machine, for the archives' README.
if(WIN32)
  set(TB_README_NEWLINES CRLF)
  string(CONCAT TB_README_NEEDS
    "  bin/x64-win64/hAcqTalbrix*.dll   64-bit Windows 7 or later; HALCON's halcon.dll / halconxl.dll;\n"
    "                                   the Talbrix camera SDK, loaded from the registry's SdkPath\n"
    "  simulator/x64-win64/*            64-bit Windows 7 or later, nothing else (the C++ runtime\n"
    "                                   is inside; tbacq.exe runs on the stand-in host beside it)")
else()
  set(TB_README_NEWLINES LF)
  string(CONCAT TB_README_NEEDS
    "  lib/x64-linux/hAcqTalbrix*.so    x86-64 Linux with glibc 2.28 or later and the system's\n"
    "                                   libstdc++ of GCC 5 or later (RHEL 8, Debian 10, Ubuntu 20.04\n"
    "                                   and later); HALCON's libhalcon.so / libhalconxl.so; the\n"
    "                                   Talbrix camera SDK, loaded from the registry's SdkPath\n"
    "  simulator/x64-linux/tbacq        glibc 2.28 or later and the stand-in host beside it\n"
    "                                   (its C++ runtime and zlib are inside)\n"
    "  simulator/x64-linux/libhalcon*.so   glibc 2.28 or later (the C++ runtime is inside)\n"
    "  simulator/x64-linux/libTBCAMSDK_X64.so   glibc 2.28 or later and libpng 1.6\n"
    "                                   (libpng16.so.16: libpng16-16 on Debian and Ubuntu, libpng\n"
    "                                   on RHEL); the C++ runtime is inside")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/README.txt.in ${CMAKE_BINARY_DIR}/package/README.txt @ONLY
               NEWLINE_STYLE ${TB_README_NEWLINES})
install(FILES ${CMAKE_BINARY_DIR}/package/README.txt DESTINATION . RENAME README-hAcqTalbrix.txt COMPONENT interface)

# ---- the simulator: tbacq, the stand-in host libraries (both names) and the
# simulated SDK (Windows import libraries go to a component that no archive takes.)
# (On Linux the release forms that run on glibc 2.28: cmake/Manylinux.cmake.)
set(TB_SIMULATOR_TARGETS)
foreach(target tbacq halcon halconxl TBCAMSDK_X64)
  if(TARGET ${target})
    tb_release_target(release ${target})
    list(APPEND TB_SIMULATOR_TARGETS ${release})
  endif()
endforeach()
install(TARGETS ${TB_SIMULATOR_TARGETS}
        RUNTIME DESTINATION ${TB_SIMULATOR_DESTINATION} COMPONENT simulator EXCLUDE_FROM_ALL
        LIBRARY DESTINATION ${TB_SIMULATOR_DESTINATION} COMPONENT simulator EXCLUDE_FROM_ALL
        ARCHIVE DESTINATION lib COMPONENT development EXCLUDE_FROM_ALL)

# ---- archives
set(CPACK_PACKAGE_NAME hAcqTalbrix)
set(CPACK_PACKAGE_VENDOR "${TB_COMPANY}")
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
# A signed release (scripts/package, TB_SIGN_CERT) signs the Windows files in
# CPack's install tree, before the zips and the installer are made from it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package/SignFile.cmake)
include(CPack)

# ---- the Windows installer, made with the zip archives from CPack's own
# install tree of the two components (target tb_installer runs CPack too)
if(WIN32)
  set(TB_CPACK_TREE ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/${CPACK_SYSTEM_NAME}/ZIP/${TB_PACKAGE_BASE})
  find_program(TB_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
  set(TB_INSTALLER_STAGE ${CMAKE_BINARY_DIR}/installer)
  set(TB_INSTALLER_OUTPUT ${CMAKE_BINARY_DIR}/packages/${TB_PACKAGE_BASE}-setup.exe)
  foreach(script common.nsh installer.nsi uninstaller.nsi UninstallLauncher.rc)
    configure_file(${CMAKE_SOURCE_DIR}/cmake/package/${script}.in ${TB_INSTALLER_STAGE}/${script} @ONLY)
  endforeach()
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/UninstallLauncher.manifest ${TB_INSTALLER_STAGE} COPYONLY)
  # uninstall-hAcqTalbrix.exe: its version resource, as the other programs'.
  tb_version_rc(${TB_INSTALLER_STAGE}/launcher-version.rc VFT_APP uninstall-hAcqTalbrix uninstall-hAcqTalbrix.exe
                "hAcqTalbrix uninstaller: removes the interface from a HALCON folder")
  # The folders of HALCON's own layout: the uninstaller never removes them
  # (doc/hAcqTalbrix is the interface's own).
  set(TB_HALCON_DIRS bin bin/${TB_HALCON_ARCH} doc examples)
  add_custom_target(tb_installer
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=$<CONFIG>
            -DTREE=${TB_CPACK_TREE} -DSTAGE=${TB_INSTALLER_STAGE} -DMAKENSIS=${TB_MAKENSIS}
            -DOUTPUT=${TB_INSTALLER_OUTPUT} "-DHALCON_DIRS=${TB_HALCON_DIRS}"
            -DCC=${CMAKE_C_COMPILER} -DRC=${CMAKE_RC_COMPILER}
            -DLAUNCHER=${CMAKE_SOURCE_DIR}/cmake/package/UninstallLauncher.c
            -P ${CMAKE_SOURCE_DIR}/cmake/package/MakeInstaller.cmake
    COMMENT "Windows installer ${TB_PACKAGE_BASE}-setup.exe" VERBATIM USES_TERMINAL)
  add_dependencies(tb_installer hAcqTalbrix hAcqTalbrixxl halcon halconxl TBCAMSDK_X64)
  if(TARGET tbacq)
    add_dependencies(tb_installer tbacq)
  endif()
  add_dependencies(tb_installer tb_doc_html)
endif()
