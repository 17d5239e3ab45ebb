/*
 * Has Windows write the message into a stack buffer, then trims it; a failed call returns 0, which
 * gives empty text.
 */
#include "text/SystemErrorText.h"

#include <windows.h>

std::string SystemErrorText(std::uint32_t errorCode) {
    char buffer[256];
    DWORD count = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                     FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                 nullptr, errorCode, 0, buffer, sizeof buffer, nullptr);
    return TrimSystemMessage(buffer, static_cast<int>(count));
}
