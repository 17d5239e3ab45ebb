// Compiled into every Windows test program: a failure that a harness helper reports (a sample
// installation that could not be laid out, a registry value not written) fails the running test.

#include "tools/harness/Files_win.h"

#include <gtest/gtest.h>

namespace {

void FailTheTest(const std::string& what) {
    ADD_FAILURE() << what;
}

[[maybe_unused]] const bool installed = (SetFailureReporter(FailTheTest), true);

} // namespace
