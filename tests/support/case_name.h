// Parameterised tests name each case: the name ends the test's name in CTest
// (tests/CMakeLists.txt discovers them without the parameter's value), and
// GoogleTest prints it for the case instead of a dump of the case's bytes.
//
//   struct Case { const char* name; ... };
//   HXTEST_CASE_NAME(Case)                      // beside the struct
//   INSTANTIATE_TEST_SUITE_P(Suite, Test, ValuesIn(cases), hxtest::case_name);
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace hxtest {

// The name generator for INSTANTIATE_TEST_SUITE_P: the case's own name.
struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
inline constexpr CaseName case_name{};

}  // namespace hxtest

// How GoogleTest prints a case (found by argument-dependent lookup, so it
// stands in the case type's namespace).
#define HXTEST_CASE_NAME(Case) \
    [[maybe_unused]] inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
