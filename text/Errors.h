#pragma once
// The errors that the written behaviour raises, each with its exact 8-bit (Windows-1252) message.
// Only the event dispatch catches them.

#include <exception>
#include <string>

class QuillmendError : public std::exception {
  public:
    explicit QuillmendError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }

  private:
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
