// OmbQuery: which kinds of geometry a reader of a data set wants, and
// optionally which feature ids (goids) only. A configuration class
// ("Query"); every flag is set by default.
#pragma once

#include <oecore/attr/attributeset.h>
#include <oecore/config/classdescription.h>
#include <oecore/core/resourceobject.h>

#include <cstdint>
#include <vector>

class OmbFeature;

class OmbQuery : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbQuery() = default;
    OmbQuery(const OmbQuery& other);
    ~OmbQuery() override;
    OmbQuery* clone() const override { return new OmbQuery(*this); }

    bool readPoints = true;
    bool readLines = true;
    bool readPolygons = true;
    bool readRasters = true;
    bool readMeshes = true;
    bool readMultiPoints = true;
    bool readMultiLines = true;
    bool readMultiPolygons = true;
    bool readMultiGeometries = true;
    // Feature ids (goids) to answer with; empty for all.
    std::vector<std::uint64_t> ids;

    // Whether any kind of geometry is asked for.
    bool readsAnything() const;
    // The flag of the feature's geometry type; the multi kinds, which
    // features never carry, do not match.
    virtual bool match(const OmbFeature& feature) const;
    // True with no ids, else whether goid is among them.
    bool testId(std::uint64_t goid) const;

    // The attribute set the query owns (null by default); one owned by
    // another object raises OmbXSharingViolation.
    const OmbRef<OmbAttributeSet>& attributes() const noexcept { return attributes_; }
    void attributes(const OmbRef<OmbAttributeSet>& attributes);

private:
    OmbRef<OmbAttributeSet> attributes_;
};
