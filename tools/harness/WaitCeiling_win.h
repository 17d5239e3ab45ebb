#pragma once
// The one ceiling of every wait of the tests, the figure programs and the driver, and the poll that
// waits for a condition under it. On a loaded machine under Wine (or under emulation), what takes
// milliseconds alone can take many seconds: a wait is for a condition, and the ceiling only ends a
// wait that would otherwise hang. It stays well under CTest's ceiling of a whole test (300 s), so
// that a wait that passes it fails its case with its own message.

#include <windows.h>

inline constexpr DWORD GenerousWaitMs = 180000;

// Polls check() until it holds; false once the ceiling has passed without it holding.
template <class Check> bool WaitFor(Check check, DWORD ceilingMs = GenerousWaitMs) {
    const ULONGLONG start = GetTickCount64();
    while (!check()) {
        if (GetTickCount64() - start > ceilingMs)
            return check();
        Sleep(20);
    }
    return true;
}
