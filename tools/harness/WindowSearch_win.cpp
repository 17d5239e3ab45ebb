#include "tools/harness/WindowSearch_win.h"

namespace {

// The caption as the system keeps it: of another process without asking its (maybe busy) thread.
std::string CaptionOf(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

struct Search {
    const WindowQuery* query;
    HWND found;
};

BOOL CALLBACK Matches(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    const WindowQuery& query = *search->query;
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if ((query.processId == 0 || processId == query.processId) && IsWindowVisible(hwnd) &&
        (!query.className || ClassOf(hwnd) == *query.className) &&
        (!query.caption || CaptionOf(hwnd) == *query.caption)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::string WindowText(HWND hwnd) {
    if (!hwnd)
        return {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, WindowReadCeilingMs, &length))
        return {};
    std::string text(length + 1, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, WindowReadCeilingMs, &copied);
    text.resize(copied);
    return text;
}

std::wstring WideWindowText(HWND hwnd) {
    if (!hwnd)
        return {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, WindowReadCeilingMs, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                        SMTO_NORMAL, WindowReadCeilingMs, &copied);
    text.resize(copied);
    return text;
}

std::string ClassOf(HWND hwnd) {
    char name[128] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

HWND FindTopWindow(const WindowQuery& query) {
    Search search{&query, nullptr};
    EnumWindows(Matches, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForTopWindow(const WindowQuery& query, DWORD ceilingMs, HANDLE process) {
    HWND found = nullptr;
    WaitFor(
        [&] {
            found = FindTopWindow(query);
            return found || (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0);
        },
        ceilingMs);
    return found;
}

bool SettleWindow(HWND hwnd, DWORD ceilingMs) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, ceilingMs, &result) != 0;
}
