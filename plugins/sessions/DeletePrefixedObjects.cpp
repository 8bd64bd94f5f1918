#include "DeletePrefixedObjects.h"

#include <string>

#include "IndicatorInterfaceUnit.h"

void DeletePrefixedObjects(std::string_view Prefix) {
    // From the last object down, so that removals never shift an object
    // still to be visited. The comparison is exact, byte for byte.
    for (int32_t i = ChartObjectCount() - 1; i >= 0; --i) {
        const std::string name = ChartObjectNameAt(i);
        if (name.starts_with(Prefix)) RemoveChartObject(name);
    }
}
