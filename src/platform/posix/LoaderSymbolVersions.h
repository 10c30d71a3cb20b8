// The dynamic loader's functions as the oldest x86-64 glibc offers them.
//
// A current glibc (2.34 and later) moved dlopen and its siblings from
// libdl.so.2 into libc.so.6 and gave them the version GLIBC_2.34; a module
// linked against it would refuse to load on the older distributions HALCON
// runs on. Binding each reference to GLIBC_2.2.5, the version every x86-64
// glibc defines, keeps the module loadable there. The module names libdl.so.2
// as needed (src/CMakeLists.txt), so an older glibc, which defines these
// functions only in libdl.so.2, loads it together with the module; a current
// glibc resolves them from libc.so.6 and finds libdl.so.2 empty.
//
// Include it in every source of the module that calls a loader function.
#pragma once

#include <dlfcn.h>

#if defined(__GLIBC__) && defined(__x86_64__)
__asm__(".symver dlopen,dlopen@GLIBC_2.2.5");
__asm__(".symver dlsym,dlsym@GLIBC_2.2.5");
__asm__(".symver dlclose,dlclose@GLIBC_2.2.5");
__asm__(".symver dlerror,dlerror@GLIBC_2.2.5");
__asm__(".symver dladdr,dladdr@GLIBC_2.2.5");
#endif
