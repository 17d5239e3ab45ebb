// Windows XP has no GetTickCount64, and the thread runtime of the posix-thread compilers (which
// the shipped programs link in statically) calls it through its import slot: that one import alone
// would keep the programs from loading on XP. The slot is filled here instead, so the linker takes
// no import from KERNEL32 for it: the system's own function where there is one (Vista and later),
// and before that GetTickCount widened to 64 bits.
#if defined(__i386__)

#include <windows.h>

namespace {

using TickCount64Function = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI WidenedTickCount() {
    // GetTickCount wraps after 49.7 days; count the wraps seen. The runtime asks for it only to
    // measure waits, so an older value racing a newer one costs at most one wait's accuracy.
    static volatile LONG last = 0;
    static volatile LONG wraps = 0;
    const DWORD now = GetTickCount();
    const DWORD before = static_cast<DWORD>(InterlockedExchange(&last, static_cast<LONG>(now)));
    if (now < before)
        InterlockedIncrement(&wraps);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(wraps)) << 32) | now;
}

ULONGLONG WINAPI TickCount64() {
    static TickCount64Function system = [] {
        HMODULE kernel = GetModuleHandleA("kernel32.dll");
        FARPROC found = kernel ? GetProcAddress(kernel, "GetTickCount64") : nullptr;
        return found ? reinterpret_cast<TickCount64Function>(reinterpret_cast<void*>(found))
                     : &WidenedTickCount;
    }();
    return system();
}

} // namespace

// The name under which the runtime's objects look the function up.
extern "C" {
TickCount64Function quillmendTickCount64Slot asm("__imp__GetTickCount64@0") = &TickCount64;
}

#endif
