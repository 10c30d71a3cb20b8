/* The start of a program bound to glibc 2.28 (see GlibcCompat.c).
 *
 * The build machine's start file calls __libc_start_main@GLIBC_2.34, which
 * runs the program's constructors itself and is told none (NULL). The link
 * redirects that call here (ld --wrap=__libc_start_main), and this calls the
 * version every x86-64 glibc defines, GLIBC_2.2.5, with a function that runs
 * the constructors (what glibc's __libc_csu_init did for older start files):
 * every glibc runs the constructors through that function when it is given
 * one. The program's destructors are run by the dynamic loader on both. */
#define _GNU_SOURCE
#include <features.h>
#include <stddef.h>

#if !defined(__x86_64__) || !defined(__GLIBC__)
#error "the manylinux_2_28 bindings are written for x86-64 glibc"
#endif

#define TB_HIDDEN __attribute__((visibility("hidden")))

typedef int (*MainFunction)(int, char **, char **);
typedef void (*InitFunction)(int, char **, char **);
typedef void (*VoidFunction)(void);

/* Made by the linker and by the start files. */
extern TB_HIDDEN InitFunction __init_array_start[];
extern TB_HIDDEN InitFunction __init_array_end[];
extern TB_HIDDEN void _init(void);

int tb_old___libc_start_main(MainFunction main, int argc, char **argv, InitFunction init, VoidFunction fini,
                             VoidFunction rtld_fini, void *stack_end);
__asm__(".symver tb_old___libc_start_main,__libc_start_main@GLIBC_2.2.5");

static void RunConstructors(int argc, char **argv, char **envp) {
  _init();
  const size_t count = (size_t)(__init_array_end - __init_array_start);
  for (size_t i = 0; i < count; ++i) __init_array_start[i](argc, argv, envp);
}

TB_HIDDEN int __wrap___libc_start_main(MainFunction main, int argc, char **argv, InitFunction init, VoidFunction fini,
                                       VoidFunction rtld_fini, void *stack_end);
int __wrap___libc_start_main(MainFunction main, int argc, char **argv, InitFunction init, VoidFunction fini,
                             VoidFunction rtld_fini, void *stack_end) {
  return tb_old___libc_start_main(main, argc, argv, init ? init : RunConstructors, fini, rtld_fini, stack_end);
}
