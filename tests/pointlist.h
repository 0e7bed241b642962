// Point arrays written as lists, for geometry in tests.
#pragma once

#include <oecore/linalg/pointarray.h>

#include <initializer_list>

inline OmbPointArray points(std::initializer_list<OmbPoint> list) {
    OmbPointArray out;
    for (const OmbPoint& p : list) out.push_back(p);
    return out;
}
