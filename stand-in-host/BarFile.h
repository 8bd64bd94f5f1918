// Bar files: CSV with a header line, then one bar a line:
//   time,open,high,low,close,volume
// The header holds those six names in that order, in any case. time is
// YYYY-MM-DD HH:MM[:SS] in the data's own time, a whole minute, rising, one bar
// per base period. Blank lines, CR line ends, a UTF-8 byte-order mark and
// spaces around fields are allowed. Files are read a line at a time and no
// line may run past kMaxBarLine characters, so a file of any size costs no
// more than its bars.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Market.h"

namespace standin {

inline constexpr size_t kMaxBarLine = 1024;

struct TBarFile {
    std::vector<TBar> Bars;
    int BasePeriod = 1;  // as given, or detected
};

// basePeriod: minutes per bar, or 0 to detect it. False with a message naming
// the file, the line and the field at fault.
bool ReadBarFile(const std::string& path, int basePeriod, TBarFile* file, std::string* error);
// The same from text already read; name stands for the file in messages.
bool ParseBarText(const std::string& text, const std::string& name, int basePeriod, TBarFile* file,
                  std::string* error);

// The smallest positive gap between consecutive bars in whole minutes; 1 for
// fewer than two bars or when no gap reaches a minute.
int DetectBasePeriod(const std::vector<TBar>& bars);

}  // namespace standin
