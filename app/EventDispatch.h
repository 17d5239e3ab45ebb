#pragma once
// The one place where errors that escape an event handler are caught and shown.

#include "text/Errors.h"
#include <functional>
#include <string>
#include <vector>

// Texts for failures that carry no message of their own.
inline constexpr const char* OutOfMemoryText = "Zu wenig Arbeitsspeicher";
inline constexpr const char* UnknownErrorText = "Unbekannter Fehler";

// What is known of an error that escaped a handler.
struct EscapedError {
    std::string message;
    // The message in pieces, each with its code page.
    std::vector<MessagePart> parts;
    // The Windows error code of a file that could not be created; 0 for every other error.
    unsigned long createErrorCode = 0;
};

// Shows an error that escaped a handler (the window's default error display, and what follows it).
using ErrorDisplay = std::function<void(const EscapedError& error)>;

// Runs the handler; an error that escapes it goes to reportError with its message, and the caller
// carries on as if the handler had returned.
void DispatchEvent(const ErrorDisplay& reportError, const std::function<void()>& handler);
