/*
 * Splits the comma-separated VQX_PLUGIN_LIST into names, dropping empty entries, so a doubled or
 * trailing comma adds no nameless test case.
 */
#include "PluginList.h"

#include <sstream>

#include "CaseName.h"

namespace vqxtest {

std::vector<std::string> AllPlugins() {
    std::vector<std::string> names;
    std::stringstream list(VQX_PLUGIN_LIST);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

std::string PluginTestName(const ::testing::TestParamInfo<std::string>& info) { return CaseName(info.param); }

}  // namespace vqxtest
