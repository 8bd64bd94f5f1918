#include "BarFile.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "DateTime.h"

namespace standin {

namespace {

const char* const kFieldNames[] = {"time", "open", "high", "low", "close", "volume"};
constexpr size_t kFields = 6;

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t comma = line.find(',', from);
        fields.push_back(Trim(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
        if (comma == std::string::npos) return fields;
        from = comma + 1;
    }
}

bool ParseNumber(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && end == last && std::isfinite(value);
}

// Exactly so many digits, nothing else.
bool Digits(const std::string& s, size_t at, size_t count, int& value) {
    if (at + count > s.size()) return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// YYYY-MM-DD HH:MM[:SS]
bool ParseTime(const std::string& s, double& value) {
    TCivilTime t;
    if (s.size() != 16 && s.size() != 19) return false;
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':') return false;
    if (!Digits(s, 0, 4, t.Year) || !Digits(s, 5, 2, t.Month) || !Digits(s, 8, 2, t.Day) ||
        !Digits(s, 11, 2, t.Hour) || !Digits(s, 14, 2, t.Minute))
        return false;
    if (s.size() == 19 && (s[16] != ':' || !Digits(s, 17, 2, t.Second))) return false;
    if (t.Year < 1900 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month) ||
        t.Hour > 23 || t.Minute > 59 || t.Second > 59)
        return false;
    value = EncodeDateTime(t);
    return true;
}

class TLineErrors {
public:
    TLineErrors(const std::string& name, size_t line, std::string* error) : name_(name), line_(line), error_(error) {}
    bool Fail(const std::string& what) const {
        if (error_) *error_ = name_ + ":" + std::to_string(line_) + ": " + what;
        return false;
    }
    bool Field(size_t field, const std::string& what) const {
        return Fail("field " + std::to_string(field + 1) + " (" + kFieldNames[field] + "): " + what);
    }

private:
    const std::string& name_;
    size_t line_;
    std::string* error_;
};

bool ParseBarLine(const std::string& line, const TLineErrors& errors, const TBar* previous, TBar& bar) {
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != kFields)
        return errors.Fail(std::to_string(fields.size()) + " fields, expected 6 (time,open,high,low,close,volume)");
    if (!ParseTime(fields[0], bar.Time))
        return errors.Field(0, "bad time \"" + fields[0] + "\", expected YYYY-MM-DD HH:MM[:SS]");
    double* values[] = {&bar.Open, &bar.High, &bar.Low, &bar.Close, &bar.Volume};
    for (size_t f = 1; f < kFields; ++f)
        if (!ParseNumber(fields[f], *values[f - 1]))
            return errors.Field(f, "unparsable number \"" + fields[f] + "\"");
    if (previous && !(bar.Time > previous->Time))
        return errors.Field(0, "time " + fields[0] + " does not rise after " + FormatDateTime(previous->Time));
    if (bar.High < bar.Low) return errors.Field(2, "high " + fields[2] + " below low " + fields[3]);
    if (bar.Open > bar.High || bar.Open < bar.Low)
        return errors.Field(1, "open " + fields[1] + " outside high..low " + fields[3] + ".." + fields[2]);
    if (bar.Close > bar.High || bar.Close < bar.Low)
        return errors.Field(4, "close " + fields[4] + " outside high..low " + fields[3] + ".." + fields[2]);
    if (bar.Volume < 0) return errors.Field(5, "negative volume " + fields[5]);
    return true;
}

}  // namespace

bool ParseBarText(const std::string& text, const std::string& name, TBarFile* file, std::string* error) {
    std::vector<TBar> bars;
    std::istringstream in(text);
    std::string line;
    size_t number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        if (!header) {
            header = true;
            continue;
        }
        TBar bar;
        if (!ParseBarLine(line, TLineErrors(name, number, error), bars.empty() ? nullptr : &bars.back(), bar))
            return false;
        bars.push_back(bar);
    }
    if (bars.empty()) {
        if (error) *error = name + ": no bars" + (header ? " after the header line" : " (the file is empty)");
        return false;
    }
    file->BasePeriod = DetectBasePeriod(bars);
    file->Bars = std::move(bars);
    return true;
}

bool ReadBarFile(const std::string& path, TBarFile* file, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the bar file";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        if (error) *error = path + ": cannot read the bar file";
        return false;
    }
    return ParseBarText(text.str(), path, file, error);
}

int DetectBasePeriod(const std::vector<TBar>& bars) {
    int64_t smallest = std::numeric_limits<int64_t>::max();
    for (size_t i = 1; i < bars.size(); ++i) {
        const int64_t gap = MinutesOf(bars[i].Time) - MinutesOf(bars[i - 1].Time);
        if (gap > 0 && gap < smallest) smallest = gap;
    }
    if (smallest == std::numeric_limits<int64_t>::max()) return 1;
    return smallest > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(smallest);
}

}  // namespace standin
