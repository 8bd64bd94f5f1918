// Removes the plug-in's own chart objects, found by name prefix among all
// objects of the chart.
#pragma once

#include <string_view>

void DeletePrefixedObjects(std::string_view Prefix);
