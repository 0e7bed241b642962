// Double dispatch over the geometry kinds: a geometry's applyVisitor calls
// the visit operation for its kind. The multi kinds visit their parts
// unless a visitor handles them itself.
#pragma once

class OmbPointGeometry;
class OmbLineGeometry;
class OmbPolygonGeometry;
class OmbMeshGeometry;
class OmbRasterGeometry;
class OmbMultiPointGeometry;
class OmbMultiLineGeometry;
class OmbMultiPolygonGeometry;
class OmbMultiGeometry;

class OmbGeometryVisitor {
public:
    virtual ~OmbGeometryVisitor() = default;
    virtual void visit(const OmbPointGeometry&) {}
    virtual void visit(const OmbLineGeometry&) {}
    virtual void visit(const OmbPolygonGeometry&) {}
    virtual void visit(const OmbMeshGeometry&) {}
    virtual void visit(const OmbRasterGeometry&) {}
    virtual void visit(const OmbMultiPointGeometry& multi);
    virtual void visit(const OmbMultiLineGeometry& multi);
    virtual void visit(const OmbMultiPolygonGeometry& multi);
    virtual void visit(const OmbMultiGeometry& multi);
};
