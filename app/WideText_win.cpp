/*
 * Converts byte strings to wide strings by asking the system for the length first and then filling
 * a buffer of that size. WideText joins the pieces of a message, each piece's fixedText flag
 * choosing between Windows-1252 and the system's ANSI code page.
 */
#include "app/WideText_win.h"

#include <windows.h>

namespace {

// Windows-1252; every Windows has its table, whatever its own ANSI code page.
constexpr UINT FixedTextCodePage = 1252;

std::wstring Widen(UINT codePage, const std::string& bytes) {
    // MultiByteToWideChar treats a length of zero as an error, so empty input never reaches it.
    if (bytes.empty())
        return {};
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

} // namespace

std::wstring WideFromFixed(const std::string& bytes) {
    return Widen(FixedTextCodePage, bytes);
}

std::wstring WideFromAnsi(const std::string& bytes) {
    return Widen(CP_ACP, bytes);
}

std::wstring WideText(const std::vector<MessagePart>& parts) {
    std::wstring text;
    for (const MessagePart& part : parts)
        text += part.fixedText ? WideFromFixed(part.bytes) : WideFromAnsi(part.bytes);
    return text;
}
