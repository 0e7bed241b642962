/*
 * Saves one feature to a byte stream and reads it back in a little-endian binary layout: four
 * magic bytes, a version byte, a flags byte, the 64-bit goid, the geometry, then the attributes if
 * the flags say so. Writer and Reader wrap the streams and throw at the first write or read that
 * falls short, so neither side goes on with a half-written or half-read value.
 * writeGeometry/readGeometry and writeAttributes/readAttributes must mirror each other field for
 * field and in the same order. Only the counts in front of lists and strings mark where a field
 * ends.
 */
#include <oecore/core/exception.h>
#include <oecore/geometry/featurearchive.h>
#include <oecore/geometry/meshgeometry.h>
#include <oecore/geometry/pointgeometry.h>
#include <oecore/geometry/polygongeometry.h>

#include <bit>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

// Compared byte for byte on reading; a stream whose first four bytes differ is rejected before
// anything else is read.
constexpr char magic[4] = {'O', 'M', 'B', 'F'};
// Reading accepts only this exact value, so a stream with any other version byte is refused
// whichever side of this value it lies.
constexpr std::uint8_t version = 1;
// Bit flags OR-ed into the byte after the version: 1 says attributes follow the geometry, 2
// carries the feature's read-only state. A read-only feature saved with attributes writes 3.
constexpr std::uint8_t withAttributes = 1, wasReadOnly = 2;
// Counts are read in slices of this many, so that a corrupt count meets the
// end of the stream before it can claim much memory.
constexpr std::uint32_t slice = 1 << 16;

// Turns numbers, strings and points into bytes on an ostream in little-endian order. Every write
// goes through bytes, which throws FeatureArchiveWriteError as soon as the stream reports failure.
class Writer {
public:
    explicit Writer(std::ostream& out) : out_(out) {}

    void u8(std::uint8_t v) { bytes(&v, 1); }
    void u32(std::uint32_t v) { little(v); }
    void u64(std::uint64_t v) { little(v); }
    // A double is written as its raw 64-bit pattern, so NaN payloads and negative zero come back
    // exactly as they went in.
    void f64(double v) { little(std::bit_cast<std::uint64_t>(v)); }
    // A 32-bit count taken from s.size(), then that many bytes from the UTF-8 data, with no
    // terminator.
    void text(const OmbString& s) {
        u32(count(s.size()));
        bytes(s.dataUtf8(), s.size());
    }
    // Three doubles in the order x, y, z. The comma operator fixes this left-to-right order, which
    // Reader::point relies on.
    void point(const OmbPoint& p) { f64(p.x), f64(p.y), f64(p.z); }
    void points(const OmbPointArray& points) {
        u32(count(points.size()));
        for (const OmbPoint& p : points) point(p);
    }
    // Narrows a size to the 32-bit count field and throws rather than wrapping. Without the check,
    // a list of exactly 2^32 items would be written with count 0, and the reader would misparse
    // everything after it.
    static std::uint32_t count(std::size_t n) {
        if (n > 0xffffffffu) fail("more than 2^32 items in one list");
        return static_cast<std::uint32_t>(n);
    }
    [[noreturn]] static void fail(const char* what) { OMB_THROW(FeatureArchiveWriteError, "stream", what); }

private:
    template <class T>
    void little(T v) {
        unsigned char b[sizeof(T)];
        // Byte i takes bits 8i to 8i+7, so 0x01020304 goes out as 04 03 02 01 whatever the host
        // byte order is.
        for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        bytes(b, sizeof(T));
    }
    void bytes(const void* data, std::size_t n) {
        out_.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
        if (!out_) fail("the stream refused the bytes");
    }

    std::ostream& out_;
};

// Mirror of Writer. Every read goes through bytes, which throws StreamError when fewer bytes
// arrive than were asked for, so a truncated stream never yields a partly filled value.
class Reader {
public:
    explicit Reader(std::istream& in) : in_(in) {}

    std::uint8_t u8() {
        std::uint8_t v;
        bytes(&v, 1);
        return v;
    }
    std::uint32_t u32() { return little<std::uint32_t>(); }
    std::uint64_t u64() { return little<std::uint64_t>(); }
    double f64() { return std::bit_cast<double>(little<std::uint64_t>()); }
    OmbString text() {
        std::string s;
        // The string grows one slice at a time, and each slice is read before the next resize. A
        // corrupt count near 4 billion on a short stream therefore fails after at most 65536 bytes
        // more than the stream holds, instead of allocating gigabytes first.
        for (std::uint32_t left = u32(); left > 0;) {
            const std::uint32_t n = std::min(left, slice);
            const std::size_t at = s.size();
            s.resize(at + n);
            bytes(s.data() + at, n);
            left -= n;
        }
        return OmbString(s);
    }
    OmbPoint point() {
        // Coordinates come off the stream in the order x, y, z, matching Writer::point.
        const double x = f64(), y = f64();
        return {x, y, f64()};
    }
    OmbPointArray points() {
        OmbPointArray points;
        const std::uint32_t n = u32();
        // The reservation is capped at one slice and longer lists grow by push_back, so a huge
        // corrupt count hits the end of the stream before memory is committed.
        points.reserve(std::min(n, slice));
        for (std::uint32_t i = 0; i < n; ++i) points.push_back(point());
        return points;
    }
    [[noreturn]] static void fail(const char* what) { OMB_THROW(StreamError, "a feature archive", what); }

private:
    template <class T>
    T little() {
        unsigned char b[sizeof(T)];
        bytes(b, sizeof(T));
        T v = 0;
        // Each byte is cast to T before shifting. A shift of up to 56 bits on the promoted int
        // would otherwise lose the high bytes.
        for (std::size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(b[i]) << (8 * i);
        return v;
    }
    void bytes(void* data, std::size_t n) {
        in_.read(static_cast<char*>(data), static_cast<std::streamsize>(n));
        // gcount is what read actually delivered. Any shortfall, including a stream already at its
        // end, throws.
        if (static_cast<std::size_t>(in_.gcount()) != n) fail("it ends in the middle of a feature");
    }

    std::istream& in_;
};

// Writes the type byte, then a body chosen by the geometry's dynamic class. A point gets three
// coordinates, a line its closed flag and points, a polygon its long-edge flag, ring count and
// each ring's points, and a mesh its points followed by its triangle index list. Any other class
// throws, after the type byte has already been written.
void writeGeometry(Writer& w, const OmbGeometry& geometry) {
    w.u8(geometry.type());
    if (const auto* point = dynamic_cast<const OmbPointGeometry*>(&geometry)) {
        w.point(point->point());
    } else if (const auto* line = dynamic_cast<const OmbLineGeometry*>(&geometry)) {
        w.u8(line->closed() ? 1 : 0);
        w.points(line->points());
    } else if (const auto* polygon = dynamic_cast<const OmbPolygonGeometry*>(&geometry)) {
        w.u8(polygon->mayHaveLongEdges() ? 1 : 0);
        w.u32(Writer::count(polygon->ringCount()));
        for (std::size_t i = 0; i < polygon->ringCount(); ++i) w.points(polygon->points(i));
    } else if (const auto* mesh = dynamic_cast<const OmbMeshGeometry*>(&geometry)) {
        w.points(mesh->points());
        w.u32(Writer::count(mesh->triangles().size()));
        for (const std::uint32_t index : mesh->triangles()) w.u32(index);
    } else {
        Writer::fail("raster geometries are not archived");
    }
}

// Dispatches on the type byte and rebuilds the geometry in the same field order writeGeometry
// used; an unknown type byte throws StreamError. Polygon rings are added in stream order, so ring
// 0 stays the outline.
OmbRef<OmbGeometry> readGeometry(Reader& r) {
    switch (r.u8()) {
        case OmbGeometry::Point: return OmbRef<OmbGeometry>(new OmbPointGeometry(r.point()));
        case OmbGeometry::Line: {
            const bool closed = r.u8() != 0;
            return OmbRef<OmbGeometry>(new OmbLineGeometry(r.points(), closed));
        }
        case OmbGeometry::Polygon: {
            const bool longEdges = r.u8() != 0;
            const OmbRef<OmbPolygonGeometry> polygon(new OmbPolygonGeometry);
            for (std::uint32_t rings = r.u32(); rings > 0; --rings) polygon->addRing(r.points());
            polygon->mayHaveLongEdges(longEdges);
            return polygon;
        }
        case OmbGeometry::Mesh: {
            const OmbPointArray points = r.points();
            std::vector<std::uint32_t> triangles;
            // Each triangle entry is one raw u32 index, read count times. Nothing here checks the
            // indices against the point count.
            for (std::uint32_t n = r.u32(); n > 0; --n) triangles.push_back(r.u32());
            return OmbRef<OmbGeometry>(new OmbMeshGeometry(points, std::move(triangles)));
        }
        default: Reader::fail("its geometry type is unknown");
    }
}

// Writes the entry count, then for each entry its key name as text, its type byte and a value
// whose shape depends on the type. Keys and atom values go out as names rather than OmbAtom
// numbers, and readAttributes maps them back with OmbAtoms::atom.
void writeAttributes(Writer& w, const OmbAttributeSet& attributes) {
    w.u32(Writer::count(attributes.size()));
    attributes.forEach([&w](OmbAtom key, const OmbAttributeValue& v) {
        w.text(OmbAtoms::name(key));
        w.u8(static_cast<std::uint8_t>(v.type()));
        switch (v.type()) {
            // The signed value is cast to u64 bit for bit, and readAttributes casts it back, so
            // negative numbers round-trip.
            case OmbAttributeInt64: w.u64(static_cast<std::uint64_t>(v.asInt64())); break;
            case OmbAttributeAtom: w.text(OmbAtoms::name(v.asAtom())); break;
            case OmbAttributeDouble: w.f64(v.asDouble()); break;
            case OmbAttributeString: w.text(v.asString()); break;
            case OmbAttributeBool: w.u8(v.asBool() ? 1 : 0); break;
            case OmbAttributeEmpty: break;
        }
    });
}

// Reads entries until the stored count is used up. Empty key names and empty atom values throw. An
// Empty-typed entry consumes its name and type but stores nothing. Any other type byte throws
// StreamError.
OmbRef<OmbAttributeSet> readAttributes(Reader& r) {
    OmbRef<OmbAttributeSet> attributes(new OmbAttributeSet);
    for (std::uint32_t n = r.u32(); n > 0; --n) {
        const OmbString name = r.text();
        if (name.empty()) Reader::fail("an attribute has no name");
        const OmbAtom key = OmbAtoms::atom(name);
        switch (r.u8()) {
            case OmbAttributeInt64: attributes->set(key, static_cast<std::int64_t>(r.u64())); break;
            case OmbAttributeAtom: {
                const OmbString atom = r.text();
                if (atom.empty()) Reader::fail("an atom value is empty");
                attributes->set(key, static_cast<unsigned long>(OmbAtoms::atom(atom)));
                break;
            }
            case OmbAttributeDouble: attributes->set(key, r.f64()); break;
            case OmbAttributeString: attributes->set(key, r.text()); break;
            case OmbAttributeBool: attributes->setBool(key, r.u8() != 0); break;
            case OmbAttributeEmpty: break;
            default: Reader::fail("an attribute type is unknown");
        }
    }
    return attributes;
}

}  // namespace

// Writes the header, the feature's goid, its geometry, and its attributes only in WithAttributes
// mode. The read-only bit is saved in either mode. The dataset id and CRS are not written;
// Omb_featureFromStream takes them from its caller.
void Omb_saveFeature(const OmbFeature& feature, std::ostream& out, OmbFeatureSaveMode mode) {
    Writer w(out);
    for (const char c : magic) w.u8(static_cast<std::uint8_t>(c));
    w.u8(version);
    const bool attributes = mode == OmbFeatureSaveMode::WithAttributes;
    w.u8(static_cast<std::uint8_t>((attributes ? withAttributes : 0) | (feature.isReadOnly() ? wasReadOnly : 0)));
    w.u64(feature.id().goid);
    writeGeometry(w, *feature.geometry());
    if (attributes) writeAttributes(w, *feature.attributes());
}

OmbRef<OmbFeature> Omb_featureFromStream(std::istream& in, const OmbRef<OmbCrs>& crs, std::uint64_t dsid) {
    Reader r(in);
    char head[4];
    // The header is read one byte at a time through Reader, so a stream shorter than four bytes
    // throws StreamError rather than leaving head unset.
    for (char& c : head) c = static_cast<char>(r.u8());
    if (std::memcmp(head, magic, 4) != 0) Reader::fail("it does not start with \"OMBF\"");
    if (r.u8() != version) Reader::fail("its version is not 1");
    // Only the two known bits are tested. When bit 1 is clear, no attribute data is read and the
    // feature gets a null attribute set.
    const std::uint8_t flags = r.u8();
    const std::uint64_t goid = r.u64();
    const OmbRef<OmbGeometry> geometry = readGeometry(r);
    // A geoType saved with the attributes is the feature's own again.
    OmbRef<OmbAttributeSet> attributes = flags & withAttributes ? readAttributes(r) : OmbRef<OmbAttributeSet>();
    if (attributes) attributes->remove(OmbAttributeSet::geoTypeKey);
    return OmbRef<OmbFeature>(new OmbFeature(geometry, crs, attributes, OmbId(dsid, goid), flags & wasReadOnly));
}

// Both members only forward to the free functions above, which hold the format.
void OmbFeature::save(std::ostream& out, OmbFeatureSaveMode mode) const { Omb_saveFeature(*this, out, mode); }

OmbRef<OmbFeature> OmbFeature::fromStream(std::istream& in, const OmbRef<OmbCrs>& crs, std::uint64_t dsid) {
    return Omb_featureFromStream(in, crs, dsid);
}
