#include "app/EventDispatch.h"
#include "fakes/FakeUserInterface.h"
#include "text/Errors.h"
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

TEST(DispatchEvent, ShowsTheMessageOfAnEscapingErrorAndCarriesOn) {
    struct {
        const char* name;
        void (*handler)();
        std::vector<std::string> expectedCalls;
    } cases[] = {
        {"no error", [] {}, {}},
        {"our error, exact bytes",
         [] { throw ERegistryException("Ung\xFCltiger Datentyp f\xFCr 'RootDir'"); },
         {"ReportError(Ung\xFCltiger Datentyp f\xFCr 'RootDir')"}},
        {"our error, empty message", [] { throw QuillmendError(""); }, {"ReportError()"}},
        {"library error",
         [] { throw std::out_of_range("Listenindex"); },
         {"ReportError(Listenindex)"}},
        {"out of memory",
         [] { throw std::bad_alloc(); },
         {"ReportError(Zu wenig Arbeitsspeicher)"}},
        {"not an exception class", [] { throw 42; }, {"ReportError(Unbekannter Fehler)"}},
    };
    for (const auto& c : cases) {
        FakeUserInterface ui;
        DispatchEvent(ui, c.handler);
        EXPECT_EQ(ui.calls, c.expectedCalls) << c.name;
    }
}

TEST(DispatchEvent, KeepsWhatTheHandlerChangedBeforeFailing) {
    FakeUserInterface ui;
    DispatchEvent(ui, [&] {
        ui.SetStatus("half way");
        throw QuillmendError("Fehler");
    });
    EXPECT_EQ(ui.status, "half way");
    ASSERT_EQ(ui.calls.size(), 2u);
    EXPECT_EQ(ui.calls[1], "ReportError(Fehler)");
}
