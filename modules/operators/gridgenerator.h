// GridGenerator: a source operator (no input) that yields the lines of a
// map grid over the request's area, each line a feature in the request's
// system:
//
// - "Graticule": meridians and parallels every Interval degrees;
// - "Mgrs": the UTM / MGRS grid on WGS 84, eastings and northings every
//   Interval metres (1000, 10000 or 100000), in each UTM zone the area
//   meets (the standard 6-degree zones from 80 S to 84 N, without the
//   Norway and Svalbard exceptions), cut at the zone's edges, at the
//   equator, at the 100 km squares and at the latitude bands, so that each
//   piece lies in one grid square.
//
// Without an Interval, the scale chooses: about 5 cm on the map between
// meridians; 1 km lines up to 1:100 000, 10 km up to 1:1 000 000, 100 km
// beyond. Lines are densified so that they stay within Tolerance pixels of
// their true image after projection.
//
// Attributes of each line: "gridAxis" ("longitude", "latitude", "easting",
// "northing"), "gridValue" (degrees or metres), "gridLabel" (graticule:
// "15°E", "50°N"; MGRS: the line's digits within its 100 km square at the
// spacing's precision, "42" for 342000 at 1 km, empty for 100 km lines),
// and for MGRS "gridZone" and "gridSquare" (zone, band and square:
// "32VNM"). A crossing's reference is the square with the easting line's
// digits and then the northing line's: "32VNM" "42" "42" -> "32VNM4242".
#pragma once

#include <oecore/attr/atoms.h>
#include <oecore/config/classdescription.h>
#include <oecore/ops/operator.h>

enum class OmbGridType : int { Graticule = 0, Mgrs = 1 };
OMB_DESCRIBE_ENUM(OmbGridType, "GridType", {{"Graticule", 0}, {"Mgrs", 1}})

class OmbGridGenerator : public OmbOperator {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbGridGenerator() = default;
    OmbGridGenerator* clone() const override { return new OmbGridGenerator(*this); }

    static const OmbAtomConstant gridAxisKey;
    static const OmbAtomConstant gridValueKey;
    static const OmbAtomConstant gridLabelKey;
    static const OmbAtomConstant gridZoneKey;
    static const OmbAtomConstant gridSquareKey;

    OmbGridType gridType = OmbGridType::Mgrs;
    // Degrees or metres; 0 chooses from the scale.
    double interval = 0;
    double tolerance = 0.5;

    static double mgrsSpacingForScale(double scale);
    static double graticuleIntervalForScale(double scale);

protected:
    OmbGridGenerator(const OmbGridGenerator& other);

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    void doLayerCompleted() override;

private:
    std::vector<OmbRef<OmbFeature>> lines_;
    std::size_t next_ = 0;
};
