// Coordinate systems from the EPSG and ESRI catalogues and from well-known
// text, through GDAL's spatial references: the definition's projection
// method becomes one of our projection classes, its datum ours with the
// shift to WGS 84 the catalogue knows (or the datum-shift choice allows).
#include "crscatalogue.h"
#include "quietgdal.h"

#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/crs/projections/azimuthal.h>
#include <oecore/crs/projections/equidistantcylindrical.h>
#include <oecore/crs/projections/identity.h>
#include <oecore/crs/projections/krovak.h>
#include <oecore/crs/projections/lambertconformalconic.h>
#include <oecore/crs/projections/mercator.h>
#include <oecore/crs/projections/orthographic.h>
#include <oecore/crs/projections/projlibprojections.h>
#include <oecore/crs/projections/rosenmund.h>
#include <oecore/crs/projections/transversemercator.h>
#include <oecore/crs/projections/wrappedprojections.h>

#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Lower case without spaces, underscores, hyphens and parentheses, so that
// "WGS_1984", "WGS 84" and "wgs84" compare alike.
std::string squeezed(const char* name) {
    std::string out;
    // A null name is read as an empty string, so the result is empty. Each char is cast to
    // unsigned char before isalnum and tolower, because passing those functions a negative char is
    // undefined. Only letters and digits are kept, so "WGS_1984" becomes "wgs1984".
    for (const char* c = name ? name : ""; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) out += char(std::tolower(static_cast<unsigned char>(*c)));
    return out;
}

// rfind starting at position 0 can only find the prefix at the very start. For example,
// startsWith("itrf2008", "itrf20") is true and startsWith("xitrf20", "itrf20") is false.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A datum tied to WGS 84 by an identity shift that says why.
OmbRef<OmbDatumShift> identityShift(const char* name, const char* remarks) {
    OmbRef<OmbDatumShiftInfo> info(new OmbDatumShiftInfo);
    info->name(OmbString(name));
    info->remarks = OmbString(remarks);
    // The shift carries only the explanatory info. The datum built with it keeps its own ellipsoid
    // and coordinates pass through unchanged.
    OmbRef<OmbIdentityDatumShift> shift(new OmbIdentityDatumShift);
    shift->info(info);
    return OmbRef<OmbDatumShift>(shift);
}

// The shift for a datum the catalogue has no shift for, by choice.
OmbRef<OmbDatumShift> assumedShift(bool greenwich, bool sphere) {
    OmbRef<OmbDatumShiftInfo> info(new OmbDatumShiftInfo);
    info->name(OmbString(greenwich ? "Assume identical to Wgs84."
                                   : "Assume identical to Wgs84 after changing prime meridian."));
    info->authority = OmbString::literal("ombravel");
    info->authorityCode = OmbString(greenwich ? "51048" : "51049");
    // sphere is set by the caller when the inverse flattening is 0.
    info->remarks = OmbString(sphere ? "The latitudes are taken as spherical latitudes of meteorological data on the "
                                       "WGS 84 ellipsoid; errors may reach 20 km."
                                     : "Unknown accuracy, but errors are probably less than 1000 m.");
    info->scope = OmbString::literal("Ombravel knows nothing about how this datum is related to Wgs84.");
    // Lenient records that this shift was assumed and not taken from the catalogue. Under
    // Conservative, datum() throws instead of reaching here.
    info->datumShiftChoice = OmbDatumShiftChoice::Lenient;
    OmbRef<OmbDatumShift> shift(greenwich ? static_cast<OmbDatumShift*>(new OmbIdentityDatumShift)
                                          : static_cast<OmbDatumShift*>(new OmbChangedPrimeMeridianDatumShift));
    shift->info(info);
    return shift;
}

// The shift a datum name stands for when it is WGS 84 itself or a frame
// that coincides with it within a metre; null otherwise.
OmbRef<OmbDatumShift> shiftForKnownName(const std::string& name) {
    // The name comes through squeezed(), so "ITRF2008" arrives as "itrf2008" and matches "itrf20".
    // The long spelled-out forms match by their century digits in the same way.
    const bool itrf = startsWith(name, "itrf19") || startsWith(name, "itrf20") ||
                      startsWith(name, "internationalterrestrialreferenceframe19") ||
                      startsWith(name, "internationalterrestrialreferenceframe20") ||
                      startsWith(name, "internationalterrestrialreferencesystem19") ||
                      startsWith(name, "internationalterrestrialreferencesystem20");
    if (itrf) return identityShift("The source datum is an ITRF variant.", "Same as Wgs84.");
    if (startsWith(name, "europeanterrestrialreferencesystem1989") || startsWith(name, "etrs1989") ||
        startsWith(name, "etrs89") || startsWith(name, "euref89"))
        return identityShift("ETRS89 taken as Wgs84.", "Same as Wgs84.");
    if (startsWith(name, "northamericandatum1983") || startsWith(name, "nad83"))
        return identityShift("NAD83 taken as Wgs84.",
                             "Accuracy 1 meter when transforming to Wgs84, but exact if transforming to NAD83(HARN).");
    // An empty reference tells datum() to look for a TOWGS84 or a catalogue shift instead.
    return {};
}

// Names are compared after squeezed(). "dwgs1984" is what a name such as "D_WGS_1984" becomes.
// Ensemble names match by prefix, so any suffix after "worldgeodeticsystem1984ensemble" is
// accepted.
bool isWgs84Name(const std::string& name) {
    return name == "wgs84" || name == "wgs1984" || name == "worldgeodeticsystem1984" || name == "dwgs1984" ||
           startsWith(name, "worldgeodeticsystem1984ensemble") || name == "wgs84ensemble";
}

OmbString text(double value) {
    OmbStringBuilder b;
    b << OmbFormat::real(value);
    return b.str();
}

// Turns one GDAL spatial reference into an OmbCrs. srs_ is a reference, not a copy, so the
// caller's OGRSpatialReference must outlive the Converter. Both callers build a temporary and call
// crs() at once. datum() is not const, because AddGuessedTOWGS84 may write a guessed TOWGS84 into
// srs_.
class Converter {
public:
    Converter(OGRSpatialReference& srs, const OmbString& source, OmbDatumShiftChoice choice)
        : srs_(srs), source_(source), choice_(choice) {}

    OmbRef<OmbCrs> crs() {
        // This check comes first because a local system is neither geographic nor projected and
        // would otherwise be rejected by the next check.
        if (srs_.IsLocal()) return OmbCrs::nonGeoreferenced();
        if (!srs_.IsGeographic() && !srs_.IsProjected())
            OMB_THROW(UnsupportedCrsType, OmbString(srs_.GetName() ? srs_.GetName() : "?"), source_);
        const char* authority = srs_.GetAuthorityName(nullptr);
        const char* code = srs_.GetAuthorityCode(nullptr);
        // An EPSG code with a predefined instance returns that instance directly. No datum is
        // converted, so choice_ has no effect for such codes. atoi of a non-numeric code gives 0.
        if (authority && code && squeezed(authority) == "epsg")
            if (OmbRef<OmbCrs> known = OmbCrs::findPredefinedInstance(std::atoi(code))) return known;
        const OmbRef<OmbGeodeticDatum> datum = this->datum();
        // A geographic system gets the plain longitude/latitude projection. Only a projected one
        // goes through projection().
        const OmbRef<OmbProjection> projection = srs_.IsProjected() ? this->projection() : OmbProjection::longLat();
        // The authority is stored squeezed, so "EPSG" is stored as "epsg". A definition without an
        // authority or code gets empty strings.
        OmbRef<OmbCrs> crs(new OmbCrs(OmbString(authority ? squeezed(authority) : std::string()),
                                      OmbString(code ? code : ""), projection, datum));
        // GDAL may give no name or an empty one. Both cases fall back to the fixed generated name.
        crs->name(OmbString(srs_.GetName() && *srs_.GetName() ? srs_.GetName() : "__GDAL_generated_crs"));
        return crs;
    }

private:
    // The fallback is returned when the definition lacks the parameter. Normalised values are in
    // degrees for angles and metres for lengths.
    double parameter(const char* name, double fallback = 0) const { return srs_.GetNormProjParm(name, fallback); }

    OmbRef<OmbLengthUnit> lengthUnit() const {
        // GetLinearUnits returns how many metres one projected unit is.
        const double metres = srs_.GetLinearUnits(static_cast<const char**>(nullptr));
        for (const OmbRef<OmbLengthUnit>& unit :
             {OmbLengthUnit::meter(), OmbLengthUnit::foot(), OmbLengthUnit::usSurveyFoot()})
            if (unit && std::fabs(unit->inMeters() - metres) < 1e-12) return unit;
        return OmbRef<OmbLengthUnit>(new OmbLengthUnit(metres));
    }

    template <class P>
    OmbRef<OmbProjection> named(P* projection, const char* prefix) const {
        const char* code = srs_.GetAuthorityCode(nullptr);
        projection->name(OmbString(std::string(prefix) + (code ? code : "0")));
        if (!projection->configuredLengthUnit()) projection->lengthUnit(lengthUnit());
        return OmbRef<OmbProjection>(projection);
    }

    OmbRef<OmbProjection> projection() const;
    OmbRef<OmbGeodeticDatum> datum();
    // 0 for a sphere.
    double inverseFlatteningOf() const { return srs_.GetInvFlattening(); }
    // Whether the first axis points east or north (not south or west).
    bool northOriented() const {
        // If GetAxis reports nothing, the axis is taken as east. OAO_Other also counts as
        // north-oriented, so only south or west makes this false.
        OGRAxisOrientation orientation = OAO_East;
        srs_.GetAxis("PROJCS", 0, &orientation);
        return orientation == OAO_East || orientation == OAO_North || orientation == OAO_Other;
    }

    OGRSpatialReference& srs_;
    OmbString source_;
    OmbDatumShiftChoice choice_;
};

// Builds the datum in this order. First come WGS 84 itself and frames known by name. Then the
// definition's or GDAL's guessed TOWGS84, then the catalogue's shift for the geographic code, and
// finally the assumed shift, which is allowed only when the choice is not Conservative.
OmbRef<OmbGeodeticDatum> Converter::datum() {
    const std::string datumName = squeezed(srs_.GetAttrValue("DATUM"));
    const double semiMajor = srs_.GetSemiMajor(), inverseFlattening = srs_.GetInvFlattening();
    const double primeMeridian = srs_.GetPrimeMeridian(static_cast<const char**>(nullptr));
    const OmbRef<OmbEllipsoid> ellipsoid(new OmbEllipsoid(semiMajor, inverseFlattening));
    const bool greenwich = primeMeridian == 0;
    // All three conditions must hold to reuse the shared WGS 84 datum. A datum named WGS 84 on a
    // different ellipsoid falls through and gets its own shift.
    if (greenwich && isWgs84Name(datumName) && ellipsoid->equivalent(*OmbEllipsoid::wgs84()))
        return OmbGeodeticDatum::wgs84();
    // Known names are tried only for Greenwich datums. A datum with another prime meridian always
    // looks for TOWGS84 or a catalogue shift.
    OmbRef<OmbDatumShift> shift = greenwich ? shiftForKnownName(datumName) : OmbRef<OmbDatumShift>();
    if (!shift) {
        // The definition's TOWGS84, or the one GDAL can guess when the
        // catalogue has a single Helmert transformation, or the best of
        // several found through PROJ.
        double towgs84[7] = {};
        // The definition's own TOWGS84 wins. Only when it has none does AddGuessedTOWGS84 run,
        // which changes srs_, and then TOWGS84 is read again.
        const bool hasTowgs84 = srs_.GetTOWGS84(towgs84) == OGRERR_NONE ||
                                (srs_.AddGuessedTOWGS84() == OGRERR_NONE && srs_.GetTOWGS84(towgs84) == OGRERR_NONE);
        // The geographic system's authority code is used only when there is no TOWGS84. A code
        // that atoi cannot read becomes 0.
        const char* geographic = srs_.GetAuthorityCode("GEOGCS");
        if (hasTowgs84) {
            // GDAL's TOWGS84 rotates in the position-vector sense.
            OmbHelmertDatumShift::Parameters p;
            // GDAL orders TOWGS84 as three translations, three rotations, then the scale
            // difference. The comma operator assigns the fields left to right.
            p.dx = towgs84[0], p.dy = towgs84[1], p.dz = towgs84[2];
            p.rx = towgs84[3], p.ry = towgs84[4], p.rz = towgs84[5];
            p.scaleDifference = towgs84[6];
            OmbRef<OmbHelmertDatumShift> helmert(new OmbHelmertDatumShift);
            helmert->parameters(p);
            shift = OmbRef<OmbDatumShift>(helmert);
        } else if (geographic) {
            shift = Omb_catalogueShiftToWgs84(std::atoi(geographic));
        }
    }
    const char* datumTitle = srs_.GetAttrValue("DATUM");
    if (!shift) {
        if (choice_ == OmbDatumShiftChoice::Conservative)
            OMB_THROW(GenericException, "Cannot construct the Crs " + source_ +
                                            ", because no datum shift for "
                                            "GeodeticDatum " +
                                            OmbString(datumTitle ? datumTitle : "?") +
                                            " was given, and Ombravel does not know any generally useful datum "
                                            "shift, and the DatumShiftChoice was Conservative");
        // The sphere flag changes only the remarks text written into the assumed shift.
        shift = assumedShift(greenwich, inverseFlattening == 0);
    }
    OmbRef<OmbPrimeMeridian> meridian(new OmbPrimeMeridian(primeMeridian));
    // Skipped when the shift is already a changed-prime-meridian shift, as assumedShift gives for
    // a non-Greenwich datum, so the datum is never wrapped twice.
    if (!greenwich && !dynamic_cast<OmbChangedPrimeMeridianDatumShift*>(shift.get())) {
        // Longitudes count from the datum's own meridian; the catalogue's
        // shift applies to Greenwich longitudes on the same ellipsoid.
        OmbRef<OmbGeodeticDatum> onGreenwich(new OmbGeodeticDatum(ellipsoid, OmbPrimeMeridian::greenwich(), shift));
        onGreenwich->name(OmbString(std::string(datumTitle ? datumTitle : "datum") + " (Greenwich)"));
        shift = OmbRef<OmbDatumShift>(new OmbChangedPrimeMeridianDatumShift);
        shift->knownDatum(onGreenwich);
    }
    OmbRef<OmbGeodeticDatum> datum(new OmbGeodeticDatum(ellipsoid, meridian, shift));
    datum->name(OmbString(datumTitle ? datumTitle : "with unknown name"));
    // A DATUM code is labelled "epsg" whatever authority name the definition gives it.
    if (const char* code = srs_.GetAuthorityCode("DATUM")) {
        datum->authority(OmbString::literal("epsg"));
        datum->authorityCode(OmbString(code));
    }
    return datum;
}

OmbRef<OmbProjection> Converter::projection() const {
    const std::string method = srs_.GetAttrValue("PROJECTION") ? srs_.GetAttrValue("PROJECTION") : "";
    // Every parameter is read up front. Absent ones become 0, except the scale factor, which
    // becomes 1. Each branch then uses only the values its method needs.
    const double fe = parameter(SRS_PP_FALSE_EASTING), fn = parameter(SRS_PP_FALSE_NORTHING);
    const double k = parameter(SRS_PP_SCALE_FACTOR, 1.0);
    const double lon0 = parameter(SRS_PP_CENTRAL_MERIDIAN), lat0 = parameter(SRS_PP_LATITUDE_OF_ORIGIN);
    const double lonC = parameter(SRS_PP_LONGITUDE_OF_CENTER), latC = parameter(SRS_PP_LATITUDE_OF_CENTER);
    const double sp1 = parameter(SRS_PP_STANDARD_PARALLEL_1), sp2 = parameter(SRS_PP_STANDARD_PARALLEL_2);
    const OmbRef<OmbLengthUnit> unit = lengthUnit();
    // False easting and northing in projected units: GDAL's normalised
    // parameters are in metres.
    const double feUnits = fe / unit->inMeters(), fnUnits = fn / unit->inMeters();
    // Sets the centre, the false origin and the unit on a default-constructed projection. Classes
    // built through their constructors skip this.
    const auto origin = [&](OmbProjection& p, double lon, double lat) {
        p.centralLongitude(lon), p.centralLatitude(lat), p.falseEasting(feUnits), p.falseNorthing(fnUnits);
        p.lengthUnit(unit);
    };

    // The Complex variant is converted as if it were plain Transverse Mercator.
    if (method == SRS_PT_TRANSVERSE_MERCATOR || method == "Transverse_Mercator_Complex" ||
        method == SRS_PT_TRANSVERSE_MERCATOR_SOUTH_ORIENTED) {
        auto* tm = new OmbTransverseMercator(lon0, lat0, feUnits, fnUnits, k, unit);
        if (method != SRS_PT_TRANSVERSE_MERCATOR_SOUTH_ORIENTED) return named(tm, "TMerc_EPSG_");
        // Westing and southing: the grid turned half round its origin.
        return named(new OmbRotatedProjection(OmbRef<OmbProjection>(tm), 180), "TMerc_EPSG_");
    }
    if (method == SRS_PT_MERCATOR_1SP || method == SRS_PT_MERCATOR_2SP) {
        auto* m = new OmbMercator;
        origin(*m, lon0, 0);
        // Mercator's shape follows the ellipsoid: a sphere when the inverse flattening is 0,
        // otherwise an ellipsoid.
        m->shape(inverseFlatteningOf() == 0 ? OmbEarthShape::Sphere : OmbEarthShape::Ellipsoid);
        m->sphereRadiusSource(OmbString::literal("#equatorialRadius"));
        if (method == SRS_PT_MERCATOR_2SP)
            m->standardParallel(sp1);
        else
            m->scaleFactor(k);
        return named(m, "Merc_EPSG_");
    }
    if (method == SRS_PT_LAMBERT_CONFORMAL_CONIC_1SP)
        return named(new OmbLambertConformalConic2SP(lon0, lat0, lat0, lat0, feUnits, fnUnits, k), "LCC_EPSG_");
    if (method == SRS_PT_LAMBERT_CONFORMAL_CONIC_2SP)
        return named(new OmbLambertConformalConic2SP(lon0, lat0, sp1, sp2, feUnits, fnUnits), "LCC_EPSG_");
    if (method == SRS_PT_ALBERS_CONIC_EQUAL_AREA) {
        auto* a = new OmbAlbersEqualAreaConic;
        // Albers, the azimuthal methods, Hotine, Laborde, Swiss and Krovak are centred on the
        // longitude and latitude of centre. The other methods use the central meridian and the
        // latitude of origin.
        origin(*a, lonC, latC);
        a->standardParallel1(sp1), a->standardParallel2(sp2);
        return named(a, "Albers_EPSG_");
    }
    if (method == SRS_PT_LAMBERT_AZIMUTHAL_EQUAL_AREA) {
        auto* a = new OmbAzimuthalEqualArea;
        origin(*a, lonC, latC);
        // The shape is only ever set to Sphere here. For an ellipsoid, the class's own default
        // shape is kept.
        if (inverseFlatteningOf() == 0) a->shape(OmbEarthShape::Sphere);
        return named(a, "AzimuthalEqualArea_EPSG_");
    }
    if (method == SRS_PT_AZIMUTHAL_EQUIDISTANT) {
        auto* a = new OmbAzimuthalEquidistant;
        origin(*a, lonC, latC);
        if (inverseFlatteningOf() == 0) a->shape(OmbEarthShape::Sphere);
        return named(a, "AzimuthalEqudistant_EPSG_");
    }
    if (method == SRS_PT_CASSINI_SOLDNER) {
        auto* c = new OmbCassiniSoldner;
        origin(*c, lon0, lat0);
        return named(c, "CassiniSoldner_EPSG_");
    }
    if (method == SRS_PT_HOTINE_OBLIQUE_MERCATOR || method == SRS_PT_HOTINE_OBLIQUE_MERCATOR_AZIMUTH_CENTER) {
        auto* h = new OmbHotineObliqueMercator;
        origin(*h, lonC, latC);
        h->azimuth(parameter(SRS_PP_AZIMUTH));
        // When the definition has no rectified grid angle, it defaults to the azimuth.
        h->rectifiedGridAngle(parameter(SRS_PP_RECTIFIED_GRID_ANGLE, parameter(SRS_PP_AZIMUTH)));
        h->scaleFactor(k);
        h->trueOrigin(method == SRS_PT_HOTINE_OBLIQUE_MERCATOR
                          ? OmbHotineObliqueMercatorTrueOrigin::HotineNaturalOriginNearEquator
                          : OmbHotineObliqueMercatorTrueOrigin::CentralPoint);
        return named(h, "Hotine_EPSG_");
    }
    if (method == SRS_PT_LABORDE_OBLIQUE_MERCATOR) {
        auto* l = new OmbLabordeObliqueMercator;
        origin(*l, lonC, latC);
        l->azimuth(parameter(SRS_PP_AZIMUTH));
        l->scaleFactor(k);
        return named(l, "Laborde_EPSG_");
    }
    if (method == SRS_PT_SWISS_OBLIQUE_CYLINDRICAL) {
        auto* r = new OmbRosenmundObliqueMercator;
        origin(*r, lonC, latC);
        return named(r, "Rosenmund_EPSG_");
    }
    if (method == SRS_PT_KROVAK) {
        auto* kr = new OmbKrovak;
        origin(*kr, lonC, latC);
        // These two defaults apply only when the definition lacks the parameter.
        kr->colatitudeConeAxis(parameter(SRS_PP_AZIMUTH, 30.28813975277778));
        kr->pseudoStandardParallel(parameter(SRS_PP_PSEUDO_STD_PARALLEL_1, 78.5));
        kr->scaleFactor(k);
        kr->northOriented(northOriented());
        return named(kr, "Krovak_EPSG_");
    }
    if (method == SRS_PT_ORTHOGRAPHIC) return named(new OmbOrthographic(lon0, lat0, feUnits, fnUnits), "Ortho_EPSG_");
    if (method == SRS_PT_STEREOGRAPHIC || method == SRS_PT_OBLIQUE_STEREOGRAPHIC) {
        const auto variant = method == SRS_PT_OBLIQUE_STEREOGRAPHIC ? OmbStereographicVariant::International
                                                                    : OmbStereographicVariant::UnitedStates;
        return named(new OmbStereographic(lon0, lat0, k, variant, feUnits, fnUnits), "Stereogr_EPSG_");
    }
    if (method == SRS_PT_POLAR_STEREOGRAPHIC) {
        // A positive latitude of origin means the north pole. Zero or a negative value means the
        // south pole.
        auto* p = new OmbPolarStereographic(lat0 > 0);
        origin(*p, lon0, lat0 > 0 ? 90 : -90);
        // A latitude short of a pole is a standard parallel, and the scale factor is not used. For
        // example, -71 gives the south pole with standard parallel -71, while exactly 90 or -90
        // uses the scale factor instead.
        if (std::fabs(lat0) < 90)
            p->standardParallel(lat0);
        else
            p->scaleFactor(k);
        return named(p, "Stereogr_EPSG_");
    }
    // Nothing from the definition is passed except the length unit set by named().
    if (method == SRS_PT_NEW_ZEALAND_MAP_GRID) return named(new OmbNewZealandMapGrid, "NZMG_EPSG_");
    if (method == SRS_PT_EQUIRECTANGULAR) {
        auto* e = new OmbEquidistantCylindrical;
        origin(*e, lon0, lat0);
        e->standardParallel(sp1);
        if (inverseFlatteningOf() == 0) e->shape(OmbEarthShape::Sphere);
        return named(e, "EquidistantCylindrical_EPSG_");
    }
    // Any method without a branch above ends here, including an empty one.
    OMB_THROW(UnsupportedProjectionType, OmbString(method));
}

}  // namespace

OmbRef<OmbCrs> Omb_crsFromCatalogue(const OmbString& authority, int code, OmbDatumShiftChoice choice) {
    const OmbQuietGdal quiet;
    OGRSpatialReference srs;
    OmbStringBuilder definition;
    // The definition reads like "ESRI:54030". It is the GDAL input for non-EPSG authorities and
    // the source named in error messages.
    definition << authority.toUpper() << ":" << code;
    // An authority that squeezes to "epsg" uses importFromEPSG with the number. Every other
    // authority goes through SetFromUserInput with the "AUTH:code" text.
    const OGRErr error = squeezed(std::string(authority).c_str()) == "epsg"
                             ? srs.importFromEPSG(code)
                             : srs.SetFromUserInput(std::string(definition.str()).c_str());
    if (error != OGRERR_NONE) {
        // The exception kind depends on the authority: EPSG codes report not found, and the others
        // report an ESRI code failure.
        if (squeezed(std::string(authority).c_str()) == "epsg") OMB_THROW(EpsgCrsCodeNotFound, text(code));
        OMB_THROW(EsriCodeFailed, text(code), OmbString::literal("not in the catalogue"));
    }
    OmbRef<OmbCrs> crs = Converter(srs, definition.str(), choice).crs();
    return crs;
}

OmbRef<OmbCrs> Omb_crsFromWellKnownText(const OmbString& wkt, bool esri, OmbDatumShiftChoice choice) {
    const OmbQuietGdal quiet;
    OGRSpatialReference srs;
    const std::string text(wkt);
    OGRErr error;
    if (esri) {
        char* lines[] = {const_cast<char*>(text.c_str()), nullptr};
        // importFromESRI takes a null-terminated array of lines. The whole text is passed as a
        // single line, and the const_cast only satisfies the char** parameter.
        error = srs.importFromESRI(lines);
    } else {
        error = srs.importFromWkt(text.c_str());
    }
    if (error != OGRERR_NONE)
        OMB_THROW(GDALFailedToReadReferenceSystem, wkt, OmbString::literal("not well-known text GDAL can read"));
    // Errors raised during conversion name the source only as "from well-known text".
    return Converter(srs, OmbString::literal("from well-known text"), choice).crs();
}

// Returns an empty string when the code is unknown or the export fails, instead of throwing.
OmbString Omb_catalogueWellKnownText(int epsgCode, bool pretty, bool esri) {
    const OmbQuietGdal quiet;
    OGRSpatialReference srs;
    if (srs.importFromEPSG(epsgCode) != OGRERR_NONE) return {};
    // Morphing must happen before export so that the ESRI format option sees ESRI names.
    if (esri) srs.morphToESRI();
    const char* options[] = {pretty ? "MULTILINE=YES" : "MULTILINE=NO", esri ? "FORMAT=WKT1_ESRI" : "FORMAT=WKT1",
                             nullptr};
    char* text = nullptr;
    // The text is freed even on failure, in case exportToWkt allocated it before failing.
    if (srs.exportToWkt(&text, options) != OGRERR_NONE || !text) {
        CPLFree(text);
        return {};
    }
    const OmbString wkt(text);
    // The OmbString is built from the text before CPLFree, because the buffer is gone afterwards.
    CPLFree(text);
    return wkt;
}

namespace {

// GDAL's TOWGS84 for a datum whose shift is a Helmert shift to WGS 84.
void addTowgs84(OGRSpatialReference& srs, const OmbGeodeticDatum& datum) {
    // Only a Helmert shift whose known datum counts as WGS 84 is written. Any other shift, or
    // none, leaves the system without a TOWGS84.
    const auto* helmert = dynamic_cast<const OmbHelmertDatumShift*>(datum.datumShift().get());
    if (!helmert || !helmert->knownDatum() || !helmert->knownDatum()->isWgs84Equivalent()) return;
    OmbHelmertDatumShift::Parameters p = helmert->parameters();
    // TOWGS84 uses the position-vector sense, so coordinate-frame rotations have their sign
    // flipped.
    double sign = p.convention == OmbRotationSignConvention::CoordinateFrameRotation ? -1 : 1;
    // For example, a coordinate-frame shift stated from WGS 84 starts with sign -1, which is
    // flipped to +1 here. Its rotations stay as given while its translations and scale are
    // negated.
    if (p.direction == OmbDatumShiftDirection::FromKnownDatum) {
        // TOWGS84 runs towards WGS 84: the small-angle inverse.
        p.dx = -p.dx, p.dy = -p.dy, p.dz = -p.dz, p.scaleDifference = -p.scaleDifference;
        sign = -sign;
    }
    srs.SetTOWGS84(p.dx, p.dy, p.dz, sign * p.rx, sign * p.ry, sign * p.rz, p.scaleDifference);
}

// The projection's definition in GDAL's terms; false for a class GDAL has
// no method for.
bool setProjection(OGRSpatialReference& srs, const OmbProjection& p) {
    const double lon = p.centralLongitude(), lat = p.centralLatitude(), fe = p.falseEasting(), fn = p.falseNorthing(),
                 k = p.scaleFactor();
    // UTM is written as Transverse Mercator through the same accessors.
    if (dynamic_cast<const OmbTransverseMercator*>(&p) || dynamic_cast<const OmbUTM*>(&p))
        return srs.SetTM(lat, lon, k, fe, fn) == OGRERR_NONE;
    // Returning false makes Omb_wellKnownTextOf return an empty string for this class.
    if (dynamic_cast<const OmbMiller*>(&p)) return false;
    if (const auto* m = dynamic_cast<const OmbMercator*>(&p))
        return (m->standardParallel() != 0 ? srs.SetMercator2SP(m->standardParallel(), 0, lon, fe, fn)
                                           : srs.SetMercator(0, lon, k, fe, fn)) == OGRERR_NONE;
    if (const auto* l = dynamic_cast<const OmbLambertConformalConic2SP*>(&p))
        return (l->standardParallel1() == l->standardParallel2()
                    ? srs.SetLCC1SP(lat, lon, k, fe, fn)
                    : srs.SetLCC(l->standardParallel1(), l->standardParallel2(), lat, lon, fe, fn)) == OGRERR_NONE;
    if (const auto* a = dynamic_cast<const OmbAlbersEqualAreaConic*>(&p))
        return srs.SetACEA(a->standardParallel1(), a->standardParallel2(), lat, lon, fe, fn) == OGRERR_NONE;
    if (dynamic_cast<const OmbAzimuthalEqualArea*>(&p)) return srs.SetLAEA(lat, lon, fe, fn) == OGRERR_NONE;
    if (dynamic_cast<const OmbAzimuthalEquidistant*>(&p)) return srs.SetAE(lat, lon, fe, fn) == OGRERR_NONE;
    if (dynamic_cast<const OmbCassiniSoldner*>(&p)) return srs.SetCS(lat, lon, fe, fn) == OGRERR_NONE;
    if (const auto* h = dynamic_cast<const OmbHotineObliqueMercator*>(&p))
        return (h->trueOrigin() == OmbHotineObliqueMercatorTrueOrigin::CentralPoint
                    ? srs.SetHOMAC(lat, lon, h->azimuth(), h->rectifiedGridAngle(), k, fe, fn)
                    : srs.SetHOM(lat, lon, h->azimuth(), h->rectifiedGridAngle(), k, fe, fn)) == OGRERR_NONE;
    if (const auto* l = dynamic_cast<const OmbLabordeObliqueMercator*>(&p))
        return srs.SetLOM(lat, lon, l->azimuth(), k, fe, fn) == OGRERR_NONE;
    if (dynamic_cast<const OmbRosenmundObliqueMercator*>(&p)) return srs.SetSOC(lat, lon, fe, fn) == OGRERR_NONE;
    // A south-oriented Krovak gives false, so no text is written for it.
    if (const auto* kr = dynamic_cast<const OmbKrovak*>(&p))
        return kr->northOriented() && srs.SetKrovak(lat, lon, kr->colatitudeConeAxis(), kr->pseudoStandardParallel(), k,
                                                    fe, fn) == OGRERR_NONE;
    if (dynamic_cast<const OmbOrthographic*>(&p)) return srs.SetOrthographic(lat, lon, fe, fn) == OGRERR_NONE;
    if (const auto* st = dynamic_cast<const OmbStereographic*>(&p))
        return (st->variant() == OmbStereographicVariant::International
                    ? srs.SetOS(lat, lon, k, fe, fn)
                    : srs.SetStereographic(lat, lon, k, fe, fn)) == OGRERR_NONE;
    if (const auto* ps = dynamic_cast<const OmbPolarStereographic*>(&p))
        return (ps->standardParallel() != 0 ? srs.SetPS(ps->standardParallel(), lon, 1, fe, fn)
                                            : srs.SetPS(ps->northPole() ? 90 : -90, lon, k, fe, fn)) == OGRERR_NONE;
    if (const auto* e = dynamic_cast<const OmbEquidistantCylindrical*>(&p))
        return srs.SetEquirectangular2(lat, lon, e->standardParallel(), fe, fn) == OGRERR_NONE;
    // The projection's own parameters are ignored, and these fixed values are written for every
    // instance.
    if (dynamic_cast<const OmbNewZealandMapGrid*>(&p)) return srs.SetNZMG(-41, 173, 2510000, 6023150) == OGRERR_NONE;
    return false;
}

}  // namespace

OmbString Omb_wellKnownTextOf(const OmbCrs& crs, bool pretty, bool esri) {
    const OmbQuietGdal quiet;
    OGRSpatialReference srs;
    const OmbProjection& projection = *crs.projection();
    const OmbGeodeticDatum& datum = *crs.geodeticDatum();
    // A CRS without a name is written as "with unknown name"; the same name is used for the local,
    // projected or geographic root.
    const std::string name(crs.name().empty() ? OmbString::literal("with unknown name") : crs.name());
    if (!projection.georeferenced()) {
        // A non-georeferenced system becomes a local system with no datum, projection or TOWGS84.
        srs.SetLocalCS(name.c_str());
    } else {
        const bool longLat = dynamic_cast<const OmbLoLa*>(&projection) != nullptr;
        if (!longLat) {
            srs.SetProjCS(name.c_str());
            const OmbLengthUnit& unit = *projection.lengthUnit();
            // A unit of exactly 1 metre is always called "metre". Other units use their own name,
            // or "unit" when they have none.
            srs.SetLinearUnits(
                unit.inMeters() == 1 ? "metre" : (unit.name().empty() ? "unit" : std::string(unit.name()).c_str()),
                unit.inMeters());
            // When setProjection has no GDAL method for the projection, an empty string is
            // returned.
            if (!setProjection(srs, projection)) return {};
        }
        const std::string datumName(datum.name().empty() ? OmbString::literal("unknown") : datum.name());
        // A long/lat system names its geographic part after the CRS. A projected one names it
        // after the datum.
        const std::string geographic = longLat ? name : datumName;
        const std::string meridian = datum.primeMeridianDegrees() == 0 ? "Greenwich" : "Reference meridian";
        // The ellipsoid is always named "ellipsoid", and a non-Greenwich meridian is always named
        // "Reference meridian".
        srs.SetGeogCS(geographic.c_str(), datumName.c_str(), "ellipsoid", datum.ellipsoid()->equatorialRadius(),
                      datum.ellipsoid()->inverseFlattening(), meridian.c_str(), datum.primeMeridianDegrees());
        addTowgs84(srs, datum);
    }
    if (esri) srs.morphToESRI();
    const char* options[] = {pretty ? "MULTILINE=YES" : "MULTILINE=NO", esri ? "FORMAT=WKT1_ESRI" : "FORMAT=WKT1",
                             nullptr};
    char* text = nullptr;
    // Any export failure gives an empty string instead of an exception.
    const bool written = srs.exportToWkt(&text, options) == OGRERR_NONE && text;
    const OmbString wkt(written ? text : "");
    CPLFree(text);
    return wkt;
}
