@echo off
rem Quillmend: the install command of a Win32 app (Intune) or an application (Configuration
rem Manager). Copies quillmend-cli.exe from the package into a folder of its own, where the
rem detection script and the uninstall command find it, and puts the change in.
rem The exit code is the program's: 0 done, 7 no Delphi 2005 here, 8 busy (retry later),
rem anything else a failure.
setlocal
rem The folder for 32-bit programs, whether the agent runs this as a 32-bit or a 64-bit process.
set "HOME_DIR=%ProgramFiles%\Quillmend"
if not "%ProgramFiles(x86)%"=="" set "HOME_DIR=%ProgramFiles(x86)%\Quillmend"
if not exist "%HOME_DIR%\" mkdir "%HOME_DIR%"
copy /b /y "%~dp0quillmend-cli.exe" "%HOME_DIR%\quillmend-cli.exe" >nul
if errorlevel 1 exit /b 5
"%HOME_DIR%\quillmend-cli.exe" apply
exit /b %ERRORLEVEL%
