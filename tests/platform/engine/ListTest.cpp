/*
 * Tests the engine's list API against lists built with ListBuilder and handed out by makeList.
 * Values must read back with their type and true byte length, and rows holding one value use the
 * empty column key. Handles are tracked, so leaks, double releases and null releases appear in
 * listReport. A list scripted with setOutList is returned in place of an engine call's own list.
 * The fixture's rows() and text() helpers read the lists back.
 */
#include "EngineFixture.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

using dwyco_script::ListBuilder;
using dwyco_script::Value;
using engine_test::EngineFixture;

namespace {

class EngineListTest : public EngineFixture {};

TEST_F(EngineListTest, ScriptedValuesReadBackWithTypesAndTrueLengths) {
    const std::string withNul("a\0b", 3);
    ListBuilder b;
    // Row 0 gets four columns: a string, data with an embedded zero byte, a number and a nil. Row
    // 1 gets only column "000".
    b.row().text("000", "host").data("001004", withNul).number("001003001", 42).nil("001012");
    b.row().text("000", "second");
    DWYCO_LIST list = dwyco_script::makeList(b.rows());

    int rows = 0, cols = 0;
    ASSERT_TRUE(dwyco_list_numelems(list, &rows, &cols));
    EXPECT_EQ(rows, 2);
    // Four, although the second row holds a single column.
    EXPECT_EQ(cols, 4);

    struct Case {
        int row;
        const char* col;
        std::string bytes;
        int type;
    };
    // The number 42 reads back as the text "42" typed INT, and the nil reads back as zero bytes
    // typed NIL.
    const Case cases[] = {
        {0, "000", "host", DWYCO_TYPE_STRING},   {0, "001004", withNul, DWYCO_TYPE_STRING},
        {0, "001003001", "42", DWYCO_TYPE_INT},  {0, "001012", "", DWYCO_TYPE_NIL},
        {1, "000", "second", DWYCO_TYPE_STRING},
    };
    for (const auto& c : cases) {
        const char* v = nullptr;
        int len = -1, type = -1;
        ASSERT_TRUE(dwyco_list_get(list, c.row, c.col, &v, &len, &type)) << c.col;
        // The value is built from len rather than by scanning for a zero byte: withNul has a zero
        // at index 1, so scanning would stop at 1 byte instead of 3.
        EXPECT_EQ(std::string(v, static_cast<size_t>(len)), c.bytes) << c.col;
        EXPECT_EQ(v[len], '\0') << "values end in a zero byte";
        EXPECT_EQ(type, c.type) << c.col;
    }
    // Missing columns, rows out of range and the row's single value that this list lacks.
    const char* v = nullptr;
    int len = 0, type = 0;
    // Row 1 has no "001004"; index 2 is one past the last row, and -1 is negative.
    EXPECT_FALSE(dwyco_list_get(list, 1, "001004", &v, &len, &type));
    EXPECT_FALSE(dwyco_list_get(list, 2, "000", &v, &len, &type));
    EXPECT_FALSE(dwyco_list_get(list, -1, "000", &v, &len, &type));
    // The empty key fails on row 0 because that row has named columns, not a single value.
    EXPECT_FALSE(dwyco_list_get(list, 0, "", &v, &len, &type));
    EXPECT_TRUE(dwyco_list_release(list));
}

TEST_F(EngineListTest, SingleValueRowsUseTheEmptyColumnKey) {
    ListBuilder b;
    // Two single-value rows; reading them with "" and with nullptr must give the same value.
    b.single(Value::data(uid('\x01'))).single(Value::data(uid('\x02')));
    DWYCO_LIST list = dwyco_script::makeList(b.rows());
    EXPECT_EQ(rows(list), 2);
    EXPECT_EQ(text(list, 1, ""), uid('\x02'));
    EXPECT_EQ(text(list, 1, nullptr), uid('\x02'));
    dwyco_list_release(list);
}

// kept is still live when listReport runs, twice is released a second time, and nullptr was never
// issued; each produces one of the three phrases checked below.
TEST_F(EngineListTest, LeakedAndTwiceReleasedListsAreReported) {
    DWYCO_LIST kept = dwyco_script::makeList({});
    DWYCO_LIST twice = dwyco_script::makeList({});
    EXPECT_TRUE(dwyco_list_release(twice));
    EXPECT_FALSE(dwyco_list_release(twice));
    EXPECT_FALSE(dwyco_list_release(nullptr));

    const std::string report = dwyco_script::listReport();
    EXPECT_THAT(report, HasSubstr("from script never released"));
    EXPECT_THAT(report, HasSubstr("released twice"));
    EXPECT_THAT(report, HasSubstr("never handed out"));
    // A released list can no longer be read.
    EXPECT_EQ(rows(twice), 0);
    dwyco_list_release(kept);
    dwyco_script::reset(); // the faults above were on purpose
}

TEST_F(EngineListTest, ScriptedOutListReplacesTheEnginesList) {
    ASSERT_TRUE(dwyco_init());
    ListBuilder b;
    b.row().text("000", "10.0.0.1:1").text("004", "Clean Chat #1").text("005", "Clean").text("003", "g");
    // The scripted rows are keyed by function name and out-parameter name. liveLists counts the
    // handle given to the caller: 1 while it is held, 0 after release.
    dwyco_script::setOutList("dwyco_get_server_list", "list_out", b.rows());
    DWYCO_LIST list = nullptr;
    int num = 0;
    ASSERT_TRUE(dwyco_get_server_list(&list, &num));
    EXPECT_EQ(num, 1);
    EXPECT_EQ(text(list, 0, "004"), "Clean Chat #1");
    EXPECT_EQ(dwyco_script::liveLists(), 1);
    dwyco_list_release(list);
    EXPECT_EQ(dwyco_script::liveLists(), 0);
}

} // namespace
