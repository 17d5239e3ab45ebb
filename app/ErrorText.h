#pragma once
#include "text/ErrorDisplay.h"

inline constexpr const char* ApplicationTitle = "Delphi2005 - Quillmend";
