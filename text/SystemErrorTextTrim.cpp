/*
 * Walks back from the end over bytes 0 to 32 and periods, in whatever order they come.
 */
#include "text/SystemErrorText.h"

std::string TrimSystemMessage(const char* buffer, int count) {
    while (count > 0) {
        unsigned char last = static_cast<unsigned char>(buffer[count - 1]);
        if (last > 32 && last != '.')
            break;
        --count;
    }
    return std::string(buffer, static_cast<size_t>(count > 0 ? count : 0));
}
