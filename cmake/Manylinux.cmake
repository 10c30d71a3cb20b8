# Linux files that run where HALCON runs: glibc 2.28 and later (manylinux_2_28:
# RHEL 8, Debian 10, Ubuntu 20.04 and later), although the build machine's own
# compiler and glibc are newer.
#
# The interface module manages with the system's C++ runtime and needs no
# symbol version beyond the policy (src/CMakeLists.txt). The tool, the stand-in
# host libraries and the simulated SDK use more of the C++ library than the
# policy's runtime has, so their release forms (tb_manylinux below) are linked
# with the C++ runtime inside (static libstdc++, its symbols hidden, so that it
# never meets the system's or the module's), the system's libgcc_s for
# unwinding, and bind their references into the C library to versions glibc
# 2.28 has (manylinux/GlibcCompat.c: each newer one is redirected with ld --wrap).
#
# TB_MANYLINUX is on for x86-64 Linux builds without sanitizers or fuzzing (the
# sanitizers' runtimes replace the very functions redirected here); the
# release is made from such a build (the default preset).
#
# tb_link_libdl(TARGET [PUBLIC|PRIVATE]) names the loader's library for a target
# that calls dlopen and its siblings: glibc before 2.34 defines them in libdl
# only, so a link without it fails there (a newer glibc defines them in libc
# and leaves libdl empty, so the omission does not show on the build machine).

set(TB_MANYLINUX_DEFAULT OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64" AND NOT TB_FUZZ
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize" AND NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-fsanitize")
  set(TB_MANYLINUX_DEFAULT ON)
endif()
option(TB_MANYLINUX "Bind the tool, the stand-in hosts and the simulated SDK to glibc 2.28 (manylinux_2_28)"
       ${TB_MANYLINUX_DEFAULT})

function(tb_link_libdl target)
  set(scope PRIVATE)
  if(ARGC GREATER 1)
    set(scope ${ARGV1})
  endif()
  if(NOT WIN32)
    target_link_libraries(${target} ${scope} ${CMAKE_DL_LIBS})
  endif()
endfunction()

if(TB_MANYLINUX)
  add_library(tb_glibc_compat OBJECT ${CMAKE_CURRENT_LIST_DIR}/manylinux/GlibcCompat.c)
  add_library(tb_glibc_compat_start OBJECT ${CMAKE_CURRENT_LIST_DIR}/manylinux/GlibcCompatStart.c)
  foreach(compat tb_glibc_compat tb_glibc_compat_start)
    set_target_properties(${compat} PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${compat} PRIVATE -Wall -Wextra $<$<BOOL:${TB_WERROR}>:-Werror>)
  endforeach()
  # Every function GlibcCompat.c redirects.
  set(TB_GLIBC_WRAPPED
    pthread_create pthread_detach pthread_join pthread_once pthread_key_create __pthread_key_create
    pthread_key_delete pthread_getspecific pthread_setspecific pthread_rwlock_rdlock pthread_rwlock_wrlock
    pthread_rwlock_unlock pthread_sigmask pthread_condattr_setclock pthread_cond_clockwait
    dlopen dlsym dlclose dlerror dladdr
    stat lstat fstat stat64 lstat64 fstat64 fstatat64
    arc4random)
endif()

# tb_manylinux(TARGET): beside TARGET (which the build tree and its tests use,
# on the build machine's own C++ runtime), its release form TARGET_manylinux:
# the same sources and settings, with the same file name, in
# <build>/manylinux/, linked as described above. The release installs that one
# (tb_release_target). A copy for the release, rather than TARGET itself, so that
# the tests keep one C++ runtime in their process (tools such as valgrind tell
# allocations of two runtimes apart, and see an object freed by the other one's
# delete as a mismatch).
function(tb_manylinux target)
  if(NOT TB_MANYLINUX)
    return()
  endif()
  set(copy ${target}_manylinux)
  get_target_property(type ${target} TYPE)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(listed ${target} SOURCES)
  set(sources)
  foreach(source ${listed})
    if(NOT source MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${source}")
      set(source ${source_dir}/${source})
    endif()
    list(APPEND sources ${source})
  endforeach()
  if(type STREQUAL "EXECUTABLE")
    add_executable(${copy} ${sources})
  else()
    add_library(${copy} SHARED ${sources})
  endif()
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES LINK_LIBRARIES
                   LINK_OPTIONS CXX_VISIBILITY_PRESET C_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN OUTPUT_NAME PREFIX
                   INSTALL_RPATH BUILD_RPATH NO_SONAME)
    get_target_property(value ${target} ${property})
    if(NOT value STREQUAL "value-NOTFOUND")
      set_target_properties(${copy} PROPERTIES ${property} "${value}")
    endif()
  endforeach()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set_target_properties(${copy} PROPERTIES OUTPUT_NAME ${target})
  endif()
  set_target_properties(${copy} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/manylinux
                                           LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/manylinux)
  target_link_libraries(${copy} PRIVATE tb_glibc_compat)
  set(wraps ${TB_GLIBC_WRAPPED})
  if(type STREQUAL "EXECUTABLE")
    target_link_libraries(${copy} PRIVATE tb_glibc_compat_start)
    list(APPEND wraps __libc_start_main)
  endif()
  list(TRANSFORM wraps PREPEND "LINKER:--wrap=")
  target_link_options(${copy} PRIVATE -static-libstdc++ "LINKER:--exclude-libs,ALL" ${wraps})
  # Where the functions are on glibc before 2.34: named even where the build
  # machine's glibc leaves these files empty.
  target_link_libraries(${copy} PRIVATE -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -l:libdl.so.2
                                        -Wl,--pop-state)
  get_target_property(depends ${target} MANUALLY_ADDED_DEPENDENCIES)
  if(depends)
    add_dependencies(${copy} ${depends})
  endif()
endfunction()

# The target the release installs for TARGET: its manylinux_2_28 form where
# there is one.
function(tb_release_target out target)
  if(TARGET ${target}_manylinux)
    set(${out} ${target}_manylinux PARENT_SCOPE)
  else()
    set(${out} ${target} PARENT_SCOPE)
  endif()
endfunction()
