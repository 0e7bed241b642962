// OmbSunPosition ("SunPosition"): where the sun stands for hill shading
// and 3D lighting, as an azimuth (degrees clockwise from north) and an
// elevation above the horizon (degrees). The view passes both to its
// layers with every update.
#pragma once

#include <oecore/core/resourceobject.h>
#include <oecore/linalg/point.h>

class OmbSunPosition : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbSunPosition() = default;
    OmbSunPosition(double azimuth, double elevation) : azimuth_(azimuth), elevation_(elevation) {}
    OmbSunPosition* clone() const override { return new OmbSunPosition(*this); }

    // The sun as seen from a long/lat point; the same everywhere for a
    // fixed sun.
    virtual void at(const OmbPoint& lola, double& azimuth, double& elevation) const;

    double azimuth() const noexcept { return azimuth_; }
    void azimuth(double degrees) { azimuth_ = degrees; }
    double elevation() const noexcept { return elevation_; }
    // OmbXRangeError outside -90..90.
    void elevation(double degrees);

private:
    double azimuth_ = 315;
    double elevation_ = 45;
};
