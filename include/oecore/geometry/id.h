// OmbId: which data set a feature came from (dsid) and which object it is
// there (goid). Ordered by dsid, then goid.
#pragma once

#include <oecore/config/classdescription.h>
#include <oecore/core/engineobject.h>

#include <compare>
#include <cstdint>

struct OmbId {
    std::uint64_t dsid = 0;
    std::uint64_t goid = 0;

    constexpr OmbId() = default;
    constexpr OmbId(std::uint64_t dataSet, std::uint64_t object) : dsid(dataSet), goid(object) {}
    constexpr bool isEmpty() const { return dsid == 0 && goid == 0; }
    friend constexpr auto operator<=>(const OmbId&, const OmbId&) = default;
};

// The "Id" element of a configuration: Dsid and Goid.
class OmbIdParams : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbIdParams() = default;
    explicit OmbIdParams(const OmbId& id) : id(id) {}
    OmbIdParams* clone() const override { return new OmbIdParams(*this); }

    OmbId id;
};
