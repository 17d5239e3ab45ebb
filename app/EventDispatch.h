#pragma once
// The one place where errors that escape an event handler are caught and shown.

#include "app/UserInterface.h"
#include <functional>

// Texts for failures that carry no message of their own.
inline constexpr const char* OutOfMemoryText = "Zu wenig Arbeitsspeicher";
inline constexpr const char* UnknownErrorText = "Unbekannter Fehler";

// Runs the handler; an error that escapes it goes to ui.ReportError with its message, and the
// caller carries on as if the handler had returned.
void DispatchEvent(UserInterface& ui, const std::function<void()>& handler);
