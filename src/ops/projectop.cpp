/*
 * Reprojects each input feature into the layer's coordinate system and hands the resulting pieces
 * out one at a time. doPrepare records the target system and resets the piece queue and the skip
 * counter before preparing the input. doGet first drains queued pieces, then pulls input features
 * until one converts. A feature that fails to convert is dropped. Empty holders, and every holder
 * when the layer has no system, pass through unprojected.
 */
#include <oecore/core/log.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/ops/projectop.h>

OMB_DEFINE_ENGINE_CLASS(OmbProjectOp, OmbUnaryOp, "ProjectOperator", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbProjectOp)

OMB_DESCRIBE_CLASS(OmbProjectOp) {
    d.object<OmbProjectParams>(
        "ProjectParameters", [](const OmbProjectOp& o) { return o.projectParameters(); },
        [](OmbProjectOp& o, const OmbRef<OmbProjectParams>& v) { o.projectParameters(v); });
}

OmbProjectOp::OmbProjectOp() : params_(new OmbProjectParams) {}

OmbProjectOp::OmbProjectOp(const OmbRef<OmbOperator>& input) : OmbUnaryOp(input), params_(new OmbProjectParams) {}

OmbProjectOp::OmbProjectOp(const OmbProjectOp& other) : OmbUnaryOp(other), params_(other.params_->clone()) {}

void OmbProjectOp::projectParameters(const OmbRef<OmbProjectParams>& params) {
    // A null argument is replaced by fresh default parameters, which keeps params_ non-null for
    // doGet and the copy constructor.
    params_ = params ? params : OmbRef<OmbProjectParams>(new OmbProjectParams);
}

void OmbProjectOp::doPrepare(const OmbRef<const OmbLayerInfo>& layerInfo, const OmbRef<Ids>& ids,
                             const OmbEngineObject*) {
    target_ = layerInfo->crs;
    pieces_.clear();
    skipped_ = 0;
    requiredInput().prepare(layerInfo, ids, this);
}

bool OmbProjectOp::doGet(OmbGeoHolder& holder, const OmbEngineObject*) {
    // Pieces left over from a feature that converted into several are delivered before the input
    // is read again.
    if (pieces_.next(holder)) return true;
    while (requiredInput().get(holder, this)) {
        const OmbRef<OmbFeature>& source = holder.geoReadOnly();
        if (!source || !target_) return true;
        std::vector<OmbRef<OmbFeature>> converted;
        if (!holder.geoReadWrite()->projectTo(target_.get(), converted, params_.get(), true) || converted.empty()) {
            // The post-increment logs only the first failed conversion after each prepare; later
            // failures are only counted.
            if (skipped_++ == 0) {
                OmbStringBuilder message;
                message << "ProjectOperator " << name() << ": a feature (goid " << source->iid()
                        << ") does not convert into " << target_->name() << " and is skipped";
                OmbLog::debug(message.str());
            }
            continue;
        }
        holder.projParams(params_);
        return pieces_.start(holder, converted);
    }
    return false;
}
