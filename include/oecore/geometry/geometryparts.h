// The parts of a polygon (its rings) or of a multi geometry, owned through
// it: adding claims a part, removing and destruction release it, so a part
// belongs to one container at a time.
#pragma once

#include <oecore/core/exception.h>
#include <oecore/core/ref.h>

#include <algorithm>
#include <vector>

template <class T>
class OmbGeometryParts {
public:
    // claim: the argument of takeOwnership (non-zero makes lines rings).
    explicit OmbGeometryParts(int claim) : claim_(claim) {}
    OmbGeometryParts(const OmbGeometryParts&) = delete;
    OmbGeometryParts& operator=(const OmbGeometryParts&) = delete;
    ~OmbGeometryParts() { clear(); }

    // OmbXNullValue for a null part, OmbXSharingViolation for one that
    // another container owns.
    void add(const OmbRef<T>& part) { insert(items_.size(), part); }
    void insert(std::size_t at, const OmbRef<T>& part) {
        if (!part) OMB_THROW(NullValue, "part", "the parts of a geometry");
        if (!part->takeOwnership(claim_)) OMB_THROW(SharingViolation, "Geometry");
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(at, items_.size())), part);
    }
    // Releases and drops the part; false when it is not here.
    bool remove(const T* part) {
        const auto it =
            std::find_if(items_.begin(), items_.end(), [part](const OmbRef<T>& p) { return p.get() == part; });
        if (it == items_.end()) return false;
        (*it)->releaseOwnership();
        items_.erase(it);
        return true;
    }
    void clear() {
        for (const OmbRef<T>& part : items_) part->releaseOwnership();
        items_.clear();
    }

    std::size_t size() const noexcept { return items_.size(); }
    bool empty() const noexcept { return items_.empty(); }
    const OmbRef<T>& get(std::size_t i) const { return items_.at(i); }
    const OmbRef<T>& front() const { return items_.front(); }
    const OmbRef<T>& back() const { return items_.back(); }
    bool contains(const T* part) const { return indexOf(part) >= 0; }
    // -1 when the part is not here.
    long indexOf(const T* part) const {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == part) return static_cast<long>(i);
        return -1;
    }
    const std::vector<OmbRef<T>>& items() const noexcept { return items_; }

private:
    int claim_;
    std::vector<OmbRef<T>> items_;
};
