#pragma once
// What the Patch command shows and asks. The window implements it; a console program or a test can
// implement it as well.

#include "text/LineList.h"
#include <string>

class PatchView {
  public:
    virtual ~PatchView() = default;

    virtual void SetStatus(const std::string& text) = 0;
    // The caption of a file list entry; entry 0 names the source file in the status texts.
    virtual std::string FileEntryCaption(int index) const = 0;
    virtual void ClearOutput() = 0;
    // Replaces the output pane's text with the lines, each followed by CR LF, in one update.
    virtual void ShowOutput(const LineList& lines) = 0;
    // "Best\xE4tigen" prompt with "&Ja" (default) and "&Nein" (cancel); true only for Yes.
    virtual bool ConfirmYesNo(const std::string& message) = 0;
    // Handles every pending message without waiting for new ones; a click waiting in the queue runs
    // a whole second command from in here.
    virtual void PumpMessages() = 0;
};
