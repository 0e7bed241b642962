// OmbChangeCollector: gathers what memory data sets report (features
// inserted, removed and changed while their events are enabled) into an
// update region, so that a view redraws only the pixels that changed:
//
//   OmbRef<OmbChangeCollector> changes(new OmbChangeCollector);
//   changes->watch(data);                   // enables the data set's events
//   data->insert(feature);                  // edits, on any thread; an edit
//   data->fireFeatureChanged(edited);       // in place is reported so
//   view->update(changes->take(), false);   // on the view's thread
//
// Each report adds the feature's place (a changed one also the place it
// had) with a copy of the feature as it is then, whose presentation widens
// the place when the view redraws it. A change that shrinks a presentation
// where it stands (a smaller symbol, a shorter label) leaves pixels beyond
// that: add the bounds of a copy taken before the edit to the region too.
// clear() reports nothing; redraw the view after it.
//
// The collectors share one handler in a slot of each of the memory data
// set events, taken by the first collector and kept for the process: make
// it before other threads edit. OmbXInvalidOperation when the application
// holds all three slots of one.
//
// Thread safety: any thread; reports arrive on the editing threads.
#pragma once

#include <oecore/data/memorydataset.h>
#include <oecore/view/updateregion.h>

#include <mutex>
#include <set>

class OmbChangeCollector : public OmbRefCnt {
public:
    OmbChangeCollector();
    ~OmbChangeCollector() override;
    OmbChangeCollector(const OmbChangeCollector&) = delete;
    OmbChangeCollector& operator=(const OmbChangeCollector&) = delete;

    // Collects the data set's reports from now on; enables its events.
    void watch(const OmbRef<OmbMemoryDataSet>& dataSet);
    void unwatch(const OmbRef<OmbMemoryDataSet>& dataSet);
    // What was collected since the last take; the collector starts empty.
    OmbRef<OmbUpdateRegion> take();
    bool empty() const;

private:
    static void inserted(OmbMemoryDataSet* dataSet, const OmbMemoryDataSetEventArgs& args);
    static void removed(OmbMemoryDataSet* dataSet, const OmbMemoryDataSetEventArgs& args);
    static void changed(OmbMemoryDataSet* dataSet, const OmbMemoryDataSetEventArgs& args);
    // Hands a report to every collector that watches the data set.
    static void report(const OmbMemoryDataSet& dataSet, const OmbMemoryDataSetEventArgs& args, bool newPlace);

    mutable std::mutex lock_;
    std::set<std::uint64_t> watched_;
    OmbRef<OmbUpdateRegion> region_{new OmbUpdateRegion};
};
