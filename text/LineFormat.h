#pragma once
// The byte rules of reading a file into lines and writing lines back, without any file.

#include "text/LineList.h"
#include <string>
#include <string_view>

// Splits at CR LF, a lone CR or a lone LF (LF CR is two breaks), after cutting at the first NUL.
// A final break leaves no empty line after it.
LineList ParseLines(std::string_view bytes);

// Every line followed by CR LF, the last one too; an empty list gives an empty text.
std::string FormatLines(const LineList& lines);
