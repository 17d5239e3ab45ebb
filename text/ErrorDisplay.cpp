#include "text/ErrorDisplay.h"

#include <new>

EscapedError DescribeError(const std::exception_ptr& error) {
    EscapedError escaped;
    try {
        std::rethrow_exception(error);
    } catch (const EFCreateError& error) {
        escaped.message = error.Message();
        escaped.parts = error.Parts();
        escaped.createErrorCode = error.SystemCode();
    } catch (const QuillmendError& error) {
        escaped.message = error.Message();
        escaped.parts = error.Parts();
    } catch (const std::bad_alloc&) {
        // what() of bad_alloc is the library's English name, not a text for the user.
        escaped.message = OutOfMemoryText;
    } catch (const std::exception& error) {
        escaped.message = error.what();
    } catch (...) {
        escaped.message = UnknownErrorText;
    }
    if (escaped.parts.empty())
        escaped.parts = {{escaped.message, true}};
    return escaped;
}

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
