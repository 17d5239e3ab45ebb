#include "app/ErrorText.h"

std::string ErrorDisplayText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::vector<MessagePart> ErrorDisplayParts(const std::vector<MessagePart>& parts) {
    std::string message;
    for (const MessagePart& part : parts)
        message += part.bytes;
    std::vector<MessagePart> shown = parts;
    if (ErrorDisplayText(message).size() > message.size())
        shown.push_back({".", true});
    return shown;
}
