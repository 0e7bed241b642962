// Text to number and bool, as configuration files write them: numbers in the
// classic C locale, leading white space skipped and nothing allowed after the
// number; bools exactly "true" or "false".
#pragma once

#include <oecore/core/refcnt.h>
#include <oecore/core/string.h>

#include <vector>

bool parseInt(const OmbString& text, long long& out);
bool parseFloat(const OmbString& text, float& out);
bool parseDouble(const OmbString& text, double& out);
bool parseBool(const OmbString& text, bool& out);
// "x1,y1,..." as finite numbers separated by commas; false for anything
// else.
bool parseNumberList(const OmbString& text, std::vector<double>& out);
// Numbers as parseNumberList reads them, as configuration files write
// doubles.
OmbString numberListText(const std::vector<double>& values);

// The configuration text of a boxed plain value (String, int, double in its
// shortest exact form, bool); false for any other object.
bool boxedValueText(const OmbRefCnt& box, OmbString& out);
