/*
 * Runs handlers that throw through DispatchEvent and checks what reaches the report callback: one
 * EscapedError with the text to show and, for a file that could not be created, the system's error
 * code. The callback writes its calls down as text, so wording and number of reports are compared
 * together. What a handler did before it threw stays done.
 */
#include "app/EventDispatch.h"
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
    // The out_of_range case shows its what() text, whereas std::bad_alloc and a thrown int are
    // expected with fixed texts.
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        DispatchEvent(
            [&](const EscapedError& error) {
                calls.push_back("ReportError(" + error.message + ")");
                // Code 0 stands for any error other than a failed file creation, and
                // OfferElevation asks nothing for it.
                EXPECT_EQ(error.createErrorCode, 0u) << c.name;
            },
            c.handler);
        EXPECT_EQ(calls, c.expectedCalls) << c.name;
    }
}

TEST(DispatchEvent, KeepsWhatTheHandlerChangedBeforeFailing) {
    std::vector<std::string> calls;
    DispatchEvent(
        [&](const EscapedError& error) { calls.push_back("ReportError(" + error.message + ")"); },
        [&] {
            // Handler and callback write to the same vector, so the comparison below also proves
            // their order.
            calls.push_back("SetStatus(half way)");
            throw QuillmendError("Fehler");
        });
    EXPECT_EQ(calls, (std::vector<std::string>{"SetStatus(half way)", "ReportError(Fehler)"}));
}

TEST(DispatchEvent, AFileThatCannotBeCreatedCarriesItsSystemCode) {
    EscapedError seen;
    DispatchEvent([&](const EscapedError& error) { seen = error; },
                  [] { throw EFCreateError("C:\\x\\a.pas", "Zugriff verweigert", 5); });
    EXPECT_EQ(seen.message,
              "Datei \"C:\\x\\a.pas\" kann nicht erstellt werden. Zugriff verweigert");
    // 5 is Windows' code for access denied. The message text does not contain it, so it has to
    // travel in its own field.
    EXPECT_EQ(seen.createErrorCode, 5u);
}
