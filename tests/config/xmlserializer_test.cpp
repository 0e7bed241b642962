/*
 * Checks that engine objects written to XML by save() come back from OmbXmlParser as equal objects
 * that save to the same text again. Small helpers build TestUnit and TestShape objects, turn a
 * saved object into a std::string, parse text with delayed data-set initialization, and count
 * substrings. Each test saves, inspects the text, reloads and compares. The cases are shared
 * references, omitted defaults, exact doubles, renaming on name collisions, predefined objects
 * kept as references, file namespaces, failed writes and the leading XML comment. The last test
 * round-trips every registered class that can be created from its defaults.
 */
#include <oecore/attr/attributeset.h>
#include <oecore/config/classdescription.h>
#include <oecore/config/configuration.h>
#include <oecore/config/strings.h>
#include <oecore/config/xmlserializer.h>
#include <oecore/core/exception.h>
#include <oecore/core/runtime.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../core/tempdir.h"
#include "../runtimescope.h"
#include "testclasses.h"

namespace {

// Builds a unit with the given length in metres; the empty default name lets the serializer assign
// one, which is why the tests look objects up as TestShape0 and the like.
OmbRef<TestUnit> unit(double inMeters, const char* name = "") {
    OmbRef<TestUnit> u(new TestUnit);
    u->inMeters(inMeters);
    u->name(OmbString(name));
    return u;
}

// A default OmbRef leaves the shape's unit null, so the shape refers to no unit at all.
OmbRef<TestShape> shape(double width, const OmbRef<TestUnit>& u = OmbRef<TestUnit>(), const char* name = "") {
    OmbRef<TestShape> s(new TestShape);
    s->width = width;
    s->unit = u;
    s->name(OmbString(name));
    return s;
}

// Copies the text out of the returned OmbString's view, so it outlives the temporary and can be
// searched with std::string::find.
std::string saved(const OmbEngineObject& object) { return std::string(object.save().view()); }

// Parses with empty options and delayed data-set initialization; a failed parse surfaces as an
// OmbException, which creatableWithDefaults relies on.
OmbRef<OmbConfiguration> reload(const std::string& text) {
    return OmbXmlParser::loadString(OmbString(text), {}, OmbDataSetInitialization::Delayed, {});
}

// Each search resumes one character after the last match, so overlapping matches count too: "aa"
// in "aaa" gives 2.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// The root and its first part point at one unit, so the unit element must appear once and be
// referenced twice through its generated name TestUnit0.
TEST(XmlSerializer, SharedReferencesAreWrittenOnceAndTheSavedObjectIsNamed) {
    const OmbRef<TestUnit> shared = unit(0.3048);
    OmbRef<TestShape> root = shape(10, shared);
    root->parts = OmbRef<TestShapeVec>(new TestShapeVec);
    root->parts->add(shape(1, shared));
    root->parts->add(shape(2));
    const std::string text = saved(*root);
    EXPECT_EQ(count(text, "<TestUnit "), 1u) << text;
    EXPECT_EQ(count(text, "Value=\"TestUnit0\""), 2u) << text;
    // The saved object had no name: it gets one, so that it is found again.
    EXPECT_NE(text.find("<TestShape Name=\"TestShape2\" Width=\"10\" Public=\"true\">"), std::string::npos) << text;

    // The reloaded root is found under its generated name, and equal unit pointers show that both
    // references were restored as one object rather than two copies.
    const OmbRef<OmbConfiguration> loaded = reload(text);
    const OmbRef<TestShape> again = omb_dynamic_cast<TestShape>(loaded->getPublicObject(OmbString("TestShape2")));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->parts->size(), 2u);
    EXPECT_EQ(again->parts->get(0)->unit.get(), again->unit.get());
    EXPECT_DOUBLE_EQ(again->unit->inMeters(), 0.3048);
    EXPECT_DOUBLE_EQ(again->parts->get(1)->width, 2);
    // Load, save, load, save: the two saves are identical.
    EXPECT_EQ(saved(*again), text);
}

// 0.1 is written with 17 significant digits, enough for the double to read back exactly; the unit
// at 1.0 and the shape's untouched visible and mode values are at their defaults and produce no
// attributes.
TEST(XmlSerializer, ValuesAtTheirDefaultAreNotWrittenAndDoublesRoundTrip) {
    const std::string text = saved(*shape(0.1, unit(1.0)));
    EXPECT_NE(text.find("Width=\"0.10000000000000001\""), std::string::npos) << text;
    EXPECT_EQ(text.find("InMeters"), std::string::npos) << text;
    EXPECT_EQ(text.find("Visible"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mode"), std::string::npos) << text;
    // The second round trip covers a tiny width, a non-default enum value, UTF-8 text containing
    // XML special characters, and a count too large for 32 bits.
    OmbRef<TestShape> s = shape(1e-300);
    s->mode = OmbChildObjectMode::AllLevels;
    s->label = OmbString(
        "K\xC3\xB8"
        "benhavn & <quay>");
    s->count = -9000000000LL;
    const auto again = omb_dynamic_cast<TestShape>(reload(saved(*s))->getPublicObject(OmbString("TestShape0")));
    // The comparisons are exact, not near, so any digit lost in writing would fail.
    EXPECT_EQ(again->width, 1e-300);
    EXPECT_EQ(again->mode, OmbChildObjectMode::AllLevels);
    EXPECT_EQ(again->label, s->label);
    EXPECT_EQ(again->count, s->count);
}

// The unit and the shape share the name Same, but names must be unique in one saved configuration,
// so one of the two is renamed.
TEST(XmlSerializer, CollidingNamesAreRenamedWhenReferenced) {
    OmbRef<TestShape> root = shape(1, unit(2, "Same"), "Same");
    const std::string text = saved(*root);
    // The unit is written first and keeps its name; the shape, saved last
    // with the same name, gets a new one.
    EXPECT_NE(text.find("<TestUnit Name=\"Same\""), std::string::npos) << text;
    EXPECT_NE(text.find("Name=\"TestShape0\""), std::string::npos) << text;
    const auto loaded = reload(text);
    const auto again = omb_dynamic_cast<TestShape>(loaded->getPublicObject(OmbString("TestShape0")));
    ASSERT_TRUE(again);
    EXPECT_DOUBLE_EQ(again->unit->inMeters(), 2);
}

// Registers a unit as the predefined object Meter between OmbRuntime::init and shutdown, so a
// reference to it can be resolved by name on reload.
TEST(XmlSerializer, PredefinedObjectsStayReferences) {
    OmbRuntime::init();
    const OmbRef<TestUnit> meter = unit(1.0);
    OmbRuntime::registerPredefined(OmbString("Meter"), OmbRef<OmbEngineObject>(meter));
    const std::string text = saved(*shape(3, meter));
    // The predefined unit is written as a reference marked Predefined, not as a TestUnit element.
    EXPECT_NE(text.find("<ResourceReference Value=\"Meter\" Predefined=\"true\" />"), std::string::npos) << text;
    const auto again = omb_dynamic_cast<TestShape>(reload(text)->getPublicObject(OmbString("TestShape0")));
    // The reference resolves to the very object that was registered, not to a copy.
    EXPECT_EQ(again->unit.get(), meter.get());
    // A predefined object saved by itself gives an empty configuration.
    EXPECT_EQ(count(saved(*meter), "<TestUnit"), 0u);
    OmbRuntime::shutdown();
}

// A file named harbour.px gives the configuration the namespace harbour, so the public object Quay
// is found as harbour.Quay once the file is loaded.
TEST(XmlSerializer, FilesTakeTheirNamespaceFromTheirNameAndFailuresLeaveNothing) {
    TempDir dir;
    const OmbRef<TestShape> s = shape(4, OmbRef<TestUnit>(), "Quay");
    s->save(OmbString((dir / "harbour.px").string()));
    const std::string text = readFile(dir / "harbour.px");
    EXPECT_NE(text.find("Namespace=\"harbour\""), std::string::npos) << text;
    EXPECT_NE(text.find("Version=\"5.4.0.3\""), std::string::npos) << text;
    const auto loaded =
        OmbXmlParser::loadFile(OmbString((dir / "harbour.px").string()), {}, OmbDataSetInitialization::Delayed, {});
    EXPECT_TRUE(loaded->getPublicObject(OmbString("harbour.Quay")));

    // None of the parent folders exist, so the file cannot be opened, and the error message
    // contains the full path.
    const std::string missing = (dir / "no/such/folder/x.px").string();
    try {
        s->save(OmbString(missing));
        FAIL() << "saved into a missing folder";
    } catch (const OmbXGenericException& e) {
        EXPECT_EQ(std::string(e.asString().view()), "Failed to open file " + missing + " for writing");
    }
    // Only harbour.px remains in the folder, so the failed save left no temporary or partial file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The comment before the root element is kept on the loaded configuration with its spaces.
// savePublicObjects writes it first, and loading the copy gives it back unchanged.
TEST(XmlSerializer, TheDocumentCommentTravelsWithTheConfiguration) {
    TempDir dir;
    const auto loaded = reload(
        "<!-- Harbour map, survey 2026 -->\n<Configuration Namespace='Demo'>"
        "<TestUnit Name='U' Public='true'/></Configuration>");
    EXPECT_EQ(loaded->comment(), OmbString(" Harbour map, survey 2026 "));
    loaded->savePublicObjects(OmbString((dir / "copy.px").string()));
    const std::string text = readFile(dir / "copy.px");
    // rfind starting at position 0 can only match at the start, so this checks that the file
    // begins with the comment.
    EXPECT_EQ(text.rfind("<!-- Harbour map, survey 2026 -->", 0), 0u) << text;
    EXPECT_EQ(OmbXmlParser::loadFile(OmbString((dir / "copy.px").string()), {}, OmbDataSetInitialization::Delayed, {})
                  ->comment(),
              loaded->comment());
}

class SaveAndLoad : public RuntimeScope {};

// Whether a configuration can create the class from its element alone.
bool creatableWithDefaults(const char* className) {
    // Loads a bare element of the class that carries only a name and the Public flag; any
    // OmbException means the class cannot be created that way.
    try {
        reload(std::string("<Configuration Namespace='D'><") + className + " Name='x' Public='true'/></Configuration>");
        return true;
    } catch (const OmbException&) {
        return false;  // a required property, or a rule such as a Crs's
    }
}

// Every class that can be created with its defaults, however it writes its
// element, comes back from a save as one public object of its class that
// saves the same again; so does a list of texts.
TEST_F(SaveAndLoad, EveryDefaultObjectRoundTrips) {
    // Collects one instance of each registered class that has a factory, belongs to no plugin and
    // loads from its bare element.
    std::vector<OmbRef<OmbEngineObject>> objects;
    for (const OmbClassDescription* description : OmbClassDescription::all()) {
        // The creatable check runs last because it parses XML for each class.
        if (!description->factory() || description->runtimeClass()->plugin() != 0 ||
            !creatableWithDefaults(description->runtimeClass()->name()))
            continue;
        objects.emplace_back(description->factory()());
    }
    // Added directly, so the round trip also covers an attribute set and a list of strings.
    objects.emplace_back(new OmbAttributeSet);
    objects.emplace_back(new OmbStrings{OmbString("harbour"), OmbString("quay")});
    for (const OmbRef<OmbEngineObject>& object : objects) {
        const char* className = object->myRuntimeClassName();
        SCOPED_TRACE(className);
        // Each saved text must reload to exactly one public object of the same class, and that
        // object must save to the identical text.
        const OmbString text = object->save();
        OmbRef<OmbConfiguration> loaded;
        try {
            loaded = reload(std::string(text.view()));
        } catch (const OmbException& e) {
            ADD_FAILURE() << e.asString() << "\n" << text;
            continue;
        }
        const OmbRef<OmbEngineObjectVec> back = loaded->publicObjects();
        // As an ASSERT, a wrong count ends the whole test, not just this class.
        ASSERT_EQ(back->size(), 1u) << text;
        EXPECT_STREQ(back->front()->myRuntimeClassName(), className);
        EXPECT_EQ(back->front()->save(), text);
    }
    // Fails if 30 or fewer objects were tried, so filters that drop most classes cannot pass
    // unnoticed.
    EXPECT_GT(objects.size(), 30u);
}
