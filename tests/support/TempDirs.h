// Temporary directories of the tests. Each is made empty under the system's
// temporary folder, named after the test that asked for it, and removed with
// everything in it when that test ends; one made outside a test (while a
// suite is set up, say) is removed when the test program ends.
//
// Needs nothing but GoogleTest, so that suites which do not load the module
// can use it too.
#pragma once

#include <string>

namespace tbtest {

// A new empty directory for this test.
std::string MakeTempDir(const std::string &tag);

}  // namespace tbtest
