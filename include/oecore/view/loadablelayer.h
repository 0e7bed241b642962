// Layers kept in files of their own, so that a map can take in layer files
// that come and go (one per chart, say) without editing the map itself.
//
// OmbLoadableLayer ("LoadableLayer"): the layers of such a file, as a
// layer set; a layer file holds one (or more) as public objects.
//
// OmbLoadLayerSet ("LoadLayerSet"): reads layer files when it is made: the
// file FileName, and every .px file in the folder Path (with its
// subfolders when SearchSubdirectories), in name order; relative names are
// taken from the folder of the map that holds the set. Each file's public
// layers become the set's layers. A file that is missing or cannot be read
// is logged at error level, with where the set stands in the map, and left
// out: the rest of the map is still drawn.
#pragma once

#include <oecore/view/layerset.h>

class OmbLoadableLayer : public OmbLayerSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLoadableLayer() = default;
    OmbLoadableLayer(const OmbLoadableLayer& other) = default;
    OmbLoadableLayer* clone() const override { return new OmbLoadableLayer(*this); }
};

class OmbLoadLayerSet : public OmbLayerSet {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbLoadLayerSet() = default;
    // Reads the files at once; relative names from the working folder.
    OmbLoadLayerSet(const OmbString& fileName, const OmbString& path, bool searchSubdirectories);
    OmbLoadLayerSet(const OmbLoadLayerSet& other) = default;
    OmbLoadLayerSet* clone() const override { return new OmbLoadLayerSet(*this); }

    OmbString fileName;
    OmbString path;
    bool searchSubdirectories = false;

    // The layer files named, in the order they are read; relative names
    // from the folder base.
    std::vector<std::string> layerFiles(const std::string& base) const;
    // Reads the files and adds their layers; each failure goes to report
    // (the file and why) and the file is left out.
    void load(const std::string& base, const std::function<void(const OmbString& message)>& report,
              const OmbRef<OmbConfigurationParameters>& params = {});
    // Not written back: the files are the layers' home.
    bool dontSaveLayers() const override { return true; }
};
