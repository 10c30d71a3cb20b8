// The standard allocator of GCC 11 and later checks each requested element
// count and reports one too large through std::__throw_bad_array_new_length,
// a function that libstdc++ itself defines only from GCC 11 on (version
// GLIBCXX_3.4.29). The module carries its own definition, hidden inside the
// module, so its references bind here and the module also runs with the older
// libstdc++ of the distributions HALCON runs on. It throws what libstdc++'s
// own definition throws.
#include <new>

namespace std {

[[noreturn]] __attribute__((visibility("hidden"))) void __throw_bad_array_new_length() {
  throw bad_array_new_length();
}

}  // namespace std
