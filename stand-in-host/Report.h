// What a plug-in registered and drew, printed for a person or a diff.
#pragma once

#include <ostream>
#include <string>

#include "Host.h"

namespace standin {

// Shortest text that reads back as the same double.
std::string FormatNumber(double value);

// Caption, pane, scale, guide levels, blank value, lines and buffers, then the
// settings in the order declared with their groups and current values.
void PrintRegistration(std::ostream& out, const THost& host);
// CSV: time, then one column per output line (its caption, else line<k>);
// one row per chart bar, oldest first; a blank is an empty field.
void PrintLinesCsv(std::ostream& out, const THost& host);
// Every chart object in order: name, kind, anchors, properties and text.
void PrintObjects(std::ostream& out, const THost& host);
// Counts of the contract breaches by kind, and the first ones recorded.
void PrintViolations(std::ostream& out, const THost& host);

}  // namespace standin
