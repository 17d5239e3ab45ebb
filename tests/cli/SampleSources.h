#pragma once
// The sources that the console cases start from, as checked-in fixtures hold them.

#include "fixtures/Fixtures.h"

#include <string>

inline std::string NotPatched() {
    return SampleUnitBytes();
}
inline std::string Patched() {
    return FixtureBytes("WinHelpViewer.patched.pas");
}
inline std::string Removed() {
    return FixtureBytes("WinHelpViewer.removed.pas");
}
// The sample with CR LF, LF and CR breaks in turn: a save would write it back in CR LF, so only a
// byte-for-byte put-back leaves it as it was.
inline std::string MixedBreaks() {
    return FixtureBytes("WinHelpViewer.mixed-breaks.pas");
}
// A unit of another shape: the function to change is not in it.
inline const std::string OtherUnit = "unit WinHelpViewer;\r\n\r\ninterface\r\n\r\n"
                                     "implementation\r\n\r\nend.\r\n";
