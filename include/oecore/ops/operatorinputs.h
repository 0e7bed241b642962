// The input bases of operators: one input (OmbUnaryOp), a fixed number of
// inputs (OmbNaryOp), or a list read one after the other (OmbFunnelOp).
// Each claims its inputs (see OmbOperator) and lets them go when they are
// replaced or the operator goes. Copies copy the inputs through the
// OmbOperatorMap of the copy in progress.
#pragma once

#include <oecore/core/refvec.h>
#include <oecore/ops/operator.h>

class OmbUnaryOp : public OmbOperator {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    ~OmbUnaryOp() override;

    const OmbRef<OmbOperator>& input() const noexcept { return input_; }
    // OmbXSharingViolation ("input") when another consumer has op.
    void input(const OmbRef<OmbOperator>& op);

    const OmbRef<OmbOperator>& getInputAt(unsigned index) const override;
    unsigned nrOfInputs() const override { return 1; }

protected:
    OmbUnaryOp() = default;
    explicit OmbUnaryOp(const OmbRef<OmbOperator>& input) { this->input(input); }
    // For operators that serve several readers at once (see OmbOperator).
    explicit OmbUnaryOp(bool severalReaders) : OmbOperator(severalReaders) {}
    OmbUnaryOp(const OmbUnaryOp& other);

    // The input, or OmbXOperatorInputMissing naming this operator.
    OmbOperator& requiredInput() const;

private:
    OmbRef<OmbOperator> input_;
};

class OmbNaryOp : public OmbOperator {
    OMB_DECLARE_ENGINE_CLASS()

public:
    ~OmbNaryOp() override;

    // OmbXSharingViolation ("input") when another consumer has op; a range
    // error past the inputs.
    void setInputAt(unsigned index, const OmbRef<OmbOperator>& op);
    const OmbRef<OmbOperator>& getInputAt(unsigned index) const override;
    unsigned nrOfInputs() const override { return unsigned(inputs_.size()); }
    // Whether input index may be missing; none may by default.
    virtual bool canBeNull(unsigned) const { return false; }

protected:
    explicit OmbNaryOp(unsigned inputCount) : inputs_(inputCount) {}
    OmbNaryOp(const OmbNaryOp& other);

    // OmbXOperatorInputMissing for a missing input that may not be.
    void checkInputs() const;
    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;

private:
    std::vector<OmbRef<OmbOperator>> inputs_;
};

class OmbFunnelOp : public OmbOperator {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    using Inputs = OmbRefVec<OmbOperator>;

    OmbFunnelOp() = default;
    ~OmbFunnelOp() override;
    OmbFunnelOp* clone() const override { return new OmbFunnelOp(*this); }

    // Change the inputs through addInput and inputs(list), which claim
    // them; the list is for reading.
    const OmbRef<Inputs>& inputs() const noexcept { return inputs_; }
    // Claims every operator of the list, or none (OmbXSharingViolation).
    void inputs(const OmbRef<Inputs>& list);
    void addInput(const OmbRef<OmbOperator>& op);
    std::size_t currentInput() const noexcept { return current_; }

    const OmbRef<OmbOperator>& getInputAt(unsigned index) const override;
    unsigned nrOfInputs() const override { return unsigned(inputs_->size()); }

protected:
    OmbFunnelOp(const OmbFunnelOp& other);

    // OmbXOperatorInputMissing for a missing input.
    void checkInputs() const;
    void doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                   const OmbEngineObject* caller) override;
    bool doGet(OmbGeoHolder& holder, const OmbEngineObject* caller) override;
    void doLayerCompleted() override;
    void doUpdateCompleted() override;

private:
    void releaseAll();

    OmbRef<Inputs> inputs_{new Inputs};
    std::size_t current_ = 0;
};
