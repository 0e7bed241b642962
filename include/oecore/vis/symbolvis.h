// OmbSymbolVis ("SymbolVisualizer"): a symbol at each insert position of
// the feature (see OmbPointVis), its hot spot on the position, turned and
// scaled as the placement says. Without a Symbol, or when the feature's
// symbol string names none or its file does not load, it draws
// "Symbols.dot".
#pragma once

#include <oecore/vis/pointvis.h>
#include <oecore/vis/symbol.h>

class OmbSymbolVis : public OmbPointVis {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbSymbolVis() = default;
    OmbSymbolVis(const OmbSymbolVis& other) = default;
    OmbSymbolVis(const OmbSymbolVis& a, const OmbSymbolVis& b);
    OmbSymbolVis* clone() const override { return new OmbSymbolVis(*this); }

    OmbRef<OmbSGNode2> presentAt(const OmbFeature& feature, const OmbInsertPos& position,
                                 const OmbReadOnlyAttributes& attributes,
                                 const OmbCreatePresParams& params) const override;
    OmbRef<OmbVisualizerBase> merge(const OmbVisualizerBase* other, bool extended) const override;
    OmbPresType presentationObjectType() const override { return OmbPresType::Symbol; }
    OmbColor defaultColor() const override { return {0, 0, 0, 255}; }

    OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>> symbol;
};
