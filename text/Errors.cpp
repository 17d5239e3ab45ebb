#include "text/Errors.h"

namespace {

std::string Joined(const std::vector<MessagePart>& parts) {
    std::string message;
    for (const MessagePart& part : parts)
        message += part.bytes;
    return message;
}

} // namespace

QuillmendError::QuillmendError(std::string message)
    : parts_{{message, true}}, message_(std::move(message)) {}

QuillmendError::QuillmendError(std::vector<MessagePart> parts)
    : parts_(std::move(parts)), message_(Joined(parts_)) {}

EFOpenError::EFOpenError(const std::string& fullPath, const std::string& systemText)
    : QuillmendError(std::vector<MessagePart>{{"Datei ", true},
                                              {fullPath, false},
                                              {" kann nicht ge\xF6"
                                               "ffnet werden. ",
                                               true},
                                              {systemText, false}}) {}

EFCreateError::EFCreateError(const std::string& fullPath, const std::string& systemText,
                             unsigned long systemCode)
    : QuillmendError(std::vector<MessagePart>{{"Datei \"", true},
                                              {fullPath, false},
                                              {"\" kann nicht erstellt werden. ", true},
                                              {systemText, false}}),
      systemCode_(systemCode) {}

EWriteError::EWriteError() : QuillmendError("Stream-Schreibfehler") {}

EStringListError::EStringListError(int index)
    : QuillmendError("Listenindex \xFC"
                     "berschreitet das Maximum (" +
                     std::to_string(index) + ")") {}
