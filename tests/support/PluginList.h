// The plug-ins of this build, for tests that go over all of them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vqxtest {

std::vector<std::string> AllPlugins();
// A test name from a deliverable name ("Velmor-OBV-QX" -> "Velmor_OBV_QX").
std::string PluginTestName(const ::testing::TestParamInfo<std::string>& info);

}  // namespace vqxtest
