#pragma once
// The one place where errors that escape an event handler are caught and shown.

#include <functional>
#include <string>

// Texts for failures that carry no message of their own.
inline constexpr const char* OutOfMemoryText = "Zu wenig Arbeitsspeicher";
inline constexpr const char* UnknownErrorText = "Unbekannter Fehler";

// Shows the message of an error that escaped a handler (the window's default error display).
using ErrorDisplay = std::function<void(const std::string& message)>;

// Runs the handler; an error that escapes it goes to reportError with its message, and the caller
// carries on as if the handler had returned.
void DispatchEvent(const ErrorDisplay& reportError, const std::function<void()>& handler);
