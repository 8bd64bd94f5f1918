/*
 * Keeps the objects in a vector in the order of placing, and a map from each name to its position
 * so that a lookup needs no scan. Place, Remove and Clear must change both together, because Find
 * trusts the stored position. A name that is taken or absent makes a call return false.
 */
#include "ChartObjects.h"

namespace standin {

bool TChartObjects::Place(const TChartObject& object) {
    if (index_.count(object.Name)) {
        ++DuplicatePlacements;
        return false;
    }
    // The size before the append is the new object's position.
    index_.emplace(object.Name, objects_.size());
    objects_.push_back(object);
    return true;
}

bool TChartObjects::Remove(const std::string& name) {
    auto it = index_.find(name);
    if (it == index_.end()) return false;
    // Copied first, since erasing the entry invalidates the iterator.
    const size_t at = it->second;
    index_.erase(it);
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(at));
    // Objects behind the gap move down by one: with A, B, C and B removed, C goes from 2 to 1.
    for (size_t i = at; i < objects_.size(); ++i) index_[objects_[i].Name] = i;
    return true;
}

// The pointer leads into the vector, so a later Place or Remove can invalidate it.
TChartObject* TChartObjects::Find(const std::string& name) {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

const TChartObject* TChartObjects::Find(const std::string& name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

bool TChartObjects::SetProp(const std::string& name, int32_t prop, double value) {
    TChartObject* object = Find(name);
    if (!object) {
        ++MissingTargets;
        return false;
    }
    // Numbers other than 0 to 3 are kept in Props under the number itself.
    switch (prop) {
        case 0: object->Time1 = value; break;
        case 1: object->Price1 = value; break;
        case 2: object->Time2 = value; break;
        case 3: object->Price2 = value; break;
        default: object->Props[prop] = value; break;
    }
    return true;
}

bool TChartObjects::SetText(const std::string& name, const std::string& text, int32_t fontSize,
                            const std::string& font, uint32_t color) {
    TChartObject* object = Find(name);
    if (!object) {
        ++MissingTargets;
        return false;
    }
    object->HasText = true;
    object->Text = text;
    object->FontSize = fontSize;
    object->FontName = font;
    object->TextColor = color;
    return true;
}

// An empty prefix matches every object.
std::vector<const TChartObject*> TChartObjects::WithPrefix(const std::string& prefix) const {
    std::vector<const TChartObject*> found;
    for (const auto& object : objects_)
        if (object.Name.compare(0, prefix.size(), prefix) == 0) found.push_back(&object);
    return found;
}

void TChartObjects::Clear() {
    objects_.clear();
    index_.clear();
}

}  // namespace standin
