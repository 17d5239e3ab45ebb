#pragma once
// Texts as the window's controls take them.

#include "text/LineList.h"
#include <string>

// The output pane's whole text: every line followed by CR LF; empty for an empty list.
std::string OutputPaneText(const LineList& lines);

// A prompt's message with every line break (CR LF, a lone CR or a lone LF) written as CR LF, the
// form in which the system's text drawing starts a new line.
std::string PromptText(const std::string& message);
