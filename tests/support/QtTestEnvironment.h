#pragma once
// One Qt application object for a whole test program: made before the first test and gone
// before static destruction starts. App is QApplication or QCoreApplication; include its header
// first. Register it once per program:
//   [[maybe_unused]] auto* const environment =
//       ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);
#include <gtest/gtest.h>

#include <memory>

namespace kavio::test {

template <class App>
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "kavio-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<App>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<App> app_;
};

} // namespace kavio::test
