// BufferZoneOperator: each feature becomes its buffer zone, everything
// within a distance of it: in metres on the ground (measured at the
// feature's centre) or in pixels at the request's scale, with round, flat
// or square ends on lines. A zone of several polygons yields one feature a
// polygon, with the source's id and attributes; a feature whose zone is
// empty (a polygon shrunk away) yields nothing.
#pragma once

#include <oecore/config/classdescription.h>
#include <oecore/geometry/clipperpolygonwrapper.h>
#include <oecore/ops/operatorinputs.h>

enum class OmbBufferDistanceUnit : int { Meters = 0, Pixels = 1 };
OMB_DESCRIBE_ENUM(OmbBufferDistanceUnit, "BufferDistanceUnit", {{"Meters", 0}, {"Pixels", 1}})
OMB_DESCRIBE_ENUM(OmbBufferEnd, "BufferEnd", {{"Round", 0}, {"Flat", 1}, {"Square", 2}})

class OmbBufferZoneOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbBufferZoneOp() = default;
    OmbBufferZoneOp* clone() const override { return new OmbBufferZoneOp(*this); }

    double distance = 0;
    OmbBufferDistanceUnit distanceUnit = OmbBufferDistanceUnit::Meters;
    OmbBufferEnd ends = OmbBufferEnd::Round;
    int segmentsPerCircle = 32;

protected:
    OmbBufferZoneOp(const OmbBufferZoneOp& other) = default;

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;

private:
    // The distance in the units of the feature's system.
    double distanceFor(const OmbFeature& feature) const;

    OmbPieceQueue pieces_;
};
