// OmbRectClipOp: cuts features to a rectangle ("RectangleClipOperator").
//
// The rectangle is the update's area, the whole view's area or the
// "Rectangle" property (RectangleSource), grown by "PixelMargin" pixels on
// each side. A feature in another system meets the rectangle projected into
// its own. A feature cut in several pieces yields them on consecutive gets
// with the same visualizers; one wholly outside yields nothing.
#pragma once

#include <oecore/config/classdescription.h>
#include <oecore/ops/operatorinputs.h>

enum class OmbRectangleSource : int { UpdateArea = 0, ViewArea = 1, Argument = 2 };
OMB_DESCRIBE_ENUM(OmbRectangleSource, "RectangleSource", {{"UpdateArea", 0}, {"ViewArea", 1}, {"Argument", 2}})

class OmbRectClipOp : public OmbUnaryOp {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbRectClipOp() = default;
    explicit OmbRectClipOp(const OmbRef<OmbOperator>& input) : OmbUnaryOp(input) {}
    OmbRectClipOp* clone() const override { return new OmbRectClipOp(*this); }

    OmbRect rectangle = OmbRect::invalid();
    OmbRectangleSource rectangleSource = OmbRectangleSource::UpdateArea;
    double pixelMargin = 0;
    bool realignRasters = false;

    // The parts of feature inside rect grown by margin (rect's units) on
    // each side, appended to pieces; clipped tells whether anything was cut
    // off (nothing appended: the feature lies outside). A raster is cut to
    // whole pixels when realign is set and kept whole otherwise. name is
    // the operator's, for messages.
    static void clipGeoObjectByRect(OmbFeature* feature, const OmbRect& rect, double margin, const OmbString& name,
                                    bool& clipped, std::vector<OmbRef<OmbFeature>>& pieces, bool realign);
    // Turns the feature's geometry by angle degrees (counter-clockwise)
    // about center, in place; OmbXReadOnly for a read-only feature.
    static void rotateGeoObject(OmbFeature& feature, double angle, const OmbPoint& center);

protected:
    OmbRectClipOp(const OmbRectClipOp& other) = default;

    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;

private:
    // The clip rectangle in the feature's system; false when it has no image.
    bool rectangleFor(const OmbFeature& feature, OmbRect& out) const;

    OmbRect clipRect_ = OmbRect::invalid();  // in the request's system, margin included
    OmbPieceQueue pieces_;
};
