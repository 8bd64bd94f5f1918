// The chart's objects: named, in the order they were placed; removing one
// keeps the objects placed before it at their indexes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace standin {

struct TChartObject {
    std::string Name;
    int32_t Kind = 0, Pane = 0;
    double Time1 = 0, Price1 = 0, Time2 = 0, Price2 = 0, Time3 = 0, Price3 = 0;
    std::map<int32_t, double> Props;
    bool HasText = false;
    std::string Text;
    int32_t FontSize = 0;
    std::string FontName;
    uint32_t TextColor = 0;
};

class TChartObjects {
public:
    // Fails (returns false) when the name is taken, as a host does.
    bool Place(const TChartObject& object);
    bool Remove(const std::string& name);
    TChartObject* Find(const std::string& name);
    const TChartObject* Find(const std::string& name) const;
    bool SetProp(const std::string& name, int32_t prop, double value);
    bool SetText(const std::string& name, const std::string& text, int32_t fontSize, const std::string& font,
                 uint32_t color);
    int32_t Count() const { return static_cast<int32_t>(objects_.size()); }
    const TChartObject& At(int32_t index) const { return objects_[static_cast<size_t>(index)]; }
    const std::vector<TChartObject>& All() const { return objects_; }
    // Objects whose name starts with prefix, in order.
    std::vector<const TChartObject*> WithPrefix(const std::string& prefix) const;

    // Objects a test or the command put on the chart before the plug-in ran.
    void Clear();
    int64_t DuplicatePlacements = 0;  // Place of a name that existed
    int64_t MissingTargets = 0;       // property, text or removal of a name that did not exist

private:
    std::vector<TChartObject> objects_;
    std::unordered_map<std::string, size_t> index_;
};

}  // namespace standin
