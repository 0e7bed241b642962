// OmbTool: an interaction tool connected to a view (a pan or measuring
// tool of the application). The view tells it when the area changed and
// lets it draw on top of the map at the end of every update.
#pragma once

#include <oecore/core/refcnt.h>

class OmbView;
class OmbDrawable;

class OmbTool : public OmbWRefCnt {
public:
    virtual void onNewGeoRect(OmbView& view) = 0;
    virtual void onCustomDraw(OmbView& view, OmbDrawable& drawable) = 0;
};
