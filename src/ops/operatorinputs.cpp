/*
 * Gives operators their inputs in three shapes: one input, a fixed set of indexed slots, and a
 * growable list read one input after another. Setting an input claims it, so it cannot belong to
 * another operator at the same time, and releases the input it replaces, and destructors release
 * them all. Copy constructors copy inputs through OmbOperatorMap so that inputs shared within a
 * copied graph stay shared in the copy.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/ops/operatorinputs.h>

#include <string>

OMB_DEFINE_ENGINE_CLASS(OmbUnaryOp, OmbOperator, "UnaryOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbUnaryOp)
OMB_DEFINE_ENGINE_CLASS(OmbNaryOp, OmbOperator, "NaryOperator", 0)
OMB_DEFINE_ENGINE_CLASS(OmbFunnelOp, OmbOperator, "FunnelOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbFunnelOp)

OMB_DESCRIBE_CLASS(OmbUnaryOp) {
    d.object<OmbOperator>(
        "Input", [](const OmbUnaryOp& o) { return o.input(); },
        [](OmbUnaryOp& o, const OmbRef<OmbOperator>& v) { o.input(v); });
}

OMB_DESCRIBE_CLASS(OmbFunnelOp) {
    d.collection<OmbFunnelOp::Inputs>(
        "Inputs", "OperatorCollection", [](const OmbFunnelOp& o) { return o.inputs(); },
        [](OmbFunnelOp& o, const OmbRef<OmbFunnelOp::Inputs>& v) { o.inputs(v); });
}

namespace {

[[noreturn]] void inputMissing(const OmbOperator& op) {
    // Names the operator, or uses its runtime class name when it has no name.
    OMB_THROW(OperatorInputMissing, op.name().empty() ? OmbString(op.myRuntimeClassName()) : op.name());
}

}  // namespace

// --- OmbUnaryOp -----------------------------------------------------------------

OmbUnaryOp::OmbUnaryOp(const OmbUnaryOp& other) : OmbOperator(other) {
    // Ensures a map is active for the whole copy, creating it here when this is the outermost
    // copy.
    const OmbOperatorMap::Copy copy;
    input(OmbOperatorMap::copyOfInput(other.input_));
}

OmbUnaryOp::~OmbUnaryOp() { releaseInput(input_); }

void OmbUnaryOp::input(const OmbRef<OmbOperator>& op) {
    // Without this check, setting the same input again would throw, because this operator already
    // owns it.
    if (op == input_) return;
    // The claim comes before the release, so if it throws the old input stays in place and owned.
    claimInput(op);
    releaseInput(input_);
    input_ = op;
}

const OmbRef<OmbOperator>& OmbUnaryOp::getInputAt(unsigned index) const {
    return index == 0 ? input_ : OmbOperator::getInputAt(index);
}

OmbOperator& OmbUnaryOp::requiredInput() const {
    if (!input_) inputMissing(*this);
    return *input_;
}

// --- OmbNaryOp ------------------------------------------------------------------

OmbNaryOp::OmbNaryOp(const OmbNaryOp& other) : OmbOperator(other), inputs_(other.inputs_.size()) {
    const OmbOperatorMap::Copy copy;
    // Slots start null and are filled through setInputAt, so each copied input is claimed.
    for (unsigned i = 0; i < inputs_.size(); ++i) setInputAt(i, OmbOperatorMap::copyOfInput(other.inputs_[i]));
}

OmbNaryOp::~OmbNaryOp() {
    for (const OmbRef<OmbOperator>& input : inputs_) releaseInput(input);
}

void OmbNaryOp::setInputAt(unsigned index, const OmbRef<OmbOperator>& op) {
    if (index >= inputs_.size())
        OMB_THROW(RangeError, OmbString(std::to_string(index)), OmbString("the inputs of ") + name(),
                  OmbString("below " + std::to_string(inputs_.size())));
    if (op == inputs_[index]) return;
    claimInput(op);
    releaseInput(inputs_[index]);
    inputs_[index] = op;
}

const OmbRef<OmbOperator>& OmbNaryOp::getInputAt(unsigned index) const {
    return index < inputs_.size() ? inputs_[index] : OmbOperator::getInputAt(index);
}

void OmbNaryOp::checkInputs() const {
    // A null slot is allowed only where canBeNull permits.
    for (unsigned i = 0; i < inputs_.size(); ++i)
        if (!inputs_[i] && !canBeNull(i)) inputMissing(*this);
}

void OmbNaryOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                          const OmbEngineObject* caller) {
    checkInputs();
    OmbOperator::doPrepare(layerInfo, ids, caller);
}

// --- OmbFunnelOp ----------------------------------------------------------------

OmbFunnelOp::OmbFunnelOp(const OmbFunnelOp& other) : OmbOperator(other) {
    const OmbOperatorMap::Copy copy;
    for (const OmbRef<OmbOperator>& input : *other.inputs_) addInput(OmbOperatorMap::copyOfInput(input));
}

OmbFunnelOp::~OmbFunnelOp() { releaseAll(); }

void OmbFunnelOp::releaseAll() {
    for (const OmbRef<OmbOperator>& input : *inputs_) releaseInput(input);
}

void OmbFunnelOp::inputs(const OmbRef<Inputs>& list) {
    // Claims every op into a new list first. If one claim fails, those already claimed are
    // released and the old inputs are kept.
    OmbRef<Inputs> claimed(new Inputs);
    try {
        if (list)
            for (const OmbRef<OmbOperator>& op : *list) {
                claimInput(op);
                claimed->add(op);
            }
    } catch (const OmbException&) {
        for (const OmbRef<OmbOperator>& op : *claimed) releaseInput(op);
        throw;
    }
    // The old inputs are released only after every claim has succeeded.
    releaseAll();
    inputs_ = claimed;
}

void OmbFunnelOp::addInput(const OmbRef<OmbOperator>& op) {
    claimInput(op);
    inputs_->add(op);
}

const OmbRef<OmbOperator>& OmbFunnelOp::getInputAt(unsigned index) const {
    return index < inputs_->size() ? inputs_->get(index) : OmbOperator::getInputAt(index);
}

void OmbFunnelOp::checkInputs() const {
    // A funnel input may never be null.
    for (const OmbRef<OmbOperator>& input : *inputs_)
        if (!input) inputMissing(*this);
}

void OmbFunnelOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                            const OmbEngineObject*) {
    checkInputs();
    // Reading restarts from the first input on each prepare.
    current_ = 0;
    for (const OmbRef<OmbOperator>& input : *inputs_) input->prepare(layerInfo, ids, this);
}

bool OmbFunnelOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    checkInputs();
    // current_ advances only when an input is exhausted, so the next call resumes where this one
    // stopped.
    for (; current_ < inputs_->size(); ++current_)
        if (inputs_->get(current_)->get(holder, this)) return true;
    return false;
}

void OmbFunnelOp::doLayerCompleted() {
    checkInputs();
    OmbOperator::doLayerCompleted();
}

void OmbFunnelOp::doUpdateCompleted() {
    checkInputs();
    OmbOperator::doUpdateCompleted();
}
