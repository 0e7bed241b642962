/*
 * Branch nodes keep a list of children and report the union of their bounds, and each node kind's
 * accept calls the visitor overload for its own type.
 */
#include <oecore/sg/visitor2.h>

void OmbSGBranchNode2::addChild(const OmbRef<OmbSGNode2>& child) {
    // Null children are dropped, so the loops over children need no null checks.
    if (child) children_.push_back(child);
}

OmbRect OmbSGBranchNode2::bounds2() const {
    OmbRect box = OmbRect::invalid();
    for (const OmbRef<OmbSGNode2>& child : children_)
        if (const OmbRect b = child->bounds2(); !b.isInvalid()) box.bounds(b);
    return box;
}

void OmbSGBranchNode2::accept(OmbAbstractVisitor2& visitor) { visitor.visit(*this); }
void OmbSGTransformNode2::accept(OmbAbstractVisitor2& visitor) { visitor.visit(*this); }
void OmbSGOffsetNode2::accept(OmbAbstractVisitor2& visitor) { visitor.visit(*this); }
void OmbSGLeafNode2::accept(OmbAbstractVisitor2& visitor) { visitor.visit(*this); }
void OmbSGRenderPassNode2::accept(OmbAbstractVisitor2& visitor) { visitor.visit(*this); }
void OmbSGFlushNode2::accept(OmbAbstractVisitor2& visitor) { visitor.visit(*this); }
