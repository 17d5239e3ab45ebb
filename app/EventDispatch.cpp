#include "app/EventDispatch.h"
#include "text/Errors.h"
#include <exception>
#include <new>
#include <string>

void DispatchEvent(const ErrorDisplay& reportError, const std::function<void()>& handler) {
    EscapedError escaped;
    try {
        handler();
        return;
    } catch (const EFCreateError& error) {
        escaped.message = error.Message();
        escaped.createErrorCode = error.SystemCode();
    } catch (const std::bad_alloc&) {
        // what() of bad_alloc is the library's English name, not a text for the user.
        escaped.message = OutOfMemoryText;
    } catch (const std::exception& error) {
        escaped.message = error.what();
    } catch (...) {
        escaped.message = UnknownErrorText;
    }
    reportError(escaped);
}
