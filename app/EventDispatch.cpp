#include "app/EventDispatch.h"

void DispatchEvent(const ErrorDisplay& reportError, const std::function<void()>& handler) {
    std::exception_ptr escaped;
    try {
        handler();
        return;
    } catch (...) {
        escaped = std::current_exception();
    }
    // Shown after the handler's catch has ended: the box runs a message loop of its own, in which
    // further handlers run and may fail in turn.
    reportError(DescribeError(escaped));
}
