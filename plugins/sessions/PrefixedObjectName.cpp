/*
 * Builds names such as "vmsr_2_" plus the minutes; the same prefix, key and minute give the same
 * name again.
 */
#include "PrefixedObjectName.h"

#include "WholeMinutes.h"

std::string PrefixedObjectName(std::string_view Prefix, int32_t Key, TDateTime Time) {
    std::string name(Prefix);
    name += std::to_string(Key);
    name += '_';
    name += std::to_string(WholeMinutes(Time));
    return name;
}
