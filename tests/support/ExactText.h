// A Double as a setting's text, with every digit it takes to read back the
// same number.
#pragma once

#include <cstdio>
#include <string>

namespace vqxtest {

inline std::string ExactText(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

}  // namespace vqxtest
