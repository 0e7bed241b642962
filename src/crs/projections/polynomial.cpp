// Polynomial projection: least-squares polynomials in long/lat, through
// newmat's singular value decomposition on coordinates centred and scaled
// to [-1, 1] (which keeps the normal matrix well conditioned). The inverse
// is Newton's method on the two polynomials from the fitted inverse
// polynomials' guess.
#include "projectionmath.h"

#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/crs/projections/polynomial.h>

#define WANT_STREAM
#include <newmat/newmatap.h>

#include <array>
#include <cmath>
#include <sstream>

using namespace OmbProjectionMath;

// Maps longitude and latitude to image coordinates, and back, with polynomials of degree 1 to 3
// fitted by least squares to pairs of control points. init checks the control points and the
// degree, then fits a forward polynomial from geographic to image points and an inverse one from
// image to geographic points, and caches both. project applies the forward polynomial directly.
// unproject uses the inverse polynomial's value only as a first guess and refines it by Newton's
// method on the forward polynomial, so unproject undoes project to within the convergence
// tolerance. The error estimate refits the forward polynomial without using any cached numbers.
OMB_DEFINE_ENGINE_CLASS(OmbPolynomialProjection, OmbProjection, "PolynomialProjection", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbPolynomialProjection)

OMB_DESCRIBE_CLASS(OmbPolynomialProjection) {
    using P = OmbPolynomialProjection;
    // Stored as text and parsed on assignment. It is required, as are the image points, which must
    // pair with these one for one.
    d.property<OmbString>(
         "GeoreferencedPoints", [](const P& p) { return p.georeferencedPoints().toText(); },
         [](P& p, const OmbString& v) { p.georeferencedPoints(OmbPointArray::fromText(v, false)); })
        .required();
    d.property<OmbString>(
         "ImagePoints", [](const P& p) { return p.imagePoints().toText(); },
         [](P& p, const OmbString& v) { p.imagePoints(OmbPointArray::fromText(v, false)); })
        .required();
    // Defaults to 1. Values outside 1 to 3 are accepted here and refused only when init runs.
    d.property<int>(
        "PolynomialDegree", [](const P& p) { return p.polynomialDegree(); }, [](P& p, int v) { p.polynomialDegree(v); },
        1);
    d.object<OmbLengthUnit>(
        "LengthUnit", [](const P& p) { return p.configuredLengthUnit(); },
        [](P& p, const OmbRef<OmbLengthUnit>& v) { p.lengthUnit(v); });
}

namespace {

// A cubic in two variables has (3 + 1)(3 + 2) / 2 = 10 terms, the most that any allowed degree
// needs.
constexpr int maxTerms = 10;

// Maps one plane to another by a pair of polynomials in coordinates
// centred and scaled to about [-1, 1].
struct Polynomials {
    int degree = 1;
    int terms = 3;
    double centreX = 0, centreY = 0, scale = 1;
    // Coefficients of the two output coordinates, in the order monomials produces them; only the
    // first terms entries are used.
    std::array<double, maxTerms> x{}, y{};

    // 1, u, v, u^2, uv, v^2, u^3, u^2 v, u v^2, v^3 and their derivatives.
    void monomials(double u, double v, double* m, double* du = nullptr, double* dv = nullptr) const {
        int k = 0;
        // Terms are grouped by total degree, with falling powers of u within each group: degree 2
        // gives 1, u, v, u^2, uv, v^2.
        for (int d = 0; d <= degree; ++d)
            for (int j = 0; j <= d; ++j, ++k) {
                const int i = d - j;  // power of u, then of v
                m[k] = std::pow(u, i) * std::pow(v, j);
                // Dividing by scale turns derivatives in u and v into derivatives in the unscaled
                // input coordinates. The zero branch avoids a negative power at u = 0.
                if (du) du[k] = i ? i * std::pow(u, i - 1) * std::pow(v, j) / scale : 0;
                if (dv) dv[k] = j ? j * std::pow(u, i) * std::pow(v, j - 1) / scale : 0;
            }
    }
    OmbPoint apply(const OmbPoint& p) const {
        double m[maxTerms];
        monomials((p.x - centreX) / scale, (p.y - centreY) / scale, m);
        // The height passes through unchanged.
        OmbPoint out(0, 0, p.z);
        for (int k = 0; k < terms; ++k) out.x += x[k] * m[k], out.y += y[k] * m[k];
        return out;
    }
    // d(out)/d(in) at p.
    void jacobian(const OmbPoint& p, double& xx, double& xy, double& yx, double& yy) const {
        double m[maxTerms], du[maxTerms], dv[maxTerms];
        monomials((p.x - centreX) / scale, (p.y - centreY) / scale, m, du, dv);
        xx = xy = yx = yy = 0;
        for (int k = 0; k < terms; ++k) {
            // xx and xy are the derivatives of the x output with respect to input x and y; yx and
            // yy are those of the y output.
            xx += x[k] * du[k], xy += x[k] * dv[k];
            yx += y[k] * du[k], yy += y[k] * dv[k];
        }
    }
    OmbString text(const char* variableX, const char* variableY) const {
        std::ostringstream out;
        out.precision(17);
        // The names follow the monomial order. Only the x coefficients are written, so the text
        // shows the first output coordinate.
        const char* names[maxTerms] = {"", "*u", "*v", "*u^2", "*u*v", "*v^2", "*u^3", "*u^2*v", "*u*v^2", "*v^3"};
        for (int k = 0; k < terms; ++k) out << (k ? " + " : "") << x[k] << names[k];
        out << "; u = (" << variableX << " - " << centreX << ") / " << scale << ", v = (" << variableY << " - "
            << centreY << ") / " << scale;
        return OmbString(out.str());
    }
};

// Least squares through the singular value decomposition, dropping
// directions the points do not determine.
Polynomials fit(const OmbPointArray& from, const OmbPointArray& to, int degree) {
    Polynomials p;
    p.degree = degree;
    // Gives 3, 6 or 10 terms for degree 1, 2 or 3.
    p.terms = (degree + 1) * (degree + 2) / 2;
    OmbRect bounds = OmbRect::invalid();
    for (const OmbPoint& q : from) bounds.include(q);
    p.centreX = (bounds.xmin + bounds.xmax) / 2, p.centreY = (bounds.ymin + bounds.ymax) / 2;
    // Uses half the larger extent, so the points fall within [-1, 1]. Example: x in [10, 20] and y
    // in [40, 44] give centre (15, 42) and scale 5. The floor of 1e-12 avoids division by zero
    // when all points coincide.
    p.scale = std::max({(bounds.xmax - bounds.xmin) / 2, (bounds.ymax - bounds.ymin) / 2, 1e-12});
    const int n = int(from.size());
    NEWMAT::Matrix a(n, p.terms);
    NEWMAT::ColumnVector bx(n), by(n);
    for (int i = 0; i < n; ++i) {
        double m[maxTerms];
        p.monomials((from[i].x - p.centreX) / p.scale, (from[i].y - p.centreY) / p.scale, m);
        // newmat indexes matrices and vectors from 1.
        for (int k = 0; k < p.terms; ++k) a(i + 1, k + 1) = m[k];
        bx(i + 1) = to[i].x, by(i + 1) = to[i].y;
    }
    NEWMAT::DiagonalMatrix d;
    NEWMAT::Matrix u, v;
    NEWMAT::SVD(a, d, u, v);
    const double largest = d.MaximumAbsoluteValue();
    // Inverts the singular values to build the pseudo-inverse, zeroing those below 1e-12 of the
    // largest so that directions the points do not determine get no weight. If every value is
    // zero, all coefficients come out zero.
    for (int k = 1; k <= p.terms; ++k) d(k) = d(k) > largest * 1e-12 ? 1 / d(k) : 0;
    // The pseudo-inverse v d u' applied to each output column solves the least-squares problem for
    // both coordinates.
    const NEWMAT::ColumnVector cx = v * d * u.t() * bx, cy = v * d * u.t() * by;
    for (int k = 0; k < p.terms; ++k) p.x[k] = cx(k + 1), p.y[k] = cy(k + 1);
    return p;
}

class PolynomialCachedNumbers : public OmbProjCachedNumbers {
public:
    PolynomialCachedNumbers(const OmbGeodeticDatum& datum, const OmbProjection& projection)
        : OmbProjCachedNumbers(datum, projection.metersPerProjUnit()) {}

    // forward maps geographic to image coordinates and inverse maps image to geographic; inverse
    // only seeds Newton's method in unproject.
    Polynomials forward, inverse;
};

const PolynomialCachedNumbers& fitted(const OmbProjCachedNumbers* cached) {
    return *static_cast<const PolynomialCachedNumbers*>(cached);
}

OmbString pointText(const OmbPoint& p) {
    OmbStringBuilder text;
    text << OmbFormat::real(p.x) << ", " << OmbFormat::real(p.y);
    return text.str();
}

}  // namespace

OmbPolynomialProjection::OmbPolynomialProjection(const OmbPointArray& georeferencedPoints,
                                                 const OmbPointArray& imagePoints, int degree)
    : geoPoints_(georeferencedPoints), imagePoints_(imagePoints), degree_(degree) {}

OmbProjCachedNumbers* OmbPolynomialProjection::init(const OmbGeodeticDatum& datum) const {
    const OmbString where = name().empty() ? OmbString::literal("PolynomialProjection") : name();
    // All checks run before anything is allocated: equal point counts, a supported degree, and at
    // least as many points as terms, such as 6 for degree 2.
    if (geoPoints_.size() != imagePoints_.size()) OMB_THROW(DifferentNumberOfGCP, where);
    if (degree_ < 1 || degree_ > 3) {
        OmbStringBuilder text;
        text << "Polynom of degree " << degree_ << " is not implemented";
        OMB_THROW(InvalidOperation, text.str());
    }
    if (int(geoPoints_.size()) < (degree_ + 1) * (degree_ + 2) / 2) {
        OmbStringBuilder degree;
        degree << degree_;
        OMB_THROW(NotEnoughGCP, degree.str());
    }
    auto* cached = new PolynomialCachedNumbers(datum, *this);
    cached->forward = fit(geoPoints_, imagePoints_, degree_);
    // Fitting the inverse separately gives a starting point that is usually close to the root.
    cached->inverse = fit(imagePoints_, geoPoints_, degree_);
    OmbLog::debug(Omb_formatMessage("Forward mapping function ImageX(GeoX,GeoY) for PolynomialProjection %1% is %2%.",
                                    {where, cached->forward.text("GeoX", "GeoY")}));
    return cached;
}

double OmbPolynomialProjection::getErrorEstimate(OmbErrorMeasure measure) const {
    // Empty or mismatched point lists give 0 rather than an error.
    if (geoPoints_.empty() || geoPoints_.size() != imagePoints_.size()) return 0;
    const Polynomials forward = fit(geoPoints_, imagePoints_, degree_);
    double largest = 0, sum = 0;
    for (std::size_t i = 0; i < geoPoints_.size(); ++i) {
        // Each residual is the distance in image coordinates between the fitted and the given
        // image point.
        const double residual = forward.apply(geoPoints_[i]).distanceTo(imagePoints_[i]);
        largest = std::max(largest, residual);
        sum += residual;
    }
    // Any measure other than MaxError yields the mean residual.
    return measure == OmbErrorMeasure::MaxError ? largest : sum / double(geoPoints_.size());
}

void OmbPolynomialProjection::project(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    checkLatitude(p);
    p = fitted(cached).forward.apply(p);
}

void OmbPolynomialProjection::unproject(OmbPoint& p, const OmbProjCachedNumbers* cached) const {
    const PolynomialCachedNumbers& c = fitted(cached);
    const OmbPoint guess = c.inverse.apply(p);
    OmbPoint lola = guess;
    const char* reason = "no convergence within 50 steps";
    // Solves forward(lola) = p for lola; p is changed only on success.
    for (int step = 0; step < 50; ++step) {
        const OmbPoint image = c.forward.apply(lola);
        double xx, xy, yx, yy;
        c.forward.jacobian(lola, xx, xy, yx, yy);
        const double determinant = xx * yy - xy * yx;
        if (determinant == 0 || !std::isfinite(determinant)) {
            reason = "the Jacobian is singular";
            break;
        }
        const double rx = p.x - image.x, ry = p.y - image.y;
        // Solves the 2 by 2 Jacobian system J d = r by Cramer's rule.
        const double dLon = (yy * rx - xy * ry) / determinant, dLat = (xx * ry - yx * rx) / determinant;
        lola.x += dLon, lola.y += dLat;
        // Converged when both steps fall below 1e-13 relative to their coordinate, with an
        // absolute floor near zero.
        if (std::fabs(dLon) <= 1e-13 * (1 + std::fabs(lola.x)) && std::fabs(dLat) <= 1e-13 * (1 + std::fabs(lola.y))) {
            p.x = lola.x, p.y = lola.y;
            return;
        }
    }
    // Reached on a singular Jacobian or after 50 steps; the message carries the starting guess and
    // the reason.
    OMB_THROW(ProjectionFromFailureEx, pointText(p),
              name().empty() ? OmbString::literal("PolynomialProjection") : name(),
              "Failed to find root for the given equation system: \n" + pointText(guess) + ": " + reason);
}

void OmbPolynomialProjection::nominalMetersXY(const OmbProjCachedNumbers* cached, double& mx, double& my) const {
    // Metres per image unit at the control points' centre.
    const PolynomialCachedNumbers& c = fitted(cached);
    const OmbPoint centre(c.forward.centreX, c.forward.centreY);
    double xx, xy, yx, yy;
    c.forward.jacobian(centre, xx, xy, yx, yy);
    // Metres per degree on a sphere with the semi-major axis as radius; longitude degrees shrink
    // by the cosine of the latitude.
    const double metersPerDegree = c.a * radiansPerDegree;
    const double cosLat = std::cos(centre.y * radiansPerDegree);
    // Degrees per image unit along x and y, by the inverse Jacobian.
    const double determinant = xx * yy - xy * yx;
    // The inverse Jacobian's columns give the degrees of longitude and latitude per image unit
    // along x and y, and hypot turns each into a length.
    mx = std::hypot(yy / determinant * cosLat, -yx / determinant) * metersPerDegree;
    my = std::hypot(-xy / determinant * cosLat, xx / determinant) * metersPerDegree;
}

bool OmbPolynomialProjection::equivalent(const OmbProjection& other) const {
    const auto* p = dynamic_cast<const OmbPolynomialProjection*>(&other);
    // dynamic_cast makes any other projection type compare unequal, and the control points must
    // match exactly.
    return p && lengthUnit()->equivalent(*p->lengthUnit()) && degree_ == p->degree_ && geoPoints_ == p->geoPoints_ &&
           imagePoints_ == p->imagePoints_;
}
