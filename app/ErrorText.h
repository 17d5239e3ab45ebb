#pragma once
#include "text/Errors.h"
#include <string>
#include <vector>

inline constexpr const char* ApplicationTitle = "Delphi2005 - Quillmend";

// The text of the default error display: a "." is added when the message is not empty and its
// last byte is above "." (so after a letter, digit, "?" or ":", not after ".", "!", "'" or ")").
std::string ErrorDisplayText(const std::string& message);
// The same for a message in pieces: the period, when it is due, is a piece of its own.
std::vector<MessagePart> ErrorDisplayParts(const std::vector<MessagePart>& parts);
