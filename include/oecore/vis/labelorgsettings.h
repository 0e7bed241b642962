// How a point visualizer's labels compete for space when a label
// organizing layer places them: OmbLabelOrganizingSettings
// ("LabelOrganizingSettings", every property an attribute variable) is
// resolved per feature into an OmbLabelOrganizeParams record.
//
// Count is the number of alternative positions tried besides the label's
// own. Counts from 1 000 000 carry a mode: 1 000 000 + n is mode A with n
// alternatives, 2 000 000 + n mode B (the label is not placed; all its
// candidates are shown, for tuning the settings). A label that neither
// removes conflicts nor duplicates and has no alternatives is placed before
// all others and never displaced.
#pragma once

#include <oecore/attr/atoms.h>
#include <oecore/attr/attributevariable.h>

#include <cstdint>

class OmbLabelOrganizeParams : public OmbRefCnt {
public:
    bool modeA = false;
    bool modeB = false;
    // The attribute whose value identifies duplicates; 0 for none.
    OmbAtom duplicateAttribute = 0;
    std::uint16_t count = 4;
    // Largest displacement of an alternative position, pixels.
    double dx = 10;
    double dy = 10;
    // Higher is placed earlier.
    double priority = 0;
    // Largest turn of a line under text that follows it, degrees; 0 for
    // any.
    double maximumTextCurvature = 0;
    bool removeConflicts = true;
    bool removeDuplicates = true;
    bool removeOffScreen = false;

    bool enabled() const noexcept { return count > 0 || removeConflicts || removeDuplicates; }
};

class OmbLabelOrganizingSettings : public OmbEngineObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLabelOrganizingSettings* clone() const override { return new OmbLabelOrganizingSettings(*this); }

    // Fills params from the variables resolved against the attributes;
    // false when one has no value.
    bool value(const OmbReadOnlyAttributes& attributes, OmbLabelOrganizeParams& params) const;

    // Null while not given (the defaults above).
    OmbRef<OmbAttributeVariable<std::int64_t>> count;
    OmbRef<OmbAttributeVariable<OmbString>> duplicateAttribute;
    OmbRef<OmbAttributeVariable<double>> dx;
    OmbRef<OmbAttributeVariable<double>> dy;
    OmbRef<OmbAttributeVariable<double>> maximumTextCurvature;
    OmbRef<OmbAttributeVariable<double>> priority;
    OmbRef<OmbAttributeVariable<bool>> removeConflicts;
    OmbRef<OmbAttributeVariable<bool>> removeDuplicates;
    OmbRef<OmbAttributeVariable<bool>> removeOffScreen;
};
