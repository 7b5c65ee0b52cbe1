#include "EngineFixture.h"
#include "HeaderUse.h"

using engine_test::EngineFixture;

namespace {

class EngineCHeaderTest : public EngineFixture {};

// Every call made from C with null or trivial arguments is taken without harm.
TEST_F(EngineCHeaderTest, EveryCallWorksFromC) {
    EXPECT_EQ(kavio_engine_header_use(), 1);
    EXPECT_GE(dwyco_script::calls().size(), 148u);
    EXPECT_EQ(dwyco_script::listReport(), "");
}

} // namespace
