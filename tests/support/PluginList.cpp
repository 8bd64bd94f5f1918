#include "PluginList.h"

#include <cctype>
#include <sstream>

namespace vqxtest {

std::vector<std::string> AllPlugins() {
    std::vector<std::string> names;
    std::stringstream list(VQX_PLUGIN_LIST);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

std::string PluginTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}  // namespace vqxtest
