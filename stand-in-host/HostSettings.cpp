// Settings written by name into the plug-in's variables, as the host's
// settings dialog does: the width by kind, values kept within their bounds.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "DateTime.h"
#include "Host.h"

namespace standin {

namespace {

// from_chars takes no leading plus sign, hence the step over one here. The whole text must be used
// up, so "12a" fails, and a number beyond 64 bits comes back as an error rather than wrapped.
bool ParseInteger(const std::string& text, int64_t& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && first != last;
}

// The end test refuses trailing characters, as in "1.5x". Empty text is refused first because
// strtod would stop at its start, which is also its end. isfinite turns away "nan", "inf" and an
// overflow such as "1e999".
bool ParseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseColor(const std::string& text, uint32_t& value) {
    int64_t v = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), v, 16);
        if (ec != std::errc() || end != text.data() + text.size()) return false;
    } else if (!ParseInteger(text, v)) {
        return false;
    }
    // The 64-bit value shows a negative or too large number before the cast: 0x100000000 is
    // refused instead of becoming 0.
    if (v < 0 || v > 0xFFFFFFFFll) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseDateTime(const std::string& text, double& value) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char tail;
    // The count of fields read picks the form: 3 is a date, 5 adds hour and minute, 6 adds
    // seconds. A character after the seconds lands in tail and makes it 7, which falls through to
    // ParseDouble and fails there. A plain number such as 45000.5 reads one field and is taken as
    // the date-time value itself.
    const int n = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n == 3 || n == 5 || n == 6) {
        if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
            return false;
        value = EncodeDateTime(y, mo, d, h, mi, s);
        return true;
    }
    return ParseDouble(text, value);
}

std::string Number(double v) {
    char b[40];
    // 17 significant digits bring the same Double back when the text is parsed again, at the price
    // of forms such as 0.10000000000000001 for 0.1.
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// Both ends count as inside, and a setting without Bounds takes any value. A false result
// therefore proves that Bounds is set, which WriteSetting relies on when it prints the limits for
// a Double.
bool WithinBounds(const TSettingRecord& s, double v) {
    return !s.Bounds || (v >= s.Bounds->first && v <= s.Bounds->second);
}

}  // namespace

// Every refusal returns before the memcpy of its case, so a failed write leaves the variable as it
// was. The number of bytes copied must match the variable: too many would overwrite its neighbour,
// too few would leave part of it stale.
bool THost::WriteSetting(const std::string& name, const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    TSettingRecord* s = registration_.FindSetting(name);
    if (!s) return fail("unknown setting \"" + name + "\"");
    if (!s->Variable) return fail("setting \"" + name + "\" has no variable");
    const std::string bad = "setting \"" + name + "\": ";
    switch (s->Kind) {
        case 1: {  // integer
            int64_t v;
            if (!ParseInteger(text, v)) return fail(bad + "\"" + text + "\" is not an integer");
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max() ||
                !WithinBounds(*s, static_cast<double>(v)))
                return fail(bad + text + " is out of range" +
                            (s->Bounds ? " " + Number(s->Bounds->first) + " to " + Number(s->Bounds->second) : ""));
            const int32_t v32 = static_cast<int32_t>(v);
            std::memcpy(s->Variable, &v32, sizeof v32);
            return true;
        }
        case 2: {  // Double
            double v;
            if (!ParseDouble(text, v)) return fail(bad + "\"" + text + "\" is not a number");
            if (!WithinBounds(*s, v))
                return fail(bad + text + " is out of range " + Number(s->Bounds->first) + " to " +
                            Number(s->Bounds->second));
            std::memcpy(s->Variable, &v, sizeof v);
            return true;
        }
        case 4: {  // Boolean, one byte
            uint8_t v;
            if (text == "1" || text == "true" || text == "True" || text == "yes") v = 1;
            else if (text == "0" || text == "false" || text == "False" || text == "no") v = 0;
            else return fail(bad + "\"" + text + "\" is not a Boolean (true or false)");
            std::memcpy(s->Variable, &v, 1);
            return true;
        }
        case 5: {  // choice index, by index or by text
            int64_t v = -1;
            // Choice texts are compared before the text is tried as an index: with the choices
            // "5", "1", "0" the text "0" selects index 2, not 0. Of equal choice texts the last
            // one wins.
            for (size_t i = 0; i < s->Choices.size(); ++i)
                if (s->Choices[i] == text) v = static_cast<int64_t>(i);
            if (v < 0 && !ParseInteger(text, v)) return fail(bad + "\"" + text + "\" is not one of its choices");
            if (v < 0 || v >= static_cast<int64_t>(s->Choices.size()))
                return fail(bad + text + " is out of range 0 to " + std::to_string(s->Choices.size()) + " - 1");
            const int32_t v32 = static_cast<int32_t>(v);
            std::memcpy(s->Variable, &v32, sizeof v32);
            return true;
        }
        case 11: {  // colour
            uint32_t v;
            if (!ParseColor(text, v)) return fail(bad + "\"" + text + "\" is not a colour (0x00BBGGRR)");
            std::memcpy(s->Variable, &v, sizeof v);
            return true;
        }
        case 13: {  // date-time
            double v;
            if (!ParseDateTime(text, v)) return fail(bad + "\"" + text + "\" is not a date-time (YYYY-MM-DD HH:MM)");
            std::memcpy(s->Variable, &v, sizeof v);
            return true;
        }
        default:
            return fail(bad + "kind " + std::to_string(s->Kind) + " cannot be written");
    }
}

bool THost::StoreSetting(const std::string& name, double value, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    TSettingRecord* s = registration_.FindSetting(name);
    if (!s || !s->Variable) return fail("no variable for setting \"" + name + "\"");
    switch (s->Kind) {
        case 2:
        case 13:
            std::memcpy(s->Variable, &value, sizeof value);
            return true;
        case 4: {
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused too. Bytes other than 0 and 1 can be stored.
            if (!(value >= 0 && value <= 255)) return fail("setting \"" + name + "\": a Boolean is one byte");
            const uint8_t v = static_cast<uint8_t>(value);
            std::memcpy(s->Variable, &v, 1);
            return true;
        }
        case 1:
        case 5:
        case 11: {
            // The range spans signed and unsigned 32 bits because integers, choices and colours
            // share this case. NaN and infinity fail it, and the floor test refuses fractions.
            if (!(value >= -2147483648.0 && value <= 4294967295.0) || value != std::floor(value))
                return fail("setting \"" + name + "\": " + Number(value) + " does not fit 32 bits");
            // The step through int64_t is needed because casting a negative Double straight to
            // uint32_t is undefined. -1 becomes 0xFFFFFFFF, the bits an int32_t reads back as -1.
            const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
            std::memcpy(s->Variable, &v, sizeof v);
            return true;
        }
    }
    return fail("setting \"" + name + "\": kind " + std::to_string(s->Kind) + " has no variable to store");
}

std::string THost::SettingText(const std::string& name) const {
    const TSettingRecord* s = registration_.FindSetting(name);
    if (!s || !s->Variable) return "";
    switch (s->Kind) {
        case 1:
        case 5: {
            int32_t v;
            std::memcpy(&v, s->Variable, sizeof v);
            // The stored index can lie outside the choices, since StoreSetting does not check it;
            // the number is then returned alone and Choices is not indexed.
            if (s->Kind == 5 && v >= 0 && static_cast<size_t>(v) < s->Choices.size())
                return std::to_string(v) + " (" + s->Choices[static_cast<size_t>(v)] + ")";
            return std::to_string(v);
        }
        case 2: {
            double v;
            std::memcpy(&v, s->Variable, sizeof v);
            return Number(v);
        }
        case 4: {
            uint8_t v;
            std::memcpy(&v, s->Variable, 1);
            return v ? "true" : "false";
        }
        case 11: {
            uint32_t v;
            std::memcpy(&v, s->Variable, sizeof v);
            char b[16];
            // Six digits are the least, not the most: 255 gives 0x0000FF, while a value with its
            // top byte in use shows seven or eight.
            std::snprintf(b, sizeof b, "0x%06X", static_cast<unsigned>(v));
            return b;
        }
        case 13: {
            double v;
            std::memcpy(&v, s->Variable, sizeof v);
            return FormatDateTime(v);
        }
    }
    return "";
}

}  // namespace standin
