// The inbox question on its own, offscreen: each answer's value, and the ways out that answer 0.
#include "IssuesForm.h"
#include "QtTestEnvironment.h"
#include "VclApplication.h"
#include "WhenModal.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// Registers the QApplication environment that the modal window needs.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new kavio::test::QtEnvironment<QApplication>);

// way labels the case, answer acts on the shown window, and expected is what Execute must return.
struct AnswerCase {
    std::string way;
    std::function<void(TfrmIssues&)> answer;
    int expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.way;
}

// Finds a push button in the window by its object name and clicks it.
void click(TfrmIssues& w, const char* name) {
    w.findChild<QPushButton*>(name)->click();
}

class IssuesAnswer : public ::testing::TestWithParam<AnswerCase> {};

// whenModal runs the callback once a TfrmIssues window is shown modally. The callback records the
// window, checks its title and gives the case's answer.
TEST_P(IssuesAnswer, ExecuteReturnsTheChoiceAndLetsTheWindowGo) {
    QPointer<TfrmIssues> shown;
    kavio::test::whenModal<TfrmIssues>([&shown](TfrmIssues& w) {
        shown = &w;
        EXPECT_EQ(w.windowTitle(), "You have issues with your inbox");
        GetParam().answer(w);
    });
    // Execute returns the answer's value after the modal loop ends. The QPointer being null
    // afterwards shows that the window was deleted by then.
    EXPECT_EQ(TfrmIssues::Execute(), GetParam().expected);
    // Execute alone frees the window, once.
    EXPECT_TRUE(shown.isNull());
}

// Save gives 2, Discard gives 3 and Leave gives 1. Cancel, Escape and closing the window all give
// 0.
INSTANTIATE_TEST_SUITE_P(
    Ways, IssuesAnswer,
    ::testing::Values(AnswerCase{"Save Them", [](TfrmIssues& w) { click(w, "btnSaveThem"); }, 2},
                      AnswerCase{"Discard them", [](TfrmIssues& w) { click(w, "btnDiscardThem"); }, 3},
                      AnswerCase{"Leave them", [](TfrmIssues& w) { click(w, "btnLeaveThem"); }, 1},
                      AnswerCase{"Cancel", [](TfrmIssues& w) { click(w, "btnCancel"); }, 0},
                      AnswerCase{"Esc", [](TfrmIssues& w) { QTest::keyClick(&w, Qt::Key_Escape); }, 0},
                      AnswerCase{"close box", [](TfrmIssues& w) { w.close(); }, 0}));

} // namespace
