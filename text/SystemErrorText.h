#pragma once
#include <cstdint>
#include <string>

// The system's text for a Windows error code, without its closing period and line break.
std::string SystemErrorText(std::uint32_t errorCode);

// The same trimming applied to a text already fetched (portable, so it is tested everywhere).
std::string TrimSystemMessage(const char* buffer, int count);
