/*
 * Tests how OmbXmlParser turns configuration XML into objects, using the TestShape and TestUnit
 * classes from testclasses.h. document() wraps each body in a prolog line and a Configuration
 * element with namespace Demo. As a result a body's first line is row 3 of the text, which is why
 * most expected errors say "Row 3". The tests cover attributes, property elements, collections,
 * markup extensions in braces, parameters, paths, registry values, error text and position,
 * malformed or deeply nested input, versions, loading across files, and shared and predefined
 * configurations. Some tests set environment variables and clear them again inside the same test.
 */
#include <oecore/config/configuration.h>
#include <oecore/config/strings.h>
#include <oecore/config/xmlparser.h>
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/core/runtime.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../core/tempdir.h"
#include "../errortext.h"
#include "../runtimescope.h"
#include "testclasses.h"

namespace {

// The prolog and the Configuration line take rows 1 and 2, so the body starts at row 3, column 1.
std::string document(const std::string& body, const std::string& attributes = "") {
    return "<?xml version=\"1.0\"?>\n<Configuration Namespace=\"Demo\"" + attributes + ">\n" + body +
           "\n</Configuration>\n";
}

OmbRef<OmbConfiguration> load(const std::string& body,
                              OmbRef<OmbConfigurationParameters> params = OmbRef<OmbConfigurationParameters>()) {
    // Immediate initialization and an empty resolver are used for every load that goes through
    // this helper.
    return OmbXmlParser::loadString(OmbString(document(body)), params, OmbDataSetInitialization::Immediate,
                                    OmbRef<OmbResourceResolver>());
}

template <class T>
OmbRef<T> publicObject(const OmbRef<OmbConfiguration>& c, const char* name) {
    // Returns an empty reference both when the name is unknown and when the object is of another
    // type.
    return omb_dynamic_cast<T>(c->getPublicObject(OmbString(name)));
}

std::string loadError(const std::string& body) {
    // Returns the text of whatever load throws, so tests can compare messages and positions.
    return errorOf([&] { load(body); });
}

}  // namespace

TEST(XmlParser, ReadsAttributesPropertyElementsAndReferences) {
    const auto c = load(R"(
  <TestUnit Name="Foot" InMeters="0.3048"/>
  <TestShape Name="Quay" Public="true" Width="12.5" Count="-3" Visible="false" Mode="AllLevels">
    <TestShape.Label>Harbour quay</TestShape.Label>
    <TestShape.Unit><ResourceReference Value="Foot"/></TestShape.Unit>
  </TestShape>
  <TestShape Name="Hidden" Width="1"/>)");
    // Public names are listed with the namespace in front. Lookup accepts the bare name or the
    // qualified one, but not a different namespace, and objects without Public="true" are never
    // listed.
    EXPECT_EQ(c->defaultNamespace(), OmbString("Demo"));
    const auto names = c->publicNames();
    EXPECT_EQ(std::vector<OmbString>(names->begin(), names->end()), std::vector<OmbString>{"Demo.Quay"});
    const OmbRef<TestShape> quay = publicObject<TestShape>(c, "Quay");
    ASSERT_TRUE(quay);
    EXPECT_EQ(publicObject<TestShape>(c, "Demo.Quay").get(), quay.get());
    EXPECT_FALSE(c->getPublicObject(OmbString("Other.Quay")));
    EXPECT_FALSE(c->getPublicObject(OmbString("Hidden")));
    EXPECT_EQ(quay->name(), OmbString("Quay"));
    EXPECT_DOUBLE_EQ(quay->width, 12.5);
    EXPECT_EQ(quay->count, -3);
    EXPECT_FALSE(quay->visible);
    EXPECT_EQ(quay->mode, OmbChildObjectMode::AllLevels);
    EXPECT_EQ(quay->label, OmbString("Harbour quay"));
    // Foot is not public, yet the ResourceReference inside the property element still finds it by
    // name within the same configuration.
    ASSERT_TRUE(quay->unit);
    EXPECT_DOUBLE_EQ(quay->unit->inMeters(), 0.3048);
}

TEST(XmlParser, AttributeRules) {
    // An empty String attribute is a value; an empty attribute of another
    // type is absent; an attribute wins over a property element.
    const auto c = load(R"(
  <TestShape Name="A" Public="true" Width="2" Label="" Count="">
    <TestShape.Width>99</TestShape.Width>
  </TestShape>)");
    const auto a = publicObject<TestShape>(c, "A");
    EXPECT_TRUE(a->label.empty());
    // An empty Count is treated as missing, so count keeps its default of 0, while the empty Label
    // is kept as an empty string.
    EXPECT_EQ(a->count, 0);
    EXPECT_DOUBLE_EQ(a->width, 2);
    // Enumeration names are case-sensitive.
    EXPECT_NE(loadError(R"(<TestShape Width="1" Mode="allLevels"/>)")
                  .find("Unknown value 'allLevels' for enumeration type ChildObjectMode."),
              std::string::npos);
}

TEST(XmlParser, CollectionsWithAndWithoutTheirElement) {
    // Child TestShape elements placed directly inside a shape become items of its parts
    // collection. The comment and the Label property element between them are not treated as
    // items.
    const auto c = load(R"(
  <TestShape Name="Implicit" Public="true" Width="1">
    <TestShape Width="2"/>
    <!-- a comment is not an item -->
    <TestShape.Label>between the items</TestShape.Label>
    <TestShape Width="3"/>
  </TestShape>
  <TestShape Name="Explicit" Public="true" Width="1">
    <TestShape.Parts><TestShapeCollection><TestShape Width="4"/></TestShapeCollection></TestShape.Parts>
  </TestShape>)");
    const auto implicit = publicObject<TestShape>(c, "Implicit");
    ASSERT_TRUE(implicit->parts);
    ASSERT_EQ(implicit->parts->size(), 2u);
    EXPECT_DOUBLE_EQ(implicit->parts->get(0)->width, 2);
    EXPECT_DOUBLE_EQ(implicit->parts->get(1)->width, 3);
    // The two direct items are also what getChildObjects returns at the top level.
    EXPECT_EQ(implicit->getChildObjects(OmbChildObjectMode::TopLevel)->size(), 2u);
    // Here the collection element is written out inside the property element, and it fills parts
    // the same way.
    const auto explicitParts = publicObject<TestShape>(c, "Explicit")->parts;
    ASSERT_EQ(explicitParts->size(), 1u);
    EXPECT_DOUBLE_EQ(explicitParts->get(0)->width, 4);
}

TEST(XmlParser, MarkupExtensionsInBraces) {
    ::setenv("OECORE_TEST_LABEL", "from the environment", 1);
    ::unsetenv("OECORE_TEST_MISSING");
    OmbRef<OmbConfigurationParameters> params(new OmbConfigurationParameters);
    params->add(OmbString("width"), 7.25);
    // Blanks around "=" and the value inside the braces are trimmed, as in the Yard reference. A
    // lone "{" is kept as literal text.
    const auto c = load(R"(
  <TestUnit Name="Yard" InMeters="0.9144"/>
  <TestShape Name="A" Public="true" Width="{ConfigurationParameter Key=width}"
      Label="{EnvironmentVariable Key=OECORE_TEST_LABEL}" Unit="{ResourceReference Value = Yard }"/>
  <TestShape Name="B" Public="true" Width="{ConfigurationParameter Key=missing, DefaultValue=3}"
      Label="{EnvironmentVariable Key=OECORE_TEST_MISSING, IfAbsent=fallback}"/>
  <TestShape Name="C" Public="true" Width="1" Label="{" />
  <TestShape Name="D" Public="true" Width="1" Label="{Path Parts=maps}"/>)",
                        params);
    ::unsetenv("OECORE_TEST_LABEL");
    const auto a = publicObject<TestShape>(c, "A");
    EXPECT_DOUBLE_EQ(a->width, 7.25);
    EXPECT_EQ(a->label, OmbString("from the environment"));
    EXPECT_DOUBLE_EQ(a->unit->inMeters(), 0.9144);
    const auto b = publicObject<TestShape>(c, "B");
    EXPECT_DOUBLE_EQ(b->width, 3);
    EXPECT_EQ(b->label, OmbString("fallback"));
    EXPECT_EQ(publicObject<TestShape>(c, "C")->label, OmbString("{"));
    // The Path extension with a single part gives that part unchanged.
    EXPECT_EQ(publicObject<TestShape>(c, "D")->label, OmbString("maps"));
    // An argument without "=" ends the list: the default is never read.
    EXPECT_EQ(loadError(R"(<TestShape Width="{ConfigurationParameter Key=w, broken, DefaultValue=3}"/>)"),
              "Failed to convert '' to type double. Row 3, Column 1.");
    // A pair without a name is passed over.
    EXPECT_EQ(loadError(R"(<TestShape Width="{ConfigurationParameter =w, Key=k, DefaultValue=5}" Label="{X =y}"/>)"),
              "Cannot create instance of class X since the type has not been registered. Row 3, Column 1.");
    // Three characters, a letter in braces: an extension without arguments.
    EXPECT_NE(loadError(R"(<TestShape Width="1" Label="{X}"/>)")
                  .find("Cannot create instance of class X since the type has not been registered."),
              std::string::npos);
}

// Parameters keep their type: each converts to the type of the property
// that reads it, with the reader's errors where it cannot.
TEST(XmlParser, ConfigurationParametersAreTyped) {
    // Each parameter keeps the type it was added with, and get returns its text form.
    OmbRef<OmbConfigurationParameters> params(new OmbConfigurationParameters);
    params->add(OmbString("count"), 3.0);
    params->add(OmbString("fraction"), 0.1);
    params->add(OmbString("shown"), false);
    params->add(OmbString("many"), std::int64_t(9000000000));
    params->add(OmbString("name"), "quay");
    OmbString text;
    ASSERT_TRUE(params->get(OmbString("fraction"), text));
    EXPECT_EQ(text, OmbString("0.1"));
    EXPECT_FALSE(params->get(OmbString("absent"), text));
    const auto c = load(R"(
  <TestShape Name="A" Public="true" Width="{ConfigurationParameter Key=many}" Count="{ConfigurationParameter Key=count}"
      Visible="{ConfigurationParameter Key=shown}" Label="{ConfigurationParameter Key=fraction}"/>
  <TestShape Name="B" Public="true" Width="{ConfigurationParameter Key=fraction}" Label="{ConfigurationParameter Key=shown}"
      Mode="{ConfigurationParameter Key=absent, DefaultValue=AllLevels}"/>)",
                        params);
    const auto a = publicObject<TestShape>(c, "A");
    // The 64-bit integer converts to the double property, and the double 3.0 converts to the int
    // property as 3.
    EXPECT_DOUBLE_EQ(a->width, 9e9);
    EXPECT_EQ(a->count, 3);
    EXPECT_FALSE(a->visible);
    EXPECT_EQ(a->label, OmbString("0.1"));
    const auto b = publicObject<TestShape>(c, "B");
    EXPECT_DOUBLE_EQ(b->width, 0.1);
    // A bool parameter read by a String property gives the text "false". An enumeration property
    // accepts a DefaultValue written as the enumeration name.
    EXPECT_EQ(b->label, OmbString("false"));
    EXPECT_EQ(b->mode, OmbChildObjectMode::AllLevels);
    // A double with a fractional part does not convert to int, and a string that is not a bool
    // does not convert to bool; both errors quote the parameter's text.
    EXPECT_EQ(errorOf([&] { load(R"(<TestShape Width="1" Count="{ConfigurationParameter Key=fraction}"/>)", params); }),
              "Failed to convert '0.1' to type int. Row 3, Column 1.");
    EXPECT_EQ(errorOf([&] { load(R"(<TestShape Width="1" Visible="{ConfigurationParameter Key=name}"/>)", params); }),
              "Failed to convert 'quay' to type bool. Row 3, Column 1.");
}

TEST(XmlParser, PathJoinsItsParts) {
    const auto c = load(R"(
  <TestShape Name="P" Public="true" Width="1">
    <TestShape.Label>
      <Path><Path.Parts><String>data</String><String>harbour</String><String>quay.shp</String></Path.Parts></Path>
    </TestShape.Label>
  </TestShape>)");
    // Path joins its parts with "/".
    EXPECT_EQ(publicObject<TestShape>(c, "P")->label, OmbString("data/harbour/quay.shp"));
    // A list of texts is a class of its own: public, and cloned whole.
    const auto lists = load(R"(<Strings Name="L" Public="true"><String>a</String><String>b c</String></Strings>)");
    const auto list = publicObject<OmbStrings>(lists, "L");
    ASSERT_TRUE(list);
    // clone copies the items, so the copy lists the same texts in the same order.
    const OmbRef<OmbStrings> copy(list->clone());
    EXPECT_EQ(std::vector<OmbString>(copy->begin(), copy->end()), (std::vector<OmbString>{"a", "b c"}));
    // Only String items may go into a Strings list; the int item is refused at its own row and
    // column.
    EXPECT_EQ(loadError(R"(<Strings><String>a</String><int>3</int></Strings>)"),
              "The list item int cannot be inserted into the list Strings since it is of an incompatible type. Row 3, "
              "Column 28.");
}

TEST(XmlParser, RegistryValuesComeFromTheRegistryFile) {
    TempDir dir;
    // The registry is read from an INI-style file with CRLF line ends. The section name is the key
    // path, and each line in it sets one value.
    const std::string registry = dir.write("registry.ini",
                                           "[HKEY_CURRENT_USER\\Software\\Demo]\r\n"
                                           "DataFolder=/srv/maps\r\n");
    ::setenv("OMBRAVEL_ENGINE_REGISTRY_FILE", registry.c_str(), 1);
    const auto c = load(R"(
  <TestShape Name="R" Public="true" Width="1">
    <TestShape.Label><RegistryValue Key="HKEY_CURRENT_USER\Software\Demo" Value="DataFolder"/></TestShape.Label>
  </TestShape>
  <TestShape Name="S" Public="true" Width="1">
    <TestShape.Label><RegistryValue Key="HKEY_CURRENT_USER\Software\Demo" Value="Nope" IfAbsent="none"/></TestShape.Label>
  </TestShape>)");
    EXPECT_EQ(publicObject<TestShape>(c, "R")->label, OmbString("/srv/maps"));
    EXPECT_EQ(publicObject<TestShape>(c, "S")->label, OmbString("none"));
    // An unknown root key is refused with the list of accepted roots; this message carries no row
    // or column.
    EXPECT_EQ(
        loadError(
            R"(<TestShape Width="1"><TestShape.Label><RegistryValue Key="HKEY_NOWHERE\X" Value="V"/></TestShape.Label></TestShape>)"),
        "RegistryValue - Invalid root key (HKEY_NOWHERE\\X), must be one of HKEY_CLASSES_ROOT, "
        "HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS");
    ::unsetenv("OMBRAVEL_ENGINE_REGISTRY_FILE");
}

TEST(XmlParser, EveryErrorSaysWhatAndWhere) {
    // When the failing element has a Name, the message starts with it, as in "S:". The leading
    // newline and two spaces move the element to row 4, column 3.
    EXPECT_EQ(loadError("<Nonsense/>"),
              "Cannot create instance of class Nonsense since the type has not been registered. Row 3, Column 1.");
    EXPECT_EQ(loadError("\n  <TestShape Name=\"S\"/>"),
              "S: The required property Width of type double for class TestShape is missing. Row 4, Column 3.");
    EXPECT_EQ(loadError(R"(<TestShape Width="wide"/>)"), "Failed to convert 'wide' to type double. Row 3, Column 1.");
    // Value elements report like attributes do, named by their element.
    EXPECT_EQ(
        loadError("<TestShape Name=\"Q\" Width=\"1\">\n<TestShape.Count><int>4x</int></TestShape.Count></TestShape>"),
        "Failed to convert '4x' to type int. Row 4, Column 18.");
    EXPECT_EQ(loadError("<TestShape Width=\"1\">\n <TestShape.Visible><bool Name=\"V\">yes</bool></TestShape.Visible>"
                        "</TestShape>"),
              "V: Failed to convert 'yes' to type bool. Row 4, Column 21.");
    // An object of the wrong class inside a property element, an empty property element, and an
    // item of the wrong class in a shape's collection each get their own message.
    EXPECT_EQ(loadError(R"(<TestUnit Name="U"/><TestShape><TestShape.Width><TestUnit/></TestShape.Width></TestShape>)"),
              "Property Width of type double for class TestShape is of an incompatible type. Row 3, Column 21.");
    EXPECT_EQ(loadError(R"(<TestShape Width="1"><TestShape.Unit/></TestShape>)"),
              "Missing property value for property Unit of type TestUnit. Row 3, Column 22.");
    EXPECT_EQ(loadError(R"(<TestShape Width="1"><TestUnit/></TestShape>)"),
              "The list item TestUnit cannot be inserted into the list TestShapeCollection since it is of an "
              "incompatible type. Row 3, Column 22.");
    // A failed resource reference and an abstract class are reported without any row or column.
    EXPECT_EQ(loadError(R"(<TestShape Width="1" Unit="{ResourceReference Value=Nowhere}"/>)"),
              "Failed to resolve resource reference to 'Nowhere'.");
    EXPECT_EQ(loadError("<ResourceObject/>"), "Cannot create instance of abstract class ResourceObject");
    EXPECT_EQ(errorOf([] {
                  OmbXmlParser::loadString(OmbString("<Configuration/>"), {}, OmbDataSetInitialization::Delayed, {});
              }),
              "Namespace attribute missing on Configuration element.");
    // The unclosed TestShape makes the XML itself invalid, and the position is given as "(row,
    // column)" in front of the message.
    EXPECT_EQ(errorOf([] {
                  OmbXmlParser::loadString(OmbString("<Configuration Namespace='x'><TestShape></Configuration>"), {},
                                           OmbDataSetInitialization::Delayed, {});
              }),
              "(1, 41): Not a valid Xml string.");
    // OmbravelStudioBlob as the body is refused with its own message.
    EXPECT_EQ(errorOf([] { load("<OmbravelStudioBlob/>"); }),
              "File is a temporary Ombravel Studio file, and does not contain a complete configuration. It can only "
              "be opened by Ombravel Studio.");
}

TEST(XmlParser, MalformedTextNeverReachesTheXmlParser) {
    const auto error = [](const std::string& text) {
        return errorOf([&] {
            OmbXmlParser::loadString(OmbString(std::string_view(text)), {}, OmbDataSetInitialization::Delayed, {});
        });
    };
    // The invalid byte 0xE5 in an attribute value is reported at row 2, column 18.
    EXPECT_EQ(error("<Configuration Namespace='x'>\n<TestShape Mode=\"\xE5\"/></Configuration>"),
              "(2, 18): Not a valid Xml string.");
    // The explicit length keeps the embedded NUL, which is refused just after the root element
    // closes.
    EXPECT_EQ(error(std::string("<Configuration Namespace='x'/>\0<x/>", 35)), "(1, 31): Not a valid Xml string.");
    // Empty text is reported at (0, 0).
    EXPECT_EQ(error(""), "(0, 0): Not a valid Xml string.");
}

TEST(XmlParser, LaterVersionsOnlyWarn) {
    // static lets the handler lambda, which captures nothing, reach the list of warnings.
    static std::vector<std::string> warnings;
    warnings.clear();
    OmbLog::messageWrittenEvent.slots[0] = [](OmbEngineObject*, const OmbLogEventArgs& a) {
        if (a.logLevel == OmbLogWarning) warnings.emplace_back(a.message.view());
    };
    OmbLog::enableEvents(true);
    OmbLog::logLevel(OmbLogWarning);
    for (const char* version : {"5.4.0.3", "5.4", "5.4.1", "6", "5.4.0.4"})
        OmbXmlParser::loadString(OmbString(document("", std::string(" Version=\"") + version + "\"")), {},
                                 OmbDataSetInitialization::Delayed, {});
    // Logging is shut down and the slot cleared, so the handler does not stay installed for later
    // tests.
    OmbLog::shutdown();
    OmbLog::messageWrittenEvent.slots[0] = nullptr;
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("File version is 5.4.1, this Ombravel Engine version is 5.4.0.3."), std::string::npos);
}

TEST(XmlParser, DeepNestingIsRefusedCleanly) {
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<TestShape Width=\"1\">";
    for (int i = 0; i < 300; ++i) deep += "</TestShape>";
    // 300 nested elements exceed the limit of 200 levels and give a clear error.
    EXPECT_NE(loadError(deep).find("Elements are nested more than 200 levels deep."), std::string::npos);
    std::string abyss(200000, ' ');
    // 100000 unclosed "<a" with no spaces between them must be refused as invalid XML.
    for (int i = 0; i < 100000; ++i) abyss[2 * i] = '<', abyss[2 * i + 1] = 'a';
    EXPECT_NE(loadError(abyss).find("Not a valid Xml string."), std::string::npos);
    // "/>" in text, in attribute values, in comments and in CDATA closes
    // nothing: each of these must be refused, not parsed until the stack ends.
    for (const std::string unit : {"<a>/>", "<a x=\"/>\">", "<a x='/>'>", "<a><!-- /> --><![CDATA[/>]]>"}) {
        // 200000 copies of each unit leave that many elements open, because the "/>" inside them
        // closes nothing.
        std::string crafted;
        for (int i = 0; i < 200000; ++i) crafted += unit;
        EXPECT_NE(loadError(crafted).find("Not a valid Xml string."), std::string::npos) << unit;
    }
    // Self-closed siblings do not nest.
    std::string flat;
    // 5000 sibling elements, each closing itself, never get deeper than one level, so loading them
    // must not hit the depth limit.
    for (int i = 0; i < 5000; ++i) flat += "<Comment x=\"/>\"/>";
    EXPECT_NO_THROW(load(flat));
}

TEST(XmlParser, FilesResolveRelativeToTheirFolderAndRestoreTheCurrentDirectory) {
    TempDir dir;
    std::filesystem::create_directories(dir / "styles");
    // The empty attributes argument is the same as the default; only Shared, further down, uses
    // this argument.
    dir.write("styles/units.px", document(R"(<TestUnit Name="Fathom" Public="true" InMeters="1.8288"/>)", ""));
    // File=units.px is resolved against the styles folder where shapes.px lives, not against the
    // current directory.
    dir.write(
        "styles/shapes.px",
        document(
            R"(<TestShape Name="S" Public="true" Width="1" Unit="{ResourceReference File=units.px, Value=Demo.Fathom}"/>)"));
    dir.write("main.px", document(R"(<TestShape Name="M" Public="true" Width="2">
  <TestShape.Unit><ResourceReference File="styles/shapes.px" Value="Demo.S"/></TestShape.Unit></TestShape>)"));
    dir.write("self.px",
              document(R"(<TestShape Name="M" Width="2" Unit="{ResourceReference File=self.px, Value=Demo.M}"/>)"));
    dir.write("broken.px", document(R"(<TestShape Name="M"/>)"));
    const auto before = std::filesystem::current_path();

    // A shape is no unit: the reference resolves across two files, then the
    // type check reports it.
    EXPECT_NE(errorOf([&] {
                  OmbXmlParser::loadFile(OmbString((dir / "main.px").string()), {}, OmbDataSetInitialization::Delayed,
                                         {});
              }).find("Property Unit of type TestUnit for class TestShape is of an incompatible type."),
              std::string::npos);
    const auto shapes = OmbXmlParser::loadFile(OmbString((dir / "styles/shapes.px").string()), {},
                                               OmbDataSetInitialization::Delayed, {});
    EXPECT_DOUBLE_EQ(publicObject<TestShape>(shapes, "S")->unit->inMeters(), 1.8288);
    // The current directory must be the same after a successful load and after a failed one.
    EXPECT_EQ(std::filesystem::current_path(), before);

    const std::string self = (dir / "self.px").string();
    // A file whose reference points back to itself is refused, and the message names the file.
    EXPECT_EQ(errorOf([&] { OmbXmlParser::loadFile(OmbString(self), {}, OmbDataSetInitialization::Delayed, {}); }),
              "Circular references detected while loading file " + self);
    EXPECT_NE(errorOf([&] {
                  OmbXmlParser::loadFile(OmbString((dir / "broken.px").string()), {}, OmbDataSetInitialization::Delayed,
                                         {});
              }).find("M: The required property Width"),
              std::string::npos);
    EXPECT_EQ(std::filesystem::current_path(), before);
    // A missing file and /dev/zero both fail with the same open error followed by the path.
    EXPECT_EQ(errorOf([&] {
                  OmbXmlParser::loadFile(OmbString((dir / "none.px").string()), {}, OmbDataSetInitialization::Delayed,
                                         {});
              }),
              "Failed to open file: " + (dir / "none.px").string());
    EXPECT_EQ(
        errorOf([&] { OmbXmlParser::loadFile(OmbString("/dev/zero"), {}, OmbDataSetInitialization::Delayed, {}); }),
        "Failed to open file: /dev/zero");
    // An unclosed root in a file gives the path, then "(0, 0)", then a message that says "file"
    // instead of "string".
    dir.write("bad.px", "<Configuration Namespace='x'>");
    EXPECT_EQ(errorOf([&] {
                  OmbXmlParser::loadFile(OmbString((dir / "bad.px").string()), {}, OmbDataSetInitialization::Delayed,
                                         {});
              }),
              (dir / "bad.px").string() + "(0, 0): Not a valid Xml file.");
}

// The RuntimeScope fixture provides the runtime that registerPredefined and loading from files
// need.
TEST_F(RuntimeScope, PredefinedAndSharedConfigurations) {
    OmbRuntime::registerPredefined(OmbString("Meter"), OmbRef<OmbEngineObject>(new TestUnit));
    TempDir dir;
    dir.write("shared.px", document(R"(<TestUnit Name="U" Public="true"/>)", " Shared=\"true\""));
    const OmbString shared((dir / "shared.px").string());
    // Shared="true" makes both configurations built from the same path return the same object, not
    // two separate copies.
    const OmbRef<OmbConfiguration> first(new OmbConfiguration(shared, OmbDataSetInitialization::Delayed));
    const OmbRef<OmbConfiguration> second(new OmbConfiguration(shared, OmbDataSetInitialization::Delayed));
    EXPECT_EQ(first->getPublicObject(OmbString("U")).get(), second->getPublicObject(OmbString("U")).get());

    // Predefined=true resolves Value against objects registered with registerPredefined instead of
    // against the document.
    const auto c = OmbConfiguration::fromString(OmbString(document(
        R"(<TestShape Name="A" Public="true" Width="1" Unit="{ResourceReference Predefined=true, Value=Meter}"/>)")));
    EXPECT_EQ(publicObject<TestShape>(c, "A")->unit.get(), OmbRuntime::getPredefinedObject(OmbString("Meter")).get());
    // Map packages open through the DataSets module.
    EXPECT_NE(errorOf([] {
                  OmbConfiguration(OmbString("map.mpx"), OmbDataSetInitialization::Delayed);
              }).find("map.mpx\": there is no such file"),
              std::string::npos);
}

TEST(Configuration, NeedsTheRuntimeAndRefusesToBeSaved) {
    // Without a runtime, loading from a string throws the engine-not-initialized error.
    EXPECT_THROW(OmbConfiguration::fromString(OmbString(document(""))), OmbXOmbravelEngineNotInitialized);
    OmbRef<OmbConfiguration> c(new OmbConfiguration);
    // save refuses to write a Configuration as an object of a new configuration.
    EXPECT_EQ(errorOf([&] { OmbConfiguration::save(OmbRef<OmbEngineObject>(c)); }),
              "Can't save a Configuration instance to a new Configuration; try saving the objects inside the "
              "configuration instead.");
}
