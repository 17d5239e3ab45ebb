#pragma once
// What the handlers may do to the main window. The window implements it; tests pass a fake.

#include "text/LineList.h"
#include <string>

// Image indexes of the file list.
enum FileImage : int { ImageBlank = 0, ImageMissing = 1, ImageFound = 2 };

class UserInterface {
  public:
    virtual ~UserInterface() = default;

    virtual void SetStatus(const std::string& text) = 0;
    virtual void MatchListColor() = 0;
    virtual void AddFileEntry(const std::string& caption, int image) = 0;
    virtual int FileEntryCount() const = 0;
    virtual int FileEntryImage(int index) const = 0;
    virtual std::string FileEntryCaption(int index) const = 0;
    virtual void SetPatchEnabled(bool enabled) = 0;
    virtual void ClearOutput() = 0;
    // Replaces the output pane's text with the lines, each followed by CR LF, in one update.
    virtual void ShowOutput(const LineList& lines) = 0;
    // "Bestätigen" prompt with "&Ja" (default) and "&Nein" (cancel); true only for Yes.
    virtual bool ConfirmYesNo(const std::string& message) = 0;
    // The system message box, OK only, no icon.
    virtual void ShowErrorBox(const std::string& text, const std::string& caption) = 0;
    // Handles every pending message without waiting for new ones.
    virtual void PumpMessages() = 0;
    // The default display of an error that escaped a handler (called by the event dispatch).
    virtual void ReportError(const std::string& message) = 0;
};
