#pragma once
// The one place where errors that escape an event handler are caught and shown.

#include "text/ErrorDisplay.h"
#include <functional>
#include <string>
#include <vector>

// Shows an error that escaped a handler (the window's default error display, and what follows it).
using ErrorDisplay = std::function<void(const EscapedError& error)>;

// Runs the handler; an error that escapes it goes to reportError with its message, and the caller
// carries on as if the handler had returned.
void DispatchEvent(const ErrorDisplay& reportError, const std::function<void()>& handler);
