# Cross-compiling the Windows x64 form with MinGW-w64 (Debian's posix-thread
# compilers) and running what it builds under Wine.
#
#   cmake --preset windows          # or -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# Executables started by ctest (and by gtest discovery) go through
# cmake/wine-run.sh, which gives every run its own fresh Wine prefix.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TB_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TB_MINGW_TRIPLET}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TB_MINGW_TRIPLET}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TB_MINGW_TRIPLET}-windres)
find_program(TB_MINGW_OBJDUMP NAMES ${TB_MINGW_TRIPLET}-objdump)
find_program(CMAKE_STRIP NAMES ${TB_MINGW_TRIPLET}-strip)

# Libraries, headers and packages come from the MinGW sysroot only: the host's
# Linux libraries must never leak into the Windows link. Programs (the build
# tools themselves) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 7 API level at least (RegDeleteTree, GetModuleHandleEx, ...).
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601")

# Wine runs the built programs; its prefixes are cached in the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh --cache ${CMAKE_BINARY_DIR}/wine)
# List the test cases when ctest runs, not at build time: the build then needs
# no Wine, and a machine without Wine can still build the DLLs.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
