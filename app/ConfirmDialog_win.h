#pragma once
#include <string>
#include <windows.h>

inline constexpr const char* ConfirmCaption = "Best\xE4tigen";
inline constexpr const char* YesButtonText = "&Ja";
inline constexpr const char* NoButtonText = "&Nein";
inline constexpr int ConfirmMessageId = 0xFFFF;
inline constexpr int ConfirmIconId = 0x14;

// The modal Yes/No prompt: question icon, the message wrapped at half the screen's width, "&Ja"
// (default) and "&Nein" (cancel). Disables owner while up. True only for Yes; a quit request that
// arrives meanwhile closes it with false and stays in the queue for the caller's loop.
bool ShowConfirmDialog(HWND owner, const std::string& message);
