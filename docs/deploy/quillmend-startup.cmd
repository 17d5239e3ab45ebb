@echo off
rem Quillmend: puts the change into the Delphi 2005 IDE of this machine.
rem A Group Policy startup script: runs as the local system account at every start.
rem quillmend-cli.exe lies beside this script; a script parameter can name another copy.
setlocal
set "CLI=%~dp0quillmend-cli.exe"
if not "%~1"=="" set "CLI=%~1"
rem ALLUSERSPROFILE is C:\ProgramData from Vista on; Windows XP has no ProgramData.
set "LOGDIR=%ALLUSERSPROFILE%\Quillmend"
if not exist "%LOGDIR%\" mkdir "%LOGDIR%"
set "LOG=%LOGDIR%\startup.log"

rem Each redirection stands before its echo: in "echo ... 3>>file" cmd would take the 3
rem for the number of a stream, and the exit code would never reach the log.
>>"%LOG%" echo %DATE% %TIME% apply
"%CLI%" apply >>"%LOG%" 2>&1
set RESULT=%ERRORLEVEL%
>>"%LOG%" echo exit code %RESULT%

rem 0: the change is in (made now, or already there).
rem 7: no Delphi 2005 on this machine: nothing to do.
if %RESULT%==0 exit /b 0
if %RESULT%==7 exit /b 0
rem 2 to 6, 8 (another run held the installation: the next start tries again), or cmd's
rem 9009 when the program cannot be found: a failure; the log says why.
exit /b %RESULT%
