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
        escaped.parts = error.Parts();
        escaped.createErrorCode = error.SystemCode();
    } catch (const QuillmendError& error) {
        escaped.message = error.Message();
        escaped.parts = error.Parts();
    } catch (const std::bad_alloc&) {
        // what() of bad_alloc is the library's English name, not a text for the user.
        escaped.message = OutOfMemoryText;
    } catch (const std::exception& error) {
        escaped.message = error.what();
    } catch (...) {
        escaped.message = UnknownErrorText;
    }
    if (escaped.parts.empty())
        escaped.parts = {{escaped.message, true}};
    reportError(escaped);
}
