// Where point visualizers place their symbols and labels on a geometry.
//
// OmbInsertPos: a point, a direction (radians; atan2(dy, dx) - pi/2 of the
// segment it lies on, or noDirection), the segment and the fraction along
// it. On lines (and polygon outlines) the Repeat mode says where:
//   Nodes        at every node
//   Node         at node At (negative counts from the end), a fraction
//                along the next segment for a fractional At
//   Interval     every At units along the line, the first at half of At
//   Distributed  as many whole intervals of At as fit, spread evenly over
//                the line; one at half the length of a shorter line
//   No, FarthestAtDirection  one, at half the line's length
// Points are their own position; AtCenter takes the centre of the bounds.
#pragma once

#include <oecore/config/classdescription.h>
#include <oecore/geometry/geometry.h>

#include <vector>

enum class OmbRepeat : int { Nodes = 0, Node = 1, Interval = 2, No = 3, Distributed = 4, FarthestAtDirection = 5 };
OMB_DESCRIBE_ENUM(
    OmbRepeat, "Repeat",
    {{"Nodes", 0}, {"Node", 1}, {"Interval", 2}, {"No", 3}, {"Distributed", 4}, {"FarthestAtDirection", 5}})

enum class OmbRotationMode : int { Fixed = 0, Rotated = 1, Up = 2, FlipUp = 3, FixedToView = 4 };
OMB_DESCRIBE_ENUM(OmbRotationMode, "RotationMode",
                  {{"Fixed", 0}, {"Rotated", 1}, {"Up", 2}, {"FlipUp", 3}, {"FixedToView", 4}})

struct OmbInsertPos {
    static constexpr double noDirection = -1e99;

    OmbPoint point;
    double direction = noDirection;
    std::size_t segment = 0;
    double fraction = 0;
};

// at is a node number for Node and a length in the geometry's units for
// Interval and Distributed.
std::vector<OmbInsertPos> Omb_insertPositions(const OmbGeometry& geometry, OmbRepeat repeat, double at, bool atCenter);
