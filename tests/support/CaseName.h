// Names for the cases of a parameterised test.
#pragma once

#include <cctype>
#include <string>

namespace vqxtest {

// The text with every character but letters and digits made '_', as
// GoogleTest wants a case name.
inline std::string CaseName(std::string text) {
    for (char& ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return text;
}

// A case named after its Name.
struct TCaseName {
    template <class TInfo>
    std::string operator()(const TInfo& info) const {
        return CaseName(info.param.Name);
    }
};

}  // namespace vqxtest
