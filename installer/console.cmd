@echo off
rem The console of the Start-menu entry "KW_OCR console": kw_ocr on the path,
rem in the user's Documents\KW_OCR, so that the logs and INI files of what runs
rem there stay the user's and never go into the program folder.
set "KW_OCR_FOLDER=%USERPROFILE%\Documents\KW_OCR"
if not exist "%KW_OCR_FOLDER%" mkdir "%KW_OCR_FOLDER%"
cd /d "%KW_OCR_FOLDER%"
if exist "%~dp0x64\kw_ocr.exe" (set "PATH=%~dp0x64;%PATH%") else (set "PATH=%~dp0x86;%PATH%")
echo KW_OCR console: kw_ocr --help lists the commands; kw_ocr run starts the simulated world.
