// OgrDataSet: any vector source GDAL/OGR reads (GeoPackage, shapefile,
// GeoJSON, FlatGeobuf, ...) as a data set. "FileName" names the source,
// "LayerName" the layer (the first by default), "AttributeFilter" an OGR
// SQL condition on its fields. The system comes from the source unless
// "Crs" gives one.
//
// Features stream for the query area through OGR's spatial filter; each
// query reads through a connection of its own, so queries may run on
// several threads at once. A feature's id is its OGR FID; a multi geometry
// gives a feature per part, with that id. Fields become attributes
// (integers, reals, strings; other kinds as their text).
#pragma once

#include <oecore/data/multifiledataset.h>

#include <memory>

class OmbOgrSourcePool;

class OmbOgrDataSet : public OmbFileDataSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbOgrDataSet();
    OmbOgrDataSet(const OmbOgrDataSet& other);
    ~OmbOgrDataSet() override;
    OmbOgrDataSet* clone() const override { return new OmbOgrDataSet(*this); }

    const OmbString& layerName() const noexcept { return layerName_; }
    void layerName(const OmbString& name);
    const OmbString& attributeFilter() const noexcept { return attributeFilter_; }
    void attributeFilter(const OmbString& filter);
    // The system the configuration gives; null: the source's.
    const OmbRef<OmbCrs>& configuredCrs() const noexcept { return configuredCrs_; }
    void configuredCrs(const OmbRef<OmbCrs>& crs);

    bool isVirtualFile(const OmbString&) const override { return true; }
    void getAttributeSchema(const OmbRef<OmbFeatureAttributeSchema>& schema, const OmbRef<OmbQuery>& query) override;

    // The source's path: FileName against the base directory.
    OmbString sourcePath() const;

protected:
    void doInitialize() override;
    OmbRect doBounds() override { return bounds_; }
    OmbRef<OmbQueryResult> doQuery(const OmbLayerInfo* layerInfo, const OmbRect& rect, const OmbRef<OmbQuery>& query,
                                   const std::vector<OmbId>* ids) override;
    OmbRef<OmbFeature> doGetFeature(std::uint64_t goid) override;

private:
    OmbString layerName_;
    OmbString attributeFilter_;
    OmbRef<OmbCrs> configuredCrs_;
    OmbRect bounds_ = OmbRect::invalid();
    std::vector<std::pair<OmbString, OmbAttributeSetType>> fields_;
    // Open sources for the queries, made for this object (never shared
    // with a copy).
    OmbRef<OmbOgrSourcePool> sources_;
};
