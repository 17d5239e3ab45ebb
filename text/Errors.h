#pragma once
// The errors that the written behaviour raises, each with its exact 8-bit (Windows-1252) message.
// Only the event dispatch catches them.

#include <exception>
#include <string>
#include <vector>

// A piece of a message with the code page its bytes are in: the program's own fixed texts are
// Windows-1252; paths and the system's texts are in the system's ANSI code page. A window that
// shows the message converts each piece from its own code page, so "ge\xF6ffnet" and a path both
// read right on a Japanese or Russian system too.
struct MessagePart {
    std::string bytes;
    bool fixedText; // true: Windows-1252; false: the system's ANSI code page
    friend bool operator==(const MessagePart&, const MessagePart&) = default;
};

class QuillmendError : public std::exception {
  public:
    // A message that is one fixed text of the program's own.
    explicit QuillmendError(std::string message);
    explicit QuillmendError(std::vector<MessagePart> parts);
    const char* what() const noexcept override { return message_.c_str(); }
    // The message's bytes, as written: the pieces joined.
    const std::string& Message() const { return message_; }
    const std::vector<MessagePart>& Parts() const { return parts_; }

  private:
    std::vector<MessagePart> parts_;
    std::string message_;
};

class EFOpenError : public QuillmendError {
  public:
    // "Datei <full path> kann nicht geöffnet werden. <system text>"
    EFOpenError(const std::string& fullPath, const std::string& systemText);
};

class EFCreateError : public QuillmendError {
  public:
    // "Datei "<full path>" kann nicht erstellt werden. <system text>"; systemCode is the Windows
    // error code behind the text (0 when there is none), so that a denied access can be told.
    EFCreateError(const std::string& fullPath, const std::string& systemText,
                  unsigned long systemCode = 0);
    unsigned long SystemCode() const { return systemCode_; }

  private:
    unsigned long systemCode_;
};

class EWriteError : public QuillmendError {
  public:
    EWriteError();
};

class EStringListError : public QuillmendError {
  public:
    explicit EStringListError(int index);
};

class ERegistryException : public QuillmendError {
  public:
    using QuillmendError::QuillmendError;
};
