#include "tools/harness/SystemText_win.h"

#include "tools/harness/Files_win.h"

namespace {

// The line break that ends the text, then its closing period; nothing before them.
template <class Text> Text WithoutItsEnd(Text text, DWORD code) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (text.empty())
        ReportFailure("the system has no text for error " + std::to_string(code));
    return text;
}

} // namespace

std::string SystemTextOf(DWORD code) {
    char* buffer = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0,
                                        nullptr);
    std::string text = buffer != nullptr ? std::string(buffer, length) : std::string();
    LocalFree(buffer);
    return WithoutItsEnd(text, code);
}

std::wstring WideSystemTextOf(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                        nullptr);
    std::wstring text = buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    return WithoutItsEnd(text, code);
}
