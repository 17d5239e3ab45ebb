#pragma once
#include <string>

// The installation's paths, set once at start-up by the lookup and read by the patch command.
struct InstallPaths {
    std::string InstallRoot;  // ends in a backslash once set
    std::string SourceFile;   // InstallRoot + "source\Win32\vcl\WinHelpViewer.pas"
    std::string UnitFile;     // InstallRoot + "lib\WinHelpViewer.dcu"
    std::string CompilerFile; // InstallRoot + "bin\dcc32.exe"
};
