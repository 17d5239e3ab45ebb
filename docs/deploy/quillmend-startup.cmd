@echo off
rem Quillmend: puts the change into the Delphi 2005 IDE of this machine, once.
rem A Group Policy startup script; runs as the local system account at every start.
rem quillmend-cli.exe lies beside this script (or set QUILLMEND_CLI to its path).
setlocal
if not defined QUILLMEND_CLI set "QUILLMEND_CLI=%~dp0quillmend-cli.exe"
if not exist "%ProgramData%\Quillmend" mkdir "%ProgramData%\Quillmend"
set "LOG=%ProgramData%\Quillmend\startup.log"

rem Each redirection stands before its echo: in "echo ... 3>>file" cmd would take the 3
rem for the number of a stream, and the exit code would never reach the log.
>>"%LOG%" echo %DATE% %TIME% apply
"%QUILLMEND_CLI%" apply >>"%LOG%" 2>&1
set RESULT=%ERRORLEVEL%
>>"%LOG%" echo exit code %RESULT%

rem 0: the change is in (made now, or already there).
rem 3: no IDE on this machine: nothing to do, and no failure.
if %RESULT%==0 exit /b 0
if %RESULT%==3 exit /b 0
rem 4, 5, 6: left as it was; the log says why. Report it.
exit /b %RESULT%
