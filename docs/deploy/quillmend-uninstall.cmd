@echo off
rem Quillmend: the uninstall command. Takes the change out with the installed copy and, once
rem nothing is left for it to do, removes the copy and its folder.
rem The exit code is the program's: 0 done, 7 no Delphi 2005 here, 8 busy (retry later),
rem anything else a failure.
setlocal
set "HOME_DIR=%ProgramFiles%\Quillmend"
if not "%ProgramFiles(x86)%"=="" set "HOME_DIR=%ProgramFiles(x86)%\Quillmend"
set "CLI=%HOME_DIR%\quillmend-cli.exe"
if not exist "%CLI%" set "CLI=%~dp0quillmend-cli.exe"
"%CLI%" remove
set RESULT=%ERRORLEVEL%
rem Any other code leaves the copy, so that the detection script still sees the change and
rem the next attempt has the program where it expects it.
if not %RESULT%==0 if not %RESULT%==7 exit /b %RESULT%
if exist "%HOME_DIR%\" rd /s /q "%HOME_DIR%"
exit /b %RESULT%
