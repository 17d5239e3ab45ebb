#pragma once
// The word a test gives the stand-in compiler to go on (its settings wait= and hold= name it): a
// named event of this process, set on every way out of the scope, so that no stand-in is left
// waiting behind a failed test until its own ceiling.

#include "tools/harness/Files_win.h"

#include <windows.h>

#include <string>

class ReleaseEvent {
  public:
    // Named after the purpose and this process, unique within it.
    explicit ReleaseEvent(const std::string& purpose) {
        static int made = 0;
        name_ = "Quillmend" + purpose + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++made);
        event_ = CreateEventA(nullptr, TRUE, FALSE, name_.c_str());
        if (!event_)
            ReportFailure("cannot make the event " + name_ + ": error " +
                          std::to_string(GetLastError()));
    }
    ReleaseEvent(const ReleaseEvent&) = delete;
    ReleaseEvent& operator=(const ReleaseEvent&) = delete;
    ~ReleaseEvent() {
        if (event_) {
            SetEvent(event_);
            CloseHandle(event_);
        }
    }

    bool Ok() const { return event_ != nullptr; }
    const std::string& Name() const { return name_; }
    void Release() const {
        if (event_)
            SetEvent(event_);
    }

  private:
    std::string name_;
    HANDLE event_ = nullptr;
};
