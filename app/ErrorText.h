#pragma once
#include <string>

inline constexpr const char* ApplicationTitle = "Delphi2005 - Quillmend";

// The text of the default error display: a "." is added when the message is not empty and its
// last byte is above "." (so after a letter, digit, "?" or ":", not after ".", "!", "'" or ")").
std::string ErrorDisplayText(const std::string& message);
