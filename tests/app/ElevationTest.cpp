// The decision after a file could not be created: when to offer a start as administrator, and
// what each answer and each outcome of the system's elevation prompt leads to.

#include "app/Elevation.h"

#include "fakes/FakeView.h"

#include <gtest/gtest.h>

namespace {

class FakeElevation : public ElevationServices {
  public:
    ElevationState state = ElevationState::NotElevated;
    ElevatedStart outcome = ElevatedStart::Started;
    int starts = 0;
    ElevationState State() override { return state; }
    ElevatedStart StartElevatedCopy() override {
        ++starts;
        return outcome;
    }
};

constexpr unsigned long SharingViolation = 32;

// What the program asks and what its status line says when no elevated copy started, written here
// by hand as the user reads them (the prompt turns the lone CR into a line break).
const std::string Asked = "ConfirmYesNo(Quillmend may not write there without administrator "
                          "rights.\rStart Quillmend again as administrator?)";
const std::string NotStartedAgain = "Not started again as administrator";

TEST(OfferElevation, OnlyADeniedAccessWithoutElevationUnderUacAsks) {
    struct {
        const char* name;
        unsigned long code;
        ElevationState state;
        bool answer;
        ElevatedStart outcome;
        std::vector<std::string> calls;
        int starts;
        bool endsThisOne;
        std::string status;
    } cases[] = {
        {"yes, elevated copy started",
         AccessDeniedCode,
         ElevationState::NotElevated,
         true,
         ElevatedStart::Started,
         {Asked},
         1,
         true,
         "patched..."},
        {"yes, prompt cancelled",
         AccessDeniedCode,
         ElevationState::NotElevated,
         true,
         ElevatedStart::Cancelled,
         {Asked, "SetStatus(" + NotStartedAgain + ")"},
         1,
         false,
         NotStartedAgain},
        {"yes, start failed",
         AccessDeniedCode,
         ElevationState::NotElevated,
         true,
         ElevatedStart::Failed,
         {Asked, "SetStatus(" + NotStartedAgain + ")"},
         1,
         false,
         NotStartedAgain},
        {"no",
         AccessDeniedCode,
         ElevationState::NotElevated,
         false,
         ElevatedStart::Started,
         {Asked},
         0,
         false,
         "patched..."},
        {"already elevated",
         AccessDeniedCode,
         ElevationState::Elevated,
         true,
         ElevatedStart::Started,
         {},
         0,
         false,
         "patched..."},
        {"XP or UAC off",
         AccessDeniedCode,
         ElevationState::Unavailable,
         true,
         ElevatedStart::Started,
         {},
         0,
         false,
         "patched..."},
        {"another error",
         SharingViolation,
         ElevationState::NotElevated,
         true,
         ElevatedStart::Started,
         {},
         0,
         false,
         "patched..."},
        {"not a create error",
         0,
         ElevationState::NotElevated,
         true,
         ElevatedStart::Started,
         {},
         0,
         false,
         "patched..."},
    };
    for (const auto& c : cases) {
        FakeView view;
        view.status = "patched...";
        view.answers = {c.answer};
        FakeElevation elevation;
        elevation.state = c.state;
        elevation.outcome = c.outcome;
        EXPECT_EQ(OfferElevation(c.code, elevation, view), c.endsThisOne) << c.name;
        EXPECT_EQ(view.calls, c.calls) << c.name;
        EXPECT_EQ(elevation.starts, c.starts) << c.name;
        EXPECT_EQ(view.status, c.status) << c.name;
    }
}

} // namespace
