/*
 * Turns CSV text into bars and stops at the first line that breaks a rule, with a message naming
 * the source, the line and, where one is at fault, the field. Both public readers end in ReadBars,
 * which pulls lines from TLineReader, demands the header before any bar and passes each later line
 * to ParseBarLine together with the bar before it. The caller's TBarFile is written only after
 * every check has passed, so a failed read leaves it as it was. A base period of 0 or less is
 * detected from the finished bars, which are then checked against it in a second pass.
 */
#include "BarFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "DateTime.h"

namespace standin {

namespace {

// The order is that of the columns and is shared by the header check and the error messages. The
// names stay in lower case because SameText lowers only the file's side.
const char* const kFieldNames[] = {"time", "open", "high", "low", "close", "volume"};
constexpr size_t kFields = 6;
const char* const kHeader = "time,open,high,low,close,volume";

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// A comma at the end adds an empty last field and an empty line gives one empty field, so the
// result always has an element 0. "1,,2" gives three fields.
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
    // from_chars accepts a leading minus but no plus, so a plus is stepped over here.
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    // end == last refuses trailing text such as "1.5x"; isfinite refuses "inf" and "nan", which
    // from_chars itself takes as numbers.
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

// m must lie in 1..12, since the table is read at m - 1; ParseTime tests the month first.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

// YYYY-MM-DD HH:MM[:SS]
bool ParseTime(const std::string& s, TCivilTime& t) {
    // The length is tested first so that the fixed positions read below exist: up to 15 in the
    // short form, up to 18 with seconds.
    if (s.size() != 16 && s.size() != 19) return false;
    if (s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':') return false;
    if (!Digits(s, 0, 4, t.Year) || !Digits(s, 5, 2, t.Month) || !Digits(s, 8, 2, t.Day) ||
        !Digits(s, 11, 2, t.Hour) || !Digits(s, 14, 2, t.Minute))
        return false;
    if (s.size() == 19 && (s[16] != ':' || !Digits(s, 17, 2, t.Second))) return false;
    return t.Year >= 1900 && t.Month >= 1 && t.Month <= 12 && t.Day >= 1 && t.Day <= DaysInMonth(t.Year, t.Month) &&
           t.Hour <= 23 && t.Minute <= 59 && t.Second <= 59;
}

// b must be lower case. The cast matters because tolower is undefined for a negative char, which a
// byte above 127 can be.
bool SameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == a.size() && !b[i];
}

bool IsHeader(const std::string& line) {
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != kFields) return false;
    for (size_t f = 0; f < kFields; ++f)
        if (!SameText(fields[f], kFieldNames[f])) return false;
    return true;
}

// Hands out a stream's lines without their LF or CR LF. A line is kept up to
// kMaxBarLine characters and not read past, so one without an end costs no
// more than that.
class TLineReader {
public:
    // Reads the stream's buffer directly, so the end is remembered in ended_ and not in the
    // stream's state flags. The stream must outlive the reader.
    explicit TLineReader(std::istream& in) : in_(*in.rdbuf()) {}
    // False at the end of the stream.
    bool Next(std::string& line, bool& tooLong) {
        using Traits = std::char_traits<char>;
        line.clear();
        tooLong = false;
        if (ended_) return false;
        for (Traits::int_type c; !Traits::eq_int_type(c = in_.sbumpc(), Traits::eof());) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            // Tested before the append, so 1024 characters followed by LF still pass. A CR counts
            // towards the limit until its LF is seen. The rest of the line stays unread, hence
            // ended_: the next call returns false.
            if (line.size() == kMaxBarLine) {
                tooLong = true;
                ended_ = true;
                return true;
            }
            line.push_back(Traits::to_char_type(c));
        }
        // A last line without LF is still handed out, but an empty remainder is not, so a file
        // ending in LF gives no extra line.
        ended_ = true;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return !line.empty();
    }

private:
    std::streambuf& in_;
    bool ended_ = false;
};

// Each method returns false, so a parser can report and leave in one return statement. A null
// error drops the message and keeps the verdict. The name is held by reference and must outlive
// the object.
class TLineErrors {
public:
    TLineErrors(const std::string& name, size_t line, std::string* error) : name_(name), line_(line), error_(error) {}
    bool Fail(const std::string& what) const {
        if (error_) *error_ = name_ + ":" + std::to_string(line_) + ": " + what;
        return false;
    }
    // Takes the index from 0 and shows it from 1: field 2 reads "field 3 (high)".
    bool Field(size_t field, const std::string& what) const {
        return Fail("field " + std::to_string(field + 1) + " (" + kFieldNames[field] + "): " + what);
    }

private:
    const std::string& name_;
    size_t line_;
    std::string* error_;
};

// previous is null for the first bar. On false, bar may be partly filled and must be dropped.
bool ParseBarLine(const std::string& line, const TLineErrors& errors, const TBar* previous, TBar& bar) {
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() != kFields)
        return errors.Fail(std::to_string(fields.size()) + " fields, expected 6 (" + kHeader + ")");
    TCivilTime time;
    if (!ParseTime(fields[0], time))
        return errors.Field(0, "bad time \"" + fields[0] + "\", expected YYYY-MM-DD HH:MM[:SS]");
    if (time.Second != 0) return errors.Field(0, "time " + fields[0] + " is not a whole minute");
    bar.Time = EncodeDateTime(time);
    // Column f goes to values[f - 1], as column 0 is the time; the order must match kFieldNames.
    double* values[] = {&bar.Open, &bar.High, &bar.Low, &bar.Close, &bar.Volume};
    for (size_t f = 1; f < kFields; ++f)
        if (!ParseNumber(fields[f], *values[f - 1]))
            return errors.Field(f, "unparsable number \"" + fields[f] + "\"");
    // An equal time is refused as well as an earlier one.
    if (previous && !(bar.Time > previous->Time))
        return errors.Field(0, "time " + fields[0] + " does not rise after " + FormatDateTime(previous->Time));
    // Checked before open and close so that their tests have a real range to stand in. Equal high
    // and low pass.
    if (bar.High < bar.Low) return errors.Field(2, "high " + fields[2] + " below low " + fields[3]);
    if (bar.Open > bar.High || bar.Open < bar.Low)
        return errors.Field(1, "open " + fields[1] + " outside high..low " + fields[3] + ".." + fields[2]);
    if (bar.Close > bar.High || bar.Close < bar.Low)
        return errors.Field(4, "close " + fields[4] + " outside high..low " + fields[3] + ".." + fields[2]);
    if (bar.Volume < 0) return errors.Field(5, "negative volume " + fields[5]);
    return true;
}

// The field a line over the limit was in when it was cut.
bool LineTooLong(const std::string& kept, const TLineErrors& errors) {
    // The commas kept give the index of the field that was cut: three commas mean index 3, low.
    // From six on the index would run past kFieldNames, so that case gets its own message.
    const size_t field = static_cast<size_t>(std::count(kept.begin(), kept.end(), ','));
    if (field >= kFields) return errors.Fail("more than 6 fields, expected 6 (" + std::string(kHeader) + ")");
    return errors.Field(field, "the line runs on past " + std::to_string(kMaxBarLine) + " characters");
}

bool NotAHeader(const std::string& line, const TLineErrors& errors) {
    TCivilTime time;
    // A first field that parses as a time means the header was left out, which gets a clearer
    // message than a wrong header.
    if (ParseTime(SplitFields(line)[0], time))
        return errors.Fail(std::string("no header line: the file starts with a bar, not with ") + kHeader);
    std::string shown = Trim(line);
    if (shown.size() > 60) shown = shown.substr(0, 60) + "...";
    return errors.Fail("\"" + shown + "\" is not the header line " + kHeader);
}

// The chart would merge two bars of one base period into one.
bool InOneBaseBar(const std::vector<TBar>& bars, const std::vector<size_t>& lines, size_t i, int period,
                  const std::string& name, std::string* error) {
    // Here true means a fault, unlike in the parsers. i must be at least 1, and comparing
    // neighbours is enough because the times rise.
    if (PeriodStart(bars[i].Time, period) != PeriodStart(bars[i - 1].Time, period)) return false;
    TLineErrors(name, lines[i], error)
        .Field(0, "time " + FormatDateTime(bars[i].Time) + " is in the same " + std::to_string(period) +
                      "-minute base bar as " + FormatDateTime(bars[i - 1].Time) + " on line " +
                      std::to_string(lines[i - 1]));
    return true;
}

bool ReadBars(std::istream& in, const std::string& name, int basePeriod, TBarFile* file, std::string* error) {
    TLineReader reader(in);
    std::vector<TBar> bars;
    std::vector<size_t> lines;  // of each bar, for the base-bar check
    std::string line;
    bool tooLong = false, header = false;
    for (size_t number = 1; reader.Next(line, tooLong); ++number) {
        // Left in place, the mark would stick to "time" and the header would not match.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        // The loop still counts a skipped line, so messages give its number in the file. An
        // overlong line is not skipped even if its kept part is blank.
        if (!tooLong && Trim(line).empty()) continue;
        const TLineErrors errors(name, number, error);
        if (!header) {
            if (tooLong || !IsHeader(line)) return NotAHeader(line, errors);
            header = true;
            continue;
        }
        if (tooLong) return LineTooLong(line, errors);
        TBar bar;
        if (!ParseBarLine(line, errors, bars.empty() ? nullptr : &bars.back(), bar)) return false;
        // Stored before the base-bar check, which reads the new bar and its line number from the
        // two vectors.
        bars.push_back(bar);
        lines.push_back(number);
        if (basePeriod > 0 && bars.size() > 1 && InOneBaseBar(bars, lines, bars.size() - 1, basePeriod, name, error))
            return false;
    }
    if (bars.empty()) {
        if (error) *error = name + ": no bars" + (header ? " after the header line" : " (the file is empty)");
        return false;
    }
    // A detected period is known only now; the periods above a day that are not
    // a week bucket by calendar month and can still hold two bars.
    const int period = basePeriod > 0 ? basePeriod : DetectBasePeriod(bars);
    if (basePeriod <= 0)
        for (size_t i = 1; i < bars.size(); ++i)
            if (InOneBaseBar(bars, lines, i, period, name, error)) return false;
    file->BasePeriod = period;
    file->Bars = std::move(bars);
    return true;
}

}  // namespace

bool ParseBarText(const std::string& text, const std::string& name, int basePeriod, TBarFile* file,
                  std::string* error) {
    std::istringstream in(text);
    return ReadBars(in, name, basePeriod, file, error);
}

bool ReadBarFile(const std::string& path, int basePeriod, TBarFile* file, std::string* error) {
    std::error_code ec;
    // With ec the call does not throw; a path that does not exist gives false here and is reported
    // when the open fails.
    if (std::filesystem::is_directory(path, ec)) {
        if (error) *error = path + ": is a directory, not a bar file";
        return false;
    }
    // Binary mode keeps line ends as they are stored; TLineReader drops the CR itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot open the bar file";
        return false;
    }
    return ReadBars(in, path, basePeriod, file, error);
}

// Bars at 10:00, 10:05 and 11:00 have gaps of 5 and 55 minutes and give 5.
int DetectBasePeriod(const std::vector<TBar>& bars) {
    int64_t smallest = std::numeric_limits<int64_t>::max();
    for (size_t i = 1; i < bars.size(); ++i) {
        const int64_t gap = MinutesOf(bars[i].Time) - MinutesOf(bars[i - 1].Time);
        if (gap > 0 && gap < smallest) smallest = gap;
    }
    // The starting value still stands when no positive gap was found.
    if (smallest == std::numeric_limits<int64_t>::max()) return 1;
    return smallest > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(smallest);
}

}  // namespace standin
