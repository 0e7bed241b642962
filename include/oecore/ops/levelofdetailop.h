// OmbLevelOfDetailOp: chooses among inputs of different detail
// ("LevelOfDetailOperator"). The inputs come finest first; "LevelOfDetails"
// gives, blank-separated, the scale below which each is used (a missing
// value: any scale).
//
// With the "Scale" criteria the first input whose level holds at the
// request's scale is read; with "Coverage" the finest input is read first.
// Then, with "FillArea" (always with "Coverage"), each coarser input fills
// the part of the area the data of the inputs before it does not cover:
// its features are cut to that part. Coverage comes from the data sets at
// the inputs' leaves (OmbDataSet::getDataCoverage).
#pragma once

#include <oecore/config/classdescription.h>
#include <oecore/ops/operatorinputs.h>

enum class OmbLevelOfDetailCriteria : int { Scale = 0, Coverage = 1 };
OMB_DESCRIBE_ENUM(OmbLevelOfDetailCriteria, "LevelOfDetailCriteria", {{"Scale", 0}, {"Coverage", 1}})

class OmbLevelOfDetailOp : public OmbFunnelOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLevelOfDetailOp() = default;
    OmbLevelOfDetailOp* clone() const override { return new OmbLevelOfDetailOp(*this); }

    // OmbXIllegalValue for text that is not blank-separated numbers.
    void levelOfDetails(const OmbString& text);
    OmbString levelOfDetails() const;
    OmbLevelOfDetailCriteria criteria = OmbLevelOfDetailCriteria::Scale;
    bool fillArea = false;

    // The parts of rect outside cut: up to four rectangles.
    static std::vector<OmbRect> subtract(const OmbRect& rect, const OmbRect& cut);

protected:
    OmbLevelOfDetailOp(const OmbLevelOfDetailOp& other) = default;

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    void doLayerCompleted() override;
    void doUpdateCompleted() override;

private:
    // One input to read, and the parts of the area its features are cut to
    // (none: the whole area, uncut).
    struct Stage {
        unsigned input;
        std::vector<OmbRect> parts;
    };
    // What the data sets at an input's leaves cover of area, in the
    // request's system; invalid when nothing.
    OmbRect coverage(unsigned input, const OmbLayerInfo& info) const;

    std::vector<double> levels_;
    std::vector<Stage> stages_;
    std::size_t stage_ = 0;
    OmbPieceQueue pieces_;
};
