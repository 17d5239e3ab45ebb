#pragma once
// How an error that ended a command is told: caught in one order, worded as the window's default
// error display words it. The window and the console program both tell errors this way.

#include "text/Errors.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

// Texts for failures that carry no message of their own.
inline constexpr const char* OutOfMemoryText = "Zu wenig Arbeitsspeicher";
inline constexpr const char* UnknownErrorText = "Unbekannter Fehler";

// What is known of an error that ended a command.
struct EscapedError {
    std::string message;
    // The message in pieces, each with its code page.
    std::vector<MessagePart> parts;
    // The Windows error code of a file that could not be created; 0 for every other error.
    unsigned long createErrorCode = 0;
};

// The error held by error, as the display tells it; never throws.
EscapedError DescribeError(const std::exception_ptr& error);

// Runs the step; the error that ended it, if any, told once the step's catch is over, so that no
// exception is raised again while another one is still being handled.
template <class Step> std::optional<EscapedError> ErrorOf(Step&& step) {
    std::exception_ptr caught;
    try {
        step();
        return std::nullopt;
    } catch (...) {
        caught = std::current_exception();
    }
    return DescribeError(caught);
}

// The text of the default error display: a "." is added when the message is not empty and its
// last byte is above "." (so after a letter, digit, "?" or ":", not after ".", "!", "'" or ")").
std::string ErrorDisplayText(const std::string& message);
// The same for a message in pieces: the period, when it is due, is a piece of its own.
std::vector<MessagePart> ErrorDisplayParts(const std::vector<MessagePart>& parts);
