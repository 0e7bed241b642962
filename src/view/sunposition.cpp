/*
 * Keeps a single sun direction in degrees, azimuth defaulting to 315 and elevation to 45. at()
 * ignores the point it is given, so every place gets the same direction.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/view/sunposition.h>

#include <string>

OMB_DEFINE_ENGINE_CLASS(OmbSunPosition, OmbResourceObject, "SunPosition", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSunPosition)

OMB_DESCRIBE_CLASS(OmbSunPosition) {
    using S = OmbSunPosition;
    d.property<double>(
        "Azimuth", [](const S& s) { return s.azimuth(); }, [](S& s, double v) { s.azimuth(v); }, 315.0);
    d.property<double>(
        "Elevation", [](const S& s) { return s.elevation(); }, [](S& s, double v) { s.elevation(v); }, 45.0);
}

void OmbSunPosition::at(const OmbPoint&, double& azimuth, double& elevation) const {
    azimuth = azimuth_;
    elevation = elevation_;
}

void OmbSunPosition::elevation(double degrees) {
    // The test is written negated so that NaN fails it and throws as well.
    if (!(degrees >= -90 && degrees <= 90))
        OMB_THROW(RangeError, OmbString(std::to_string(degrees)), "SunPosition.Elevation", "-90 to 90");
    elevation_ = degrees;
}
