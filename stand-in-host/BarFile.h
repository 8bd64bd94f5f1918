// Bar files: CSV with a header line, then one bar a line:
//   time,open,high,low,close,volume
// time as YYYY-MM-DD HH:MM[:SS] in the data's own time, rising. Blank lines,
// CR line ends, a UTF-8 byte-order mark and spaces around fields are allowed.
#pragma once

#include <string>
#include <vector>

#include "Market.h"

namespace standin {

struct TBarFile {
    std::vector<TBar> Bars;
    int BasePeriod = 1;  // detected
};

// False with a message naming the file, the line and the field at fault.
bool ReadBarFile(const std::string& path, TBarFile* file, std::string* error);
// The same from text already read; name stands for the file in messages.
bool ParseBarText(const std::string& text, const std::string& name, TBarFile* file, std::string* error);

// The smallest positive gap between consecutive bars in whole minutes; 1 for
// fewer than two bars or when no gap reaches a minute.
int DetectBasePeriod(const std::vector<TBar>& bars);

}  // namespace standin
