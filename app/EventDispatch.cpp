#include "app/EventDispatch.h"
#include <exception>
#include <new>
#include <string>

void DispatchEvent(const ErrorDisplay& reportError, const std::function<void()>& handler) {
    std::string message;
    try {
        handler();
        return;
    } catch (const std::bad_alloc&) {
        // what() of bad_alloc is the library's English name, not a text for the user.
        message = OutOfMemoryText;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = UnknownErrorText;
    }
    reportError(message);
}
