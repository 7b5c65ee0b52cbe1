/*
 * Checks TkavioEngineList, a wrapper over an engine list, against lists built with the
 * dwyco_script fake. Cells are read by row and column name with their full byte length, Uid yields
 * a value only for a data cell of exactly 10 bytes, and Number parses decimal text strictly into
 * an optional instead of throwing. Each test resets the fake before and after, so lists and counts
 * from one test never reach the next.
 */
#include "kavioEngineList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dwyco.h"
#include "dwyco_script.h"

namespace {

class EngineListTest : public ::testing::Test {
protected:
    // Resetting on both sides means listReport and liveLists count only the lists this test makes.
    void SetUp() override { dwyco_script::reset(); }
    void TearDown() override { dwyco_script::reset(); }
};

TEST_F(EngineListTest, CellsAreTakenByTheirLengths) {
    dwyco_script::ListBuilder b;
    // The embedded NUL in "a\0b" shows text is taken by length, not up to the first zero; the
    // empty "002" cell is a present value, unlike the absent "009".
    b.row().text("000", std::string("a\0b", 3)).data("001", std::string(10, '\x7f')).text("002", "");
    b.row().data("001", std::string(11, 'x'));
    b.single(dwyco_script::Value::data(std::string(9, 'y')));
    {
        TkavioEngineList list(dwyco_script::makeList(b.rows()));
        EXPECT_EQ(list.Rows(), 3);
        EXPECT_EQ(list.Text(0, "000"), std::string("a\0b", 3));
        EXPECT_EQ(list.Text(0, "002"), "");
        EXPECT_EQ(list.Text(0, "009"), std::nullopt);
        EXPECT_EQ(list.Text(7, "000"), std::nullopt);
        ASSERT_TRUE(list.Uid(0, "001"));
        // Row 0's 10-byte cell gives a uid; rows 1 and 2, with 11 and 9 bytes, give none.
        EXPECT_EQ(list.Uid(0, "001")->bytes(), std::string(10, '\x7f'));
        EXPECT_EQ(list.Uid(1, "001"), std::nullopt); // 11 bytes
        EXPECT_EQ(list.Uid(2, ""), std::nullopt);    // 9 bytes
    }
    // Released exactly once, by the object.
    EXPECT_EQ(dwyco_script::listReport(), "");
    EXPECT_EQ(dwyco_script::liveLists(), 0);

    // A null list handle acts as an empty list: zero rows and no cells.
    TkavioEngineList none(nullptr);
    EXPECT_EQ(none.Rows(), 0);
    EXPECT_EQ(none.Text(0, ""), std::nullopt);
}

TEST_F(EngineListTest, NumbersAreParsedWithoutThrowing) {
    const struct {
        std::string text;
        std::optional<long long> value;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {" 1", std::nullopt},
        {"+1", std::nullopt},
        {"-", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {std::string("1\0", 2), std::nullopt},
    };
    dwyco_script::ListBuilder b;
    for (const auto& c : cases)
        b.row().text("000", c.text);
    TkavioEngineList list(dwyco_script::makeList(b.rows()));
    // A leading space, a plus sign, a lone minus, trailing letters or a NUL, and a value past the
    // range of long long all give nullopt.
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i)
        EXPECT_EQ(list.Number(i, "000"), cases[i].value) << cases[i].text;
    EXPECT_EQ(list.Number(0, "001"), std::nullopt);
}

} // namespace
