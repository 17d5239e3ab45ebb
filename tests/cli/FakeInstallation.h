#pragma once
// The installation that the console program's tests against fakes work on: its paths, and the
// shapes of its source written by hand.

#include <string>

namespace fake_installation {

inline const std::string Root = "C:\\BDS\\";
inline const std::string Source = Root + "source\\Win32\\vcl\\WinHelpViewer.pas";
inline const std::string Unit = Root + "lib\\WinHelpViewer.dcu";
inline const std::string Compiler = Root + "bin\\dcc32.exe";

inline const std::string Header =
    "function TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;";
// As shipped, in LF breaks, so that putting it back is seen to restore the exact bytes.
inline const std::string NotPatched = Header + "\nbegin\n  else\n    Result := False;\nend;\n";
// As the programs save it: with the change, and with the change taken out.
inline const std::string Patched =
    Header + "\r\nbegin\r\n  else\r\n    Result := True; //Quillmend by Ostrel\r\nend;\r\n";
inline const std::string Removed =
    Header + "\r\nbegin\r\n  else\r\n    Result := False;\r\nend;\r\n";
inline const std::string Unknown = "unit Other;\r\nend.\r\n";

} // namespace fake_installation
