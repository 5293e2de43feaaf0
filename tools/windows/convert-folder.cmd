@echo off
rem Converts every TGA picture of a folder with pixdex: drop the folder on
rem this file, or run "convert-folder.cmd FOLDER" from a command prompt.
rem The folder's palette.lmp is used or, without one, the built-in palette.
rem Pictures that pixdraw drew (*.lmp.tga) are left alone, so that a second
rem run gives the same files as the first. The pictures that could not be
rem converted are listed at the end, and the exit status is then 1.
setlocal
set "programs=%~dp0"
set "status=0"
set "list=%TEMP%\convert-folder-%RANDOM%%RANDOM%.txt"
set "log=%TEMP%\convert-folder-%RANDOM%%RANDOM%.log"
if "%~1"=="" goto usage
if not exist "%~1\*" goto cannot-enter
cd /d "%~1"
if exist palette.lmp goto own-palette
for %%d in ("%CD%") do echo Converting the pictures of %%~d with the built-in palette.
goto convert
:own-palette
for %%d in ("%CD%") do echo Converting the pictures of %%~d with its palette.lmp.
:convert
type nul >"%list%"
for %%f in (*.tga) do call :one "%%f"
for %%s in ("%list%") do if %%~zs==0 echo Every picture was converted.
for %%s in ("%list%") do if not %%~zs==0 set "status=1"
if %status%==0 goto clean
echo These pictures were not converted:
type "%list%"
:clean
del "%list%" "%log%" 2>nul
goto wait

:usage
echo Drop a folder of TGA pictures on convert-folder.cmd, or run
echo     convert-folder.cmd FOLDER
set "status=1"
goto wait

:cannot-enter
echo Cannot open the folder %1.
set "status=1"

rem A window that Explorer opened for a drop or a double-click closes when
rem the script ends, so wait for a key there: its command line has /c. From
rem a command prompt there is no wait, and with input that is not a console
rem pause returns at once.
:wait
set "started=%cmdcmdline%"
if not defined started goto pause
set "started=%started:"=%"
if /i "%started:/c=%"=="%started%" goto end
:pause
pause
:end
exit /b %status%

rem One picture: skipped when its name ends in .lmp.tga, otherwise converted,
rem its transcript shown when pixdex fails and its name added to the list.
:one
for %%g in ("%~n1") do if /i "%%~xg"==".lmp" goto :eof
"%programs%pixdex.exe" "%~1" >"%log%"
if errorlevel 1 goto failed
for %%g in ("%~1") do echo Converted %%~g
goto :eof
:failed
type "%log%"
for %%g in ("%~1") do >>"%list%" echo %%~g
goto :eof
