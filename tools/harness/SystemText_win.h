#pragma once
// The system's own text for a Windows error code, as the program shows it inside its messages.
// Fetched here straight from the system, never through the program's code: an expected answer
// built from it cannot share a fault with what it checks.

#include <windows.h>

#include <string>

// FormatMessage's text for the code, in the system's ANSI code page and language, without the
// line break and the one period that close it. A code the system has no text for is a failure
// (ReportFailure), and "".
std::string SystemTextOf(DWORD code);
// The same text through the wide call: the characters a person reads, whatever the code page.
std::wstring WideSystemTextOf(DWORD code);
