/*
 * Tests the attribute expression language. Each string is parsed with OmbExpression::parse and
 * evaluated against a new feature from feature(). show() renders the result as "type:value", so
 * one string comparison checks both the type and the value. The operand tables drive tests over
 * all 36 pairs of the six value types for arithmetic, comparison and logic. The other tests cover
 * edge cases, the built-in functions, parse error positions, which values OmbCondition treats as
 * true, and how OmbAttributeUsage records its entries; parseError turns a thrown parse error into
 * its message through errorOf.
 */
#include <oecore/attr/attributeusage.h>
#include <oecore/attr/condition.h>
#include <oecore/attr/expression.h>
#include <oecore/config/configuration.h>
#include <oecore/core/exception.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "../errortext.h"

namespace {

// Builds the sample feature that every expression reads. The values are chosen so tests can
// predict results: class is the integer 2, bridge is false, x is a double 0 (false in a test),
// keywords mixes dots, commas, spaces and a tab, and the four extents form the box 10..11 by
// 50..51.
OmbRef<OmbAttributeSet> feature() {
    OmbRef<OmbAttributeSet> set(new OmbAttributeSet);
    set->set(OmbAtoms::atom(OmbString("class")), std::int64_t{2});
    set->setBool(OmbAtoms::atom(OmbString("bridge")), false);
    set->set(OmbAtoms::atom(OmbString("name")), OmbString("Main Road"));
    set->set(OmbAtoms::atom(OmbString("x")), 0.0);
    set->set(OmbAtoms::atom(OmbString("keywords")), OmbString("Road.Main, harbour ,\tQuay"));
    set->set(OmbAtoms::atom(OmbString("extentWest")), 10.0);
    set->set(OmbAtoms::atom(OmbString("extentSouth")), 50.0);
    set->set(OmbAtoms::atom(OmbString("extentEast")), 11.0);
    set->set(OmbAtoms::atom(OmbString("extentNorth")), 51.0);
    return set;
}

OmbAttributeValue eval(const std::string& text) {
    OmbAttributeValue out;
    // A new feature is built on every call, so changing one result's attributes never affects
    // another. A parse failure throws out of this call before anything is evaluated.
    OmbExpression::parse(OmbString(text))->evaluate(OmbReadOnlyAttributes(feature()), out);
    return out;
}

// The value and its type, as "type:value".
std::string show(const OmbAttributeValue& v) {
    // A singular (null) value is printed as plain "null", with no type prefix, which is why
    // expected nulls are written that way.
    if (v.is_singular()) return "null";
    OmbAttributeValue text;
    // If the conversion to text itself gives null, only the type name and the colon are printed.
    Omb_toString(v, text);
    return std::string(Omb_attributeTypeName(v.type())) + ":" +
           (text.is_singular() ? "" : std::string(text.asString().view()));
}

std::string result(const std::string& text) { return show(eval(text)); }

std::string parseError(const std::string& text) {
    return errorOf([&] { OmbExpression::parse(OmbString(text)); });
}

// One operand of each value type: null, integer, double, string, bool, atom.
const std::array<const char*, 6> operands = {"null", "7", "2.5", "\"ab\"", "true", "#a"};
// Which of them count as true for "and", "or" and ",".
const std::array<bool, 6> truthy = {false, true, true, true, true, false};

std::string apply(std::size_t left, const char* op, std::size_t right) {
    // Each operand is wrapped in parentheses so that operator precedence cannot change how the
    // pair is grouped.
    return result(std::string("(") + operands[left] + ") " + op + " (" + operands[right] + ")");
}

std::string boolean(bool b) { return b ? "bool:true" : "bool:false"; }

}  // namespace

// Arithmetic works only on two numbers, or on two strings with "+"; every other pairing, including
// pairs with null, must give null.
TEST(Expression, ArithmeticTakesTwoNumbersOrTwoStringsToJoin) {
    // The results for 7 and 7, 7 and 2.5, 2.5 and 7, 2.5 and 2.5.
    const std::pair<const char*, std::array<const char*, 4>> numeric[] = {
        {"+", {"14", "9.5", "9.5", "5.0"}},
        {"-", {"0", "4.5", "-4.5", "0.0"}},
        {"*", {"49", "17.5", "17.5", "6.25"}},
        {"/", {"1", "2.8", "0.35714285714285715", "1.0"}},
        {"%", {"0", "2.0", "2.5", "0.0"}}};
    // Each operator is tried on all 36 ordered pairs of operands.
    for (const auto& [op, results] : numeric)
        for (std::size_t i = 0; i < operands.size(); ++i)
            for (std::size_t j = 0; j < operands.size(); ++j) {
                // A pair counts as numeric only when both sides are 7 or 2.5, that is indices 1 or
                // 2.
                const bool numbers = (i == 1 || i == 2) && (j == 1 || j == 2);
                const bool strings = std::string(op) == "+" && i == 3 && j == 3;
                // The results index is 2*(i-1)+(j-1). For i=2 (2.5) and j=1 (7) it is 2, so "/"
                // expects 0.357… (2.5/7). The expected text is evaluated too, so "5.0" becomes a
                // double and "14" an integer, which shows that mixing an integer with a double
                // gives a double.
                const std::string expected = numbers   ? result(results[2 * (i - 1) + (j - 1)])
                                             : strings ? "String:abab"
                                                       : "null";
                EXPECT_EQ(apply(i, op, j), expected) << operands[i] << " " << op << " " << operands[j];
            }
}

// Each row i, column j of the tables below says whether operands[i] compares true against
// operands[j]; ">" and ">=" read the table transposed.
TEST(Expression, ComparisonsAndLogicOfEveryPairOfTypes) {
    // Null sorts first; only numbers order across types; atoms are unordered.
    const char* less[] = {"011111", "000000", "010000", "000000", "000000", "000000"};
    // The diagonal of lessOrEqual is 1 except for the atom, so an atom is equal to itself but not
    // <= itself. Null is <= everything, and the string is <= only itself.
    const char* lessOrEqual[] = {"111111", "010000", "011000", "000100", "000010", "000000"};
    for (std::size_t i = 0; i < operands.size(); ++i)
        for (std::size_t j = 0; j < operands.size(); ++j) {
            SCOPED_TRACE(std::string(operands[i]) + " and " + operands[j]);
            EXPECT_EQ(apply(i, "=", j), boolean(i == j));
            EXPECT_EQ(apply(i, "!=", j), boolean(i != j));
            // In less, the only true entries are null below every other type and 2.5 below 7.
            EXPECT_EQ(apply(i, "<", j), boolean(less[i][j] == '1'));
            EXPECT_EQ(apply(i, ">", j), boolean(less[j][i] == '1'));
            EXPECT_EQ(apply(i, "<=", j), boolean(lessOrEqual[i][j] == '1'));
            EXPECT_EQ(apply(i, ">=", j), boolean(lessOrEqual[j][i] == '1'));
            EXPECT_EQ(apply(i, "and", j), boolean(truthy[i] && truthy[j]));
            EXPECT_EQ(apply(i, "or", j), boolean(truthy[i] || truthy[j]));
            // "," yields the left operand when it counts as true, otherwise the right one, keeping
            // the operand's own type rather than a bool.
            EXPECT_EQ(apply(i, ",", j), result(truthy[i] ? operands[i] : operands[j]));
        }
}

TEST(Expression, ArithmeticEdges) {
    // Two integers give an integer; a string and a number give null.
    EXPECT_EQ(result("1 + 2"), "int:3");
    EXPECT_EQ(result("\"a\" + 1"), "null");
    // Integer division truncates toward zero (-7/2 is -3). The remainder takes the sign of the
    // dividend, so 7 % -2 is 1.
    EXPECT_EQ(result("7 / 2"), "int:3");
    EXPECT_EQ(result("-7 / 2"), "int:-3");
    EXPECT_EQ(result("7 % -2"), "int:1");
    // Division by zero gives null for both integer and double dividends.
    EXPECT_EQ(result("7 / 0"), "null");
    EXPECT_EQ(result("7.0 / 0"), "null");
    // Integer overflow wraps around instead of failing. The minimum value divided by -1 also gives
    // the minimum value back.
    EXPECT_EQ(result("9223372036854775807 + 1"), "int:-9223372036854775808");
    EXPECT_EQ(result("(0 - 9223372036854775807 - 1) / -1"), "int:-9223372036854775808");
    // Integers beyond 2^53 compare exactly with each other.
    EXPECT_EQ(result("9007199254740993 = 9007199254740992"), "bool:false");
    // Against a double, the integer is converted first. 9007199254740993 becomes
    // 9007199254740992.0, so the two compare equal.
    EXPECT_EQ(result("9007199254740993 = 9007199254740992.0"), "bool:true");
}

TEST(Expression, NullsAtomsAndLogic) {
    // Null sorts before numbers, so "null < 1" holds and "1 < null" does not.
    EXPECT_EQ(result("null < 1"), "bool:true");
    EXPECT_EQ(result("1 < null"), "bool:false");
    EXPECT_EQ(result("null <= null"), "bool:true");
    EXPECT_EQ(result("null = null"), "bool:true");
    EXPECT_EQ(result("#a < #b"), "bool:false");
    EXPECT_EQ(result("#a = #a"), "bool:true");
    // An attribute the feature lacks reads as null, which counts as false, so "," falls through to
    // the fallback.
    EXPECT_EQ(result("missing, \"none\""), "String:none");
    EXPECT_EQ(result("name, \"none\""), "String:Main Road");
    // Zero counts as false, so "," skips it.
    EXPECT_EQ(result("0, 5"), "int:5");
    EXPECT_EQ(result("class = 2 and not bridge"), "bool:true");
    // x is 0.0, which counts as false, so the else branch gives 2.
    EXPECT_EQ(result("if x then 1 else 2, 3"), "int:2");
    EXPECT_EQ(result("3 in (1, 2, 3)"), "bool:true");
    // Membership with "in" requires the same type: 3 is not found among 3.0, although "=" between
    // an integer and a double compares by value.
    EXPECT_EQ(result("3 in (3.0)"), "bool:false");
    EXPECT_EQ(result("3 in ()"), "bool:false");
    // attribute() accepts either a string or an atom as the name; both read class, 2 + 2.
    EXPECT_EQ(result("attribute(\"class\") + attribute(#class)"), "int:4");
    // A function name used without parentheses is read as an attribute name; the feature has no
    // such attribute, so the result is null.
    EXPECT_EQ(result("length"), "null");
}

TEST(Expression, Functions) {
    // substr uses a zero-based start with an optional length: from index 2, "abcdef" gives "cdef",
    // and length 2 gives "cd".
    EXPECT_EQ(result("substr(\"abcdef\", 2)"), "String:cdef");
    EXPECT_EQ(result("substr(\"abcdef\", 2, 2)"), "String:cd");
    // A start past the end, or a negative length, gives an empty string. A double start gives null
    // instead.
    EXPECT_EQ(result("substr(\"abc\", 5, 1)"), "String:");
    EXPECT_EQ(result("substr(\"abc\", 1.0)"), "null");
    EXPECT_EQ(result("substr(\"abc\", 1, -5)"), "String:");
    EXPECT_EQ(result("length(\"K\xC3\xB8"
                     "benhavn \xF0\x9F\x97\xBA\")"),
              "int:12");
    // substr counts characters, not bytes: index 1 skips the whole two-byte sequence and leaves
    // "a".
    EXPECT_EQ(result("substr(\"\xC3\xB8"
                     "a\", 1)"),
              "String:a");
    // like is case-sensitive by default, and a third argument of false makes it case-insensitive.
    // "?" matches one character and "*" matches any run of characters.
    EXPECT_EQ(result("like(name, \"*road\")"), "bool:false");
    EXPECT_EQ(result("like(name, \"*road\", false)"), "bool:true");
    EXPECT_EQ(result("like(name, \"M?in*\")"), "bool:true");
    // contains treats its first argument as a comma-separated list and trims the spaces around
    // each item.
    EXPECT_EQ(result("contains(\"a, b ,c\", \"b\")"), "bool:true");
    EXPECT_EQ(result("contains(\"a, b ,c\", \"d\")"), "bool:false");
    // keyword matches against the feature's keywords attribute regardless of case. A third
    // argument of true makes the match for "quay" fail where the default matched.
    EXPECT_EQ(result("keyword(\"main\", \"road\")"), "bool:true");
    EXPECT_EQ(result("keyword(\"quay\")"), "bool:true");
    EXPECT_EQ(result("keyword(\"quay\", null, true)"), "bool:false");
    // The feature's box ends at 11,51, so a query box that only touches that corner counts as
    // overlapping, and one that starts at 11.5 does not.
    EXPECT_EQ(result("boundingbox(11, 51, 12, 52)"), "bool:true");
    EXPECT_EQ(result("boundingbox(11.5, 51, 12, 52)"), "bool:false");
    // int rounds halves to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2). It reads a leading
    // number from a string, and double of a non-number gives 0.
    EXPECT_EQ(result("int(2.5)"), "int:2");
    EXPECT_EQ(result("int(3.5)"), "int:4");
    EXPECT_EQ(result("int(-2.5)"), "int:-2");
    EXPECT_EQ(result("int(\"42abc\")"), "int:42");
    EXPECT_EQ(result("double(\"x\")"), "double:0");
    EXPECT_EQ(result("string(true)"), "String:true");
    EXPECT_EQ(result("string(#quay)"), "String:quay");
    // An atom converts to false as a bool, matching its entry in the truthy table.
    EXPECT_EQ(result("bool(#x)"), "bool:false");
    EXPECT_EQ(result("atom(\"quay\") = #quay"), "bool:true");
    // usesRand reports whether rand() appears in the parsed tree. The caller passes a pointer to a
    // seed, which supplies the generator state for that evaluation.
    const OmbRef<OmbExpression> random = OmbExpression::parse(OmbString("rand() + 0"));
    EXPECT_TRUE(random->usesRand());
    unsigned int seed = 1;
    OmbAttributeValue first;
    random->evaluate(OmbReadOnlyAttributes(), first, &seed);
    EXPECT_DOUBLE_EQ(first.asDouble(), 41 / 32767.0);  // the first number of the congruence from state 1
    std::set<OmbAtom> keys;
    // The expression names a, b and c directly and d only through attribute(); three keys are
    // expected.
    OmbExpression::parse(OmbString("a + b in (c, attribute(\"d\"))"))->dependents(keys);
    EXPECT_EQ(keys.size(), 3u);
}

TEST(Expression, ParseErrorsCarryTheirPosition) {
    // The position in each message is the character offset where parsing stopped. For "if a 1"
    // that is 5, the offset of the 1 where "then" was expected.
    EXPECT_EQ(parseError(""), "Error parsing expression '', position 0: Empty expression");
    EXPECT_EQ(parseError("   "), "Error parsing expression '   ', position 0: Empty expression");
    EXPECT_EQ(parseError("a b"), "Error parsing expression 'a b', position 2: Expected end of string");
    EXPECT_EQ(parseError("f(1)"), "Error parsing expression 'f(1)', position 0: Unknown keyword 'f'.");
    EXPECT_EQ(parseError("if a 1"), "Error parsing expression 'if a 1', position 5: Expected 'then'");
    EXPECT_EQ(parseError("if a then 1"), "Error parsing expression 'if a then 1', position 11: Expected 'else'");
    EXPECT_EQ(parseError("(1"), "Error parsing expression '(1', position 2: Expected ')'");
    EXPECT_EQ(parseError("substr(\"a\" 1)"), "Error parsing expression 'substr(\"a\" 1)', position 11: Expected ','");
    EXPECT_EQ(parseError("1 in (2 3)"), "Error parsing expression '1 in (2 3)', position 8: Expected ',' or ')'");
    // Neither not nor unary minus may follow itself directly, and comparisons do not chain; each
    // error reports the offset of the token it refused.
    EXPECT_EQ(parseError("not not a"), "Error parsing expression 'not not a', position 4: Unexpected token");
    EXPECT_EQ(parseError("--1"), "Error parsing expression '--1', position 1: Unexpected token");
    EXPECT_EQ(parseError("1 < 2 < 3"), "Error parsing expression '1 < 2 < 3', position 6: Expected end of string");
    EXPECT_EQ(parseError("a ! b"), "Error parsing expression 'a ! b', position 2: Expected end of string");
    // An unterminated string literal is reported at its opening quote, position 0.
    EXPECT_EQ(parseError("\"open"), "Error parsing expression '\"open', position 0: Unexpected token");
    // 100000 nested parentheses must end in a depth error instead of exhausting the stack.
    EXPECT_NE(
        parseError(std::string(100000, '(') + "1" + std::string(100000, ')')).find("Expression nested too deeply"),
        std::string::npos);
    std::string chain = "1";
    for (int i = 0; i < 1000; ++i) chain += " + 1";
    // A chain of 1000 additions also exceeds the depth limit, so each chained binary operator adds
    // a level of nesting.
    EXPECT_NE(parseError(chain).find("Expression nested too deeply"), std::string::npos);
    EXPECT_EQ(result("AND"), "null") << "keywords are case-sensitive: AND is an attribute";
}

// A condition holds only when its expression gives the bool true. An integer or string result
// fails, and the constructor throws as soon as the text does not parse.
TEST(Condition, OnlyTheBoolTrueHolds) {
    const OmbRef<OmbAttributeSet> f = feature();
    EXPECT_TRUE(OmbCondition(OmbString("class = 2")).eval(f));
    EXPECT_FALSE(OmbCondition(OmbString("class")).eval(f));
    EXPECT_FALSE(OmbCondition(OmbString("name")).eval(f));
    EXPECT_THROW(OmbCondition(OmbString("class =")), OmbXExpressionParseError);
    // The attribute name contains quotes and a backslash, so isNotNull and isNull must build a
    // condition that still reads this exact name.
    const OmbAtom odd = OmbAtoms::atom(OmbString("say \"hi\" \\ there"));
    f->set(odd, std::int64_t{1});
    EXPECT_TRUE(OmbCondition::isNotNull(odd)->eval(f));
    EXPECT_FALSE(OmbCondition::isNull(odd)->eval(f));
    EXPECT_TRUE(OmbCondition::isNull(OmbAtoms::atom(OmbString("absent")))->eval(f));
}

TEST(Condition, ReadsFromConfigurationsAndFailsTheLoadWhenBad) {
    // In XML the expression is written with &lt;; the loaded condition must see "<", and save must
    // escape it back.
    const auto c = OmbXmlParser::loadString(OmbString("<Configuration Namespace='D'><Condition Name='C' Public='true' "
                                                      "Expression='class &lt; 3'/></Configuration>"),
                                            {}, OmbDataSetInitialization::Delayed, {});
    const auto condition = omb_dynamic_cast<OmbCondition>(c->getPublicObject(OmbString("C")));
    ASSERT_TRUE(condition);
    EXPECT_TRUE(condition->eval(feature()));
    EXPECT_NE(condition->save().find(OmbString("Expression=\"class &lt; 3\"")), -1);
    // The parser's own error, by type, with where it arose beside it.
    try {
        OmbXmlParser::loadString(
            OmbString("<Configuration Namespace='D'><Condition Name='Bad' Expression='1 +'/></Configuration>"), {},
            OmbDataSetInitialization::Delayed, {});
        FAIL() << "a broken expression loaded";
    } catch (const OmbXExpressionParseError& e) {
        // The message itself carries no XML location; sourcePosition holds it separately, and
        // describePosition adds the object name in front and the row and column after.
        EXPECT_EQ(e.asString(), OmbString("Error parsing expression '1 +', position 3: Unexpected token"));
        ASSERT_TRUE(e.sourcePosition());
        EXPECT_EQ(OmbXmlParser::describePosition(*e.sourcePosition(), e.asString()),
                  OmbString("Bad: Error parsing expression '1 +', position 3: Unexpected token Row 1, Column 30."));
    }
}

// addItem appends every call, even an exact repeat, so count and the used-attribute list both
// report three entries.
TEST(AttributeUsage, ListsPairsInOrderWithoutMerging) {
    OmbRef<OmbCondition> deep(new OmbCondition(OmbString("depth > 10")));
    OmbAttributeUsage usage;
    const OmbAtom depth = OmbAtoms::atom(OmbString("depth"));
    usage.addItem(depth, deep);
    usage.addItem(depth, deep);
    usage.addItem(OmbAtoms::atom(OmbString("name")));
    EXPECT_EQ(usage.count(), 3u);
    OmbAtom key = 0;
    OmbRef<OmbCondition> condition;
    // Index 2 is the name entry added without a condition, so the condition it returns is empty.
    usage.getItem(2, key, condition);
    EXPECT_FALSE(condition);
    std::vector<OmbAtom> keys;
    usage.getUsedAttributes(keys);
    EXPECT_EQ(keys.size(), 3u);
    OmbAttributeUsage same;
    same.addItem(depth, deep);
    // Equality compares the entries in order and needs the same number of them: one entry is not
    // equal to three, and the matching three are.
    EXPECT_FALSE(same == usage);
    same.addItem(depth, deep);
    same.addItem(OmbAtoms::atom(OmbString("name")));
    EXPECT_TRUE(same == usage);
}
