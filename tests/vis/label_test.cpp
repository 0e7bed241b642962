// Labels ready for organizing: settings resolved per feature, candidate
// placements around points and along lines, the organizing node's states,
// and lead lines.
#include <oecore/oecore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../draw/referenceimage.h"
#include "../pointlist.h"
#include "../runtimescope.h"

namespace {

// Tests labels on a 200 by 200 software bitmap that shows world units 0 to 1000, five units to a
// pixel with y flipped. The Labels fixture parses one configuration of organizing settings and
// visualizers in namespace L. It looks these up by name and resolves settings against a feature's
// attributes. Visualizers build scene-graph nodes through createPresentation2. An organizing node
// must be reset against the drawable before its candidate generator yields placements, and after a
// reset it has no children until a candidate is selected. Lead-line ends are also checked directly
// through OmbLeadLineSettings::ends.
OmbRef<OmbFeature> feature(OmbGeometry* geometry) {
    return OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(geometry), OmbCrs::wgs84MercatorWeb()));
}

// With the fixture's transform a point at (500, 500) falls at pixel (100, 100), the centre of the
// surface.
OmbRef<OmbFeature> point(double x, double y) { return feature(new OmbPointGeometry(OmbPoint(x, y))); }

class Labels : public RuntimeScope {
protected:
    void SetUp() override {
        RuntimeScope::SetUp();
        // ModeA and ModeB resolve to a mode flag with a count of 4 or 3, Many to more than the
        // count can hold, and Ranked to a priority read from each feature's rank attribute.
        config = OmbConfiguration::fromString(OmbString(R"(<Configuration Namespace="L">
  <LabelOrganizingSettings Name="ModeA" Public="true" Count="1000004" MaximumTextCurvature="-3"/>
  <LabelOrganizingSettings Name="ModeB" Public="true" Count="2000003" DuplicateAttribute="name"/>
  <LabelOrganizingSettings Name="Many" Public="true" Count="70000"/>
  <LabelOrganizingSettings Name="Always" Public="true" Count="0" RemoveConflicts="false" RemoveDuplicates="false"
                           Priority="5"/>
  <LabelOrganizingSettings Name="Ranked" Public="true">
    <LabelOrganizingSettings.Priority><IndirectAttributeVariable ValueType="double" Key="rank"/></LabelOrganizingSettings.Priority>
  </LabelOrganizingSettings>
  <TextVisualizer Name="Town" Public="true" AlignX="Middle" AlignY="Center" Text="Town">
    <TextVisualizer.LabelOrganizingSettings>
      <LabelOrganizingSettings Count="16" Dx="20" Dy="10" DuplicateAttribute="name"/>
    </TextVisualizer.LabelOrganizingSettings>
  </TextVisualizer>
  <TextVisualizer Name="Pointer" Public="true" Text="Wreck" OffsetX="40" OffsetY="40" LeadLine="true">
    <TextVisualizer.LeadLineSettings>
      <LeadLineSettings AttachTo="NearestCorner" StartMargin="3">
        <LeadLineSettings.Visualizer><LineVisualizer Color="red" Width="1"/></LeadLineSettings.Visualizer>
      </LeadLineSettings>
    </TextVisualizer.LeadLineSettings>
  </TextVisualizer>
  <TextVisualizer Name="Along" Public="true" Text="Canal" FollowLine="true">
    <TextVisualizer.LabelOrganizingSettings>
      <LabelOrganizingSettings Count="6" Dx="25" MaximumTextCurvature="20"/>
    </TextVisualizer.LabelOrganizingSettings>
  </TextVisualizer>
  <TextVisualizer Name="Letter" Public="true" Text="Åbc" CharacterIndex="1"/>
  <TextVisualizer Name="Bearing" Public="true" Text="North" Rotation="90" AzimuthRotation="true"/>
  <SymbolVisualizer Name="Inside" Public="true" Repeat="Nodes" ClipToViewArea="true"/>
</Configuration>)"));
        drawable = OmbDrawableHandler::createBitmapDrawable(200, 200, OmbRenderer::Software);
        // inkBox and the pixel checks treat white as empty, so the surface starts cleared.
        drawable->clear();
        // The 1000 by 1000 world view fills 200 pixels with y flipped, so world (300, 300) lands
        // at pixel (60, 140).
        drawable->transform2(OmbTransform2::screenTransform(OmbRect(0, 0, 1000, 1000), 200, 200));
    }
    template <class T>
    OmbRef<T> object(const char* name) const {
        // If the object found under the L prefix is not a T, the cast gives null and so does the
        // returned reference.
        return OmbRef<T>(dynamic_cast<T*>(config->getPublicObject(OmbString("L.") + name).get()));
    }
    OmbRef<OmbVisualizer> visualizer(const char* name) const { return object<OmbVisualizer>(name); }
    OmbCreatePresParams params() const {
        OmbCreatePresParams p;
        p.drawable = drawable.get();
        p.viewArea = p.updateArea = OmbRect(0, 0, 1000, 1000);
        return p;
    }
    // With f null the settings resolve against no attributes at all; a failed resolution fails the
    // test but still returns default parameters.
    OmbLabelOrganizeParams resolved(const char* name, const OmbFeature* f = nullptr) const {
        OmbAttributeSetList list;
        if (f) list.push(f->attributes());
        OmbLabelOrganizeParams out;
        EXPECT_TRUE(object<OmbLabelOrganizingSettings>(name)->value(OmbReadOnlyAttributes(list), out));
        return out;
    }
    // Resets the node first, because the generator yields nothing before that, then drains it so
    // the label's own place comes first.
    std::vector<OmbCandidateInfo> candidates(OmbSGLabelOrgNode2& node) const {
        node.reset(*drawable);
        std::vector<OmbCandidateInfo> all;
        for (OmbCandidateInfo c; node.generator().next(c);) all.push_back(c);
        return all;
    }
    OmbColor at(int x, int y) const { return drawable->getRaster().pixel(x, y); }
    void drawNode(OmbSGNode2& node) const {
        OmbDrawVisitor2 visitor(*drawable);
        node.accept(visitor);
    }
    // The box of what is not white.
    OmbRect inkBox() const {
        // Starts invalid so that the first inked pixel sets the box; on a blank surface the box
        // stays invalid.
        OmbRect ink = OmbRect::invalid();
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (at(x, y) != OmbColor(255, 255, 255)) ink.include(OmbPoint(x, y));
        return ink;
    }

    OmbRef<OmbConfiguration> config;
    OmbRef<OmbBitmapDrawable> drawable;
};

}  // namespace

TEST_F(Labels, SettingsDecodeTheCountModesAndThePriority) {
    const OmbLabelOrganizeParams a = resolved("ModeA");
    EXPECT_TRUE(a.modeA);
    EXPECT_FALSE(a.modeB);
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(a.maximumTextCurvature, 0) << "negative curvature counts as none";
    const OmbLabelOrganizeParams b = resolved("ModeB");
    EXPECT_TRUE(b.modeB);
    EXPECT_FALSE(b.modeA);
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.duplicateAttribute, OmbAtoms::atom(OmbString("name")));
    // 70000 is above 65535, so the count saturates at 0xffff rather than wrapping to 70000 - 65536
    // = 4464.
    EXPECT_EQ(resolved("Many").count, 0xffff) << "more than 16 bits hold is the most they hold, not a wrapped few";

    const OmbLabelOrganizeParams always = resolved("Always");
    EXPECT_EQ(always.priority, std::numeric_limits<double>::max()) << "placed first, never displaced";
    // Always switches off both conflict and duplicate removal, and enabled() is false for it but
    // true for ModeA.
    EXPECT_FALSE(always.enabled());
    EXPECT_TRUE(resolved("ModeA").enabled());

    const OmbRef<OmbFeature> ranked = point(0, 0);
    ranked->attributes()->set(OmbAtoms::atom(OmbString("rank")), 7.5);
    EXPECT_EQ(resolved("Ranked", ranked.get()).priority, 7.5);
    OmbLabelOrganizeParams out;
    // With no attribute sets there is nothing for the rank variable to read, so value() fails.
    EXPECT_FALSE(object<OmbLabelOrganizingSettings>("Ranked")->value(OmbReadOnlyAttributes(OmbAttributeSetList()), out))
        << "a variable without a value for the feature";
}

TEST_F(Labels, PointLabelsOfferTheirOwnPlaceThenRingsAroundIt) {
    const OmbRef<OmbFeature> town = point(500, 500);
    town->attributes()->set(OmbAtoms::atom(OmbString("name")), std::int64_t(42));
    // Because the visualizer carries LabelOrganizingSettings, its presentation is an organizing
    // node holding the feature's id and the resolved parameters.
    const OmbRef<OmbSGNode2> presented = visualizer("Town")->createPresentation2(town.get(), params());
    auto* node = dynamic_cast<OmbSGLabelOrgNode2*>(presented.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(node->featureId(), town->iid());
    EXPECT_EQ(node->loParams().count, 16);
    EXPECT_FALSE(node->isCandidateSelected());

    // Outside an organizing layer the label draws where it stands.
    drawNode(*presented);
    EXPECT_NEAR(inkBox().center().x, 100, 2);

    const std::vector<OmbCandidateInfo> all = candidates(*node);
    ASSERT_EQ(all.size(), 17u) << "its own place and sixteen around it";
    EXPECT_TRUE(node->children().empty()) << "nothing shown until a candidate is selected";
    const OmbRect own = all[0].bounds;
    EXPECT_NEAR(own.center().x, 100, 1.5);
    EXPECT_NEAR(own.center().y, 100, 1.5);
    // The name attribute serves as the duplicate key and comes out as a string, so the integer 42
    // becomes "42".
    EXPECT_EQ(all[0].duplicateKey, OmbString("42"));
    // Two rings of eight, Dx 20 and Dy 10 pixels reached by the outer one:
    // above, below, right, left, then the corners.
    const auto moved = [&](std::size_t i) {
        return OmbPoint(all[i].bounds.center().x - own.center().x, all[i].bounds.center().y - own.center().y);
    };
    EXPECT_NEAR(moved(1).y, -5, 1e-6);
    EXPECT_NEAR(moved(2).y, 5, 1e-6);
    EXPECT_NEAR(moved(3).x, 10, 1e-6);
    EXPECT_NEAR(moved(4).x, -10, 1e-6);
    EXPECT_NEAR(moved(8).x, -10, 1e-6);
    EXPECT_NEAR(moved(8).y, 5, 1e-6);
    EXPECT_NEAR(moved(9).y, -10, 1e-6);
    EXPECT_NEAR(moved(16).x, -20, 1e-6);
    EXPECT_NEAR(moved(16).y, 10, 1e-6);
    // Ten pixels at five units per pixel move the position from 500 to 550.
    EXPECT_NEAR(all[3].position.point.x, 550, 1e-6) << "positions move in world units";

    node->selectCandidate(all[3], false);
    ASSERT_TRUE(node->isCandidateSelected());
    drawable->clear();
    drawNode(*presented);
    // The ink centre is 100 plus the selected candidate's 10 pixel offset.
    EXPECT_NEAR(inkBox().center().x, 110, 2) << "drawn at the selected place";

    node->reset(*drawable);
    EXPECT_TRUE(node->canRemoveEmpty());
}

TEST_F(Labels, SelectedFeaturesKeepTheirPlace) {
    OmbCreatePresParams p = params();
    // With selection set, the visualizer builds the selected variant, whose generator offers only
    // the label's own place.
    p.selection = true;
    const OmbRef<OmbSGNode2> presented = visualizer("Town")->createPresentation2(point(500, 500).get(), p);
    auto* node = dynamic_cast<OmbSGSelectedLabelOrgNode2*>(presented.get());
    ASSERT_TRUE(node);
    EXPECT_EQ(candidates(*node).size(), 1u);
}

TEST_F(Labels, TextAlongALineMovesAlongItAndAvoidsBends) {
    // Straight for 600 units, then a zigzag.
    OmbPointArray canal = points({{50, 500}, {650, 500}});
    for (int i = 1; i <= 6; ++i) canal.push_back({650 + 50.0 * i, i % 2 ? 550.0 : 500.0});
    const OmbRef<OmbSGNode2> presented =
        visualizer("Along")->createPresentation2(feature(new OmbLineGeometry(canal)).get(), params());
    auto* node = dynamic_cast<OmbSGLabelOrgNode2*>(presented.get());
    ASSERT_TRUE(node);
    const std::vector<OmbCandidateInfo> all = candidates(*node);
    ASSERT_FALSE(all.empty());
    for (const OmbCandidateInfo& c : all)
        EXPECT_LT(c.bounds.xmax, 135) << "no placement over the zigzag, which turns far more than 20 degrees";
    EXPECT_GT(all.size(), 2u) << "placements either way along the straight part";

    // Within the first 20 units from distance 0, the line turns a right angle at (10, 0).
    EXPECT_NEAR(OmbLineCandidateGenerator::turnBetween(points({{0, 0}, {10, 0}, {10, 10}}), 0, 20), 90, 1e-9);
    // The first 5 units lie on the 10 unit first segment, so nothing turns.
    EXPECT_NEAR(OmbLineCandidateGenerator::turnBetween(points({{0, 0}, {10, 0}, {10, 10}}), 0, 5), 0, 1e-9);
}

TEST_F(Labels, LeadLinesJoinThePositionToTheMovedLabel) {
    visualizer("Pointer")->draw(*point(300, 300), *drawable);
    EXPECT_TRUE(looksLikeReference(*drawable, "leadline"));
    // The position is at pixel (60, 140), the label 40 pixels right and up.
    EXPECT_EQ(at(60, 140), OmbColor(255, 255, 255)) << "the start margin";
    int red = 0;
    // The line from (60, 140) to (100, 100) follows y = 200 - x. Two neighbouring rows are checked
    // to allow for how a diagonal is rasterized, and more than 30 of the 38 columns must hold red.
    for (int x = 62; x < 100; ++x)
        red += at(x, 200 - x) == OmbColor(255, 0, 0) || at(x, 199 - x) == OmbColor(255, 0, 0);
    EXPECT_GT(red, 30) << "the lead line, to the label's nearest corner at (100, 100)";

    OmbLeadLineSettings settings;
    // A box spanning x 100 to 140 and y 50 to 60, with its hotspot at (100, 60).
    const OmbRect label(100, 50, 140, 60);
    OmbPoint start, end;
    settings.attachTo = OmbLeadLineAttachment::Nearest;
    // Nearest takes the box's closest point, so from (120, 100) the end drops straight onto the
    // edge at y 60.
    ASSERT_TRUE(settings.ends(OmbPoint(120, 100), label, OmbPoint(100, 60), start, end));
    EXPECT_EQ(end, OmbPoint(120, 60));
    settings.attachTo = OmbLeadLineAttachment::NearestSide;
    // NearestSide takes the middle of the closest side, (140, 55), rather than the closer corner
    // (140, 50).
    ASSERT_TRUE(settings.ends(OmbPoint(200, 40), label, OmbPoint(100, 60), start, end));
    EXPECT_EQ(end, OmbPoint(140, 55));
    settings.attachTo = OmbLeadLineAttachment::Hotspot;
    settings.startMargin = settings.endMargin = 5;
    // The line runs to the hotspot. Each 5 unit margin shortens it, moving the start from 80 to 75
    // and the end from 60 to 65.
    ASSERT_TRUE(settings.ends(OmbPoint(100, 80), label, OmbPoint(100, 60), start, end));
    EXPECT_EQ(start, OmbPoint(100, 75));
    EXPECT_EQ(end, OmbPoint(100, 65));
    // From y 68 the line is only 8 long, less than the 10 that the two margins take.
    EXPECT_FALSE(settings.ends(OmbPoint(100, 68), label, OmbPoint(100, 60), start, end)) << "margins leave nothing";
    EXPECT_FALSE(settings.ends(OmbPoint(120, 55), label, OmbPoint(100, 60), start, end)) << "inside the label";
}

TEST_F(Labels, CharacterIndexAzimuthAndClippingToTheView) {
    std::vector<OmbRef<OmbSGNode2>> kept;  // the leaves point into them
    const auto texts = [&](const char* name, const OmbRef<OmbFeature>& f) {
        OmbLeafVisitor2 leaves(drawable->transform2());
        kept.push_back(visualizer(name)->createPresentation2(f.get(), params()));
        kept.back()->accept(leaves);
        return leaves.leaves();
    };
    const auto letter = texts("Letter", point(500, 500));
    ASSERT_EQ(letter.size(), 1u);
    // CharacterIndex 1 keeps only the second character of the text.
    EXPECT_EQ(dynamic_cast<const OmbSGText2&>(letter[0].leaf->geometry()).text(), OmbString("b"));

    // A bearing of 90 degrees runs the text to the right of north: down the
    // screen from its start.
    const auto bearing = texts("Bearing", point(500, 500));
    ASSERT_EQ(bearing.size(), 1u);
    const OmbRect box =
        bearing[0].leaf->geometry().pixelBounds(bearing[0].toPixels, bearing[0].leaf->state(), *drawable);
    EXPECT_GT(box.height(), box.width());
    // The text runs down from the point, so its box lies below pixel y 100.
    EXPECT_GT(box.center().y, 100);

    // A line with two of its three nodes in view.
    const OmbRef<OmbSGNode2> symbols = visualizer("Inside")->createPresentation2(
        feature(new OmbLineGeometry(points({{100, 100}, {500, 500}, {1500, 500}}))).get(), params());
    ASSERT_TRUE(symbols);
    auto* branch = dynamic_cast<OmbSGBranchNode2*>(symbols.get());
    ASSERT_TRUE(branch);
    EXPECT_EQ(branch->children().size(), 2u);
}
