#pragma once
// Under UAC, a standard user or an administrator whose program runs without elevation cannot
// write under "Program Files", where the IDE usually lives. After that failure has been shown,
// the program offers to start itself again as administrator, through the system's own elevation
// prompt. Nothing of it appears where the system has no elevation (XP, UAC switched off) or the
// program runs elevated already.

#include "patch/PatchView.h"

enum class ElevationState {
    Elevated,    // running with an administrator's full rights
    NotElevated, // UAC is on and this program runs without them
    Unavailable, // no elevation on this system: XP, or UAC switched off
};

enum class ElevatedStart { Started, Cancelled, Failed };

// The system's side, a seam of its own: Wine reports every process as elevated.
class ElevationServices {
  public:
    virtual ~ElevationServices() = default;
    virtual ElevationState State() = 0;
    // Starts this program again with the "runas" verb, in the same current folder.
    virtual ElevatedStart StartElevatedCopy() = 0;
};

// ERROR_ACCESS_DENIED, the only failure that elevation can mend.
inline constexpr unsigned long AccessDeniedCode = 5;

inline constexpr const char* ElevationQuestion =
    "Quillmend may not write there without administrator rights.\rStart Quillmend again as "
    "administrator?";
inline constexpr const char* ElevationCancelledStatus = "Not started again as administrator";

// Called after the error display of a file that could not be created. True when an elevated copy
// has started and this one should end.
bool OfferElevation(unsigned long createErrorCode, ElevationServices& elevation, PatchView& view);
