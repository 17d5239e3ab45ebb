#pragma once
// Helpers for driving the window class and its boxes from the test: a second thread that waits for
// a modal box of this process, looks at it and answers it, while the test's thread sits in the box.

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <windows.h>

inline std::string TextOf(HWND hwnd) {
    int length = GetWindowTextLengthA(hwnd);
    std::string text(length + 1, '\0');
    text.resize(GetWindowTextA(hwnd, text.data(), length + 1));
    return text;
}

inline std::string ClassOf(HWND hwnd) {
    char name[128] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// A visible top-level window of this process with this caption (and class, when given).
inline HWND FindOwnWindow(const std::string& caption, const char* cls = nullptr) {
    struct Search {
        const std::string* caption;
        const char* cls;
        HWND found;
    } search{&caption, cls, nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) &&
                (!s->cls || ClassOf(hwnd) == s->cls) && TextOf(hwnd) == *s->caption) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline HWND WaitForOwnWindow(const std::string& caption, const char* cls = nullptr,
                             int timeoutMs = 10000) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (HWND found = FindOwnWindow(caption, cls))
            return found;
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return nullptr;
        Sleep(20);
    }
}

// The static texts of a box (not its icon), and whether it shows an icon.
inline std::string BoxText(HWND box) {
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (ClassOf(child) == "Static" || ClassOf(child) == "STATIC") {
            if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
                text += TextOf(child);
        }
    }
    return text;
}

inline bool BoxHasIcon(HWND box) {
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiA(ClassOf(child).c_str(), "Static") == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
            SendMessageA(child, STM_GETICON, 0, 0) != 0)
            return true;
    }
    return false;
}

// Runs `answer` on its own thread once a box with this caption is up; join() before checking.
class BoxAnswerer {
  public:
    BoxAnswerer(std::string caption, std::function<void(HWND)> answer)
        : thread_([this, caption = std::move(caption), answer = std::move(answer)] {
              box_ = WaitForOwnWindow(caption, "#32770");
              if (box_)
                  answer(box_);
          }) {}
    ~BoxAnswerer() {
        if (thread_.joinable())
            thread_.join();
    }
    // The box that was answered, or null when none came up in time.
    HWND Join() {
        thread_.join();
        return box_;
    }

  private:
    HWND box_ = nullptr;
    std::thread thread_;
};
