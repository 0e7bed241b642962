// Lines and polygons across the border of a world that wraps around in x.
// Everything works in projected units with the world's west edge and width
// from the projection; a world that does not wrap leaves lines and rings as
// they are.
#include <oecore/crs/crs.h>

#include <algorithm>
#include <cmath>

namespace {

// Moves x by whole widths to within half a width of the reference.
double nearestCopy(double x, double reference, double width) { return x - std::round((x - reference) / width) * width; }

bool isClosed(const OmbPointArray& ring) { return ring.size() > 1 && ring.front() == ring.back(); }

// Sutherland-Hodgman against one vertical line: keeps the side where
// side * (x - edge) >= 0.
OmbPointArray clipAtX(const OmbPointArray& ring, double edge, double side) {
    OmbPointArray out;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const OmbPoint& a = ring[i];
        const OmbPoint& b = ring[(i + 1) % n];
        const bool aIn = side * (a.x - edge) >= 0, bIn = side * (b.x - edge) >= 0;
        if (aIn) out.push_back(a);
        if (aIn != bIn) {
            const double t = (edge - a.x) / (b.x - a.x);
            out.push_back({edge, a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        }
    }
    return out;
}

}  // namespace

bool OmbCrs::cutLineSegmentAtCyclicBorder(const OmbPoint& a, const OmbPoint& b, OmbPoint& leaving,
                                          OmbPoint& entering) const {
    double west, width;
    if (!cyclicWorld(west, width)) return false;
    const OmbPoint from(normalizeCyclicEasting(a.x), a.y, a.z), to(normalizeCyclicEasting(b.x), b.y, b.z);
    if (std::fabs(to.x - from.x) <= width / 2) return false;
    // b as seen from a along the short way, beyond the edge on a's side.
    const double toX = nearestCopy(to.x, from.x, width);
    const double border = toX < from.x ? west : west + width;
    const double t = (border - from.x) / (toX - from.x);
    const double y = from.y + t * (to.y - from.y), z = from.z + t * (to.z - from.z);
    leaving = {border, y, z};
    entering = {border == west ? west + width : west, y, z};
    return true;
}

std::vector<OmbPointArray> OmbCrs::clipLineByCyclicBorderX(const OmbPointArray& line) const {
    std::vector<OmbPointArray> pieces(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        OmbPoint leaving, entering;
        if (i > 0 && cutLineSegmentAtCyclicBorder(line[i - 1], line[i], leaving, entering)) {
            pieces.back().push_back(leaving);
            pieces.emplace_back();
            pieces.back().push_back(entering);
        }
        OmbPoint p = line[i];
        adjustPoint(p);
        pieces.back().push_back(p);
    }
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
}

bool OmbCrs::correctPolygonIfInsideOut(OmbPointArray& ring) const {
    double west, width;
    if (!cyclicWorld(west, width) || ring.size() < 3) return false;
    const OmbPointArray& in = ring;  // reads leave shared storage shared
    const bool closed = isClosed(in);
    const std::size_t n = closed ? in.size() - 1 : in.size();
    OmbPointArray continuous;
    continuous.push_back(in[0]);
    double x = in[0].x;
    bool jumped = false;
    for (std::size_t i = 1; i < n; ++i) {
        OmbPoint p = in[i];
        p.x = x = nearestCopy(p.x, x, width);
        jumped |= p.x != in[i].x;
        continuous.push_back(p);
    }
    // Where the closing edge leads: the start again, or a world away from it
    // for a ring round a pole.
    OmbPoint start = in[0];
    start.x = nearestCopy(start.x, x, width);
    const bool aroundPole = start.x != in[0].x;
    if (!jumped && !aroundPole) return false;
    if (aroundPole) {
        const OmbRect world = bounds();
        const double pole = start.x > in[0].x ? world.ymax : world.ymin;
        continuous.push_back(start);
        continuous.push_back({start.x, pole, start.z});
        continuous.push_back({in[0].x, pole, in[0].z});
    }
    if (closed) continuous.push_back(in[0]);
    ring = continuous;
    return true;
}

std::vector<OmbPointArray> OmbCrs::clipPolygonByCyclicBorder(const OmbPointArray& ring) const {
    double west, width;
    if (!cyclicWorld(west, width) || ring.size() < 3) return {ring};
    OmbPointArray corrected = ring;
    correctPolygonIfInsideOut(corrected);
    double xmin = corrected[0].x, xmax = xmin;
    for (const OmbPoint& p : corrected) xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
    std::vector<OmbPointArray> pieces;
    // Cut into the copies of the world the ring reaches, each moved home.
    const long first = std::lround(std::floor((xmin - west) / width));
    const long last = std::lround(std::ceil((xmax - west) / width)) - 1;
    for (long k = first; k <= last; ++k) {
        const double edge = west + k * width;
        OmbPointArray piece = clipAtX(clipAtX(corrected, edge, 1), edge + width, -1);
        if (piece.size() < 3) continue;
        for (OmbPoint& p : piece) p.x -= k * width;
        if (!isClosed(piece)) piece.push_back(piece[0]);
        pieces.push_back(piece);
    }
    return pieces;
}
