#pragma once
// Helpers for driving the window class and its boxes from the test: a second thread that waits for
// a modal box of this process, looks at it and answers it, while the test's thread sits in the box.
// Finding windows and reading boxes are the harness's; the waits have its ceiling of minutes.

#include "tools/drive/ProgramDriver_win.h"
#include "tools/harness/Boxes_win.h"
#include "tools/harness/WindowSearch_win.h"

#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <windows.h>

// The caption of the program's Yes/No prompt as the user reads it (its error display has the
// driver's QuillmendTitle): written by hand, not taken from the program, so that finding a box by
// its caption checks it.
inline constexpr const char* PromptCaption = "Best\xE4tigen";

// A failed check of a box's icon names the icons.
inline void PrintTo(SystemIcon icon, std::ostream* out) {
    *out << SystemIconName(icon);
}

// A visible top-level window of this process with this caption (and class, when given).
inline HWND FindOwnWindow(const std::string& caption, const char* cls = nullptr) {
    WindowQuery query{GetCurrentProcessId(), std::nullopt, caption};
    if (cls)
        query.className = cls;
    return FindTopWindow(query);
}

inline HWND WaitForOwnWindow(const std::string& caption, const char* cls = nullptr) {
    WindowQuery query{GetCurrentProcessId(), std::nullopt, caption};
    if (cls)
        query.className = cls;
    return WaitForTopWindow(query);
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
