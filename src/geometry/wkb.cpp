/*
 * Reads well-known binary geometry, including the EWKB flag bits and the ISO thousands codes for Z
 * and M, into engine geometries. WkbReader moves a cursor through the byte buffer. geometry()
 * reads one header, which sets the byte order and the number of ordinates per point, then reads
 * the body. Each collection part is read recursively with its own header and is flattened into the
 * same output vector. Empty or degenerate parts give no geometry, and any malformed input throws
 * an IOException naming the byte offset.
 */
#include <oecore/core/exception.h>
#include <oecore/geometry/linegeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>
#include <oecore/geometry/wkb.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

class WkbReader {
public:
    WkbReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void geometry(std::vector<OmbRef<OmbGeometry>>& out, int depth) {
        // Nested collections recurse once per level, so the depth cap bounds the recursion however
        // the bytes are built.
        if (depth > 32) fail("nesting deeper than 32 levels");
        // Each header, including each part of a collection, sets the byte order, dimensions_ and
        // hasZ_ afresh, so parts may differ from their parent.
        littleEndian_ = byte() == 1;
        std::uint32_t type = u32();
        // EWKB flags, then ISO's thousands.
        bool hasZ = type & 0x80000000u, hasM = type & 0x40000000u;
        // The SRID is read only to move past it and is not kept.
        if (type & 0x20000000u) u32();  // the SRID
        type &= 0x0fffffffu;
        // Example: type 3002 gives 3002 / 1000 = 3, so both Z and M are set, and 3002 % 1000 = 2
        // makes it a line string with four ordinates per point.
        if (type >= 1000 && type < 4000) {
            hasZ = hasZ || type / 1000 == 1 || type / 1000 == 3;
            hasM = hasM || type / 1000 == 2 || type / 1000 == 3;
            type %= 1000;
        }
        // The dimension count sets the bytes per point (8 each), which points() uses to bound its
        // counts.
        dimensions_ = 2 + (hasZ ? 1 : 0) + (hasM ? 1 : 0);
        hasZ_ = hasZ;
        switch (type) {
            case 1: {
                const OmbPoint p = point();
                // A point whose x or y is NaN adds no geometry.
                if (!std::isnan(p.x) && !std::isnan(p.y)) out.emplace_back(new OmbPointGeometry(p));
                return;
            }
            case 2: {
                OmbPointArray line = points();
                // A line with fewer than two points adds no geometry.
                if (line.size() >= 2) out.emplace_back(new OmbLineGeometry(line));
                return;
            }
            case 3: {
                // Each ring needs at least the 4 bytes of its own point count.
                const std::uint32_t count = counted(4);
                std::vector<OmbPointArray> rings;
                for (std::uint32_t i = 0; i < count; ++i) {
                    OmbPointArray ring = points();
                    // A closing point that repeats the first in x and y is dropped. Rings left
                    // with fewer than three points are skipped, and a polygon with no rings left
                    // adds nothing.
                    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
                        ring.pop_back();
                    if (ring.size() >= 3) rings.push_back(std::move(ring));
                }
                if (!rings.empty()) out.emplace_back(new OmbPolygonGeometry(rings));
                return;
            }
            case 4:
            case 5:
            case 6:
            case 7: {
                // Each part is a geometry of its own, with its own header.
                const std::uint32_t count = counted(5);
                for (std::uint32_t i = 0; i < count; ++i) geometry(out, depth + 1);
                return;
            }
            // fail never returns, so control does not fall out of the switch.
            default: fail(("geometry type " + std::to_string(type) + " is not known").c_str());
        }
    }

    std::size_t position() const noexcept { return at_; }

private:
    [[noreturn]] void fail(const char* reason) const {
        OMB_THROW(IOException, OmbString("Not well-known binary at byte " + std::to_string(at_) + ": " + reason));
    }
    void take(void* out, std::size_t bytes) {
        // The test is written as a subtraction, and at_ never passes size_, so it cannot overflow.
        if (bytes > size_ - at_) fail("the bytes end too soon");
        std::memcpy(out, data_ + at_, bytes);
        at_ += bytes;
    }
    std::uint8_t byte() {
        std::uint8_t b;
        take(&b, 1);
        // byte() reads only the byte-order marker, so any value other than 0 or 1 is rejected.
        if (b > 1) fail("the byte order is neither 0 nor 1");
        return b;
    }
    std::uint32_t u32() {
        std::uint8_t b[4];
        take(b, 4);
        // Example: the bytes 02 00 00 00 read little-endian give 2, and read big-endian give
        // 0x02000000.
        return littleEndian_ ? std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                                   std::uint32_t(b[3]) << 24
                             : std::uint32_t(b[3]) | std::uint32_t(b[2]) << 8 | std::uint32_t(b[1]) << 16 |
                                   std::uint32_t(b[0]) << 24;
    }
    double f64() {
        std::uint8_t b[8];
        take(b, 8);
        // Big-endian input is reversed so that the bytes match the in-memory layout the memcpy
        // expects.
        if (!littleEndian_)
            for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
        double value;
        std::memcpy(&value, b, 8);
        return value;
    }
    // A count of items of at least minimumBytes each that the bytes left can hold.
    std::uint32_t counted(std::size_t minimumBytes) {
        const std::uint32_t count = u32();
        // With 10 bytes left and 16 bytes per item, any count above 0 fails, so a large count
        // cannot reserve memory the input does not hold.
        if (count > (size_ - at_) / minimumBytes) fail("a count larger than the bytes can hold");
        return count;
    }
    OmbPoint point() {
        OmbPoint p;
        p.x = f64(), p.y = f64();
        if (hasZ_) p.z = f64();
        // The M ordinate is read only to move past it.
        for (int i = 2 + (hasZ_ ? 1 : 0); i < dimensions_; ++i) f64();  // M is not kept
        return p;
    }
    OmbPointArray points() {
        // Each point takes 8 bytes per ordinate, so a count is checked against what the remaining
        // bytes can hold before reserving.
        const std::uint32_t count = counted(std::size_t(8) * std::size_t(dimensions_));
        OmbPointArray out;
        out.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) out.push_back(point());
        return out;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool littleEndian_ = true;
    bool hasZ_ = false;
    int dimensions_ = 2;
};

}  // namespace

// Only one top-level geometry is read, and any bytes after it are ignored. The result may be empty
// when every part was degenerate.
std::vector<OmbRef<OmbGeometry>> Omb_geometriesFromWkb(const std::uint8_t* data, std::size_t size) {
    std::vector<OmbRef<OmbGeometry>> out;
    WkbReader reader(data, size);
    reader.geometry(out, 0);
    return out;
}
