; The setup program of KW_OCR: the control for the host bitnesses of the
; machine, and on request the simulated peers. installer/build.sh passes
; VERSION, BIN32, BIN64 (the two build folders' bin) and OUTDIR.
;
;   KW_OCR-<version>-setup.exe [/S] [/SIMPEERS] [/D=folder]
;   uninstall.exe [/S]
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

!define PRODUCT "KW_OCR"
!define PUBLISHER "KW_OCR project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KW_OCR"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTDIR}\KW_OCR-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\KW_OCR"
ShowInstDetails show
ShowUninstDetails show

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; regsvr32 of one bitness on one file; the error flag when it fails.
; The setup is a 32-bit program: the 64-bit regsvr32 is System32's with the
; file-system redirection off, the 32-bit one SysWOW64's.
!macro Regsvr32 BITS OPTIONS FILE
  !if ${BITS} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${Else}
      ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${EndIf}
  !endif
  ${If} $0 != 0
    DetailPrint "regsvr32 ${OPTIONS} ${FILE}: exit code $0"
    SetErrors
  ${EndIf}
!macroend

!macro Install BITS FOLDER FILE
  SetOutPath "$INSTDIR\${FOLDER}"
  File "${BIN${BITS}}\${FILE}"
  ClearErrors
  !insertmacro Regsvr32 ${BITS} "" "$INSTDIR\${FOLDER}\${FILE}"
  ${If} ${Errors}
    StrCpy $R9 "1"
  ${EndIf}
!macroend

; Unregisters and deletes one installed file, by name.
!macro Remove BITS FOLDER FILE
  ${If} ${FileExists} "$INSTDIR\${FOLDER}\${FILE}"
    !insertmacro Regsvr32 ${BITS} "/u" "$INSTDIR\${FOLDER}\${FILE}"
    Delete "$INSTDIR\${FOLDER}\${FILE}"
  ${EndIf}
!macroend

Var registrationFailed

Section "KW_OCR control" SecControl
  SectionIn RO
  StrCpy $R9 "0"
  !insertmacro Install 32 "x86" "KW_OCR.ocx"
  ${If} ${RunningX64}
    !insertmacro Install 64 "x64" "KW_OCR.ocx"
  ${EndIf}
  StrCpy $registrationFailed $R9
SectionEnd

Section /o "simulated peers, for trying without a plant" SecSimPeers
  StrCpy $R9 "0"
  ; The peers before the control would need them, in both bitnesses.
  !insertmacro Install 32 "x86" "VSXServer.dll"
  !insertmacro Install 32 "x86" "HmiLanguage.dll"
  !insertmacro Install 32 "x86" "ErrMessage.dll"
  ${If} ${RunningX64}
    !insertmacro Install 64 "x64" "VSXServer.dll"
    !insertmacro Install 64 "x64" "HmiLanguage.dll"
    !insertmacro Install 64 "x64" "ErrMessage.dll"
  ${EndIf}
  ${If} $R9 == "1"
    StrCpy $registrationFailed "1"
  ${EndIf}
SectionEnd

Section "-uninstaller"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetRegView default
  ${If} $registrationFailed == "1"
    MessageBox MB_ICONEXCLAMATION "A file could not be registered; see the details." /SD IDOK
    SetErrorLevel 2
  ${EndIf}
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SIMPEERS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecSimPeers}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Only the files the setup installed, by name: a KW_OCR.ini, a log or
  ; anything else written into the folders stays, and so do the folders.
  !insertmacro Remove 32 "x86" "KW_OCR.ocx"
  !insertmacro Remove 32 "x86" "VSXServer.dll"
  !insertmacro Remove 32 "x86" "HmiLanguage.dll"
  !insertmacro Remove 32 "x86" "ErrMessage.dll"
  ${If} ${RunningX64}
    !insertmacro Remove 64 "x64" "KW_OCR.ocx"
    !insertmacro Remove 64 "x64" "VSXServer.dll"
    !insertmacro Remove 64 "x64" "HmiLanguage.dll"
    !insertmacro Remove 64 "x64" "ErrMessage.dll"
  ${EndIf}
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\x86"
  RMDir "$INSTDIR\x64"
  RMDir "$INSTDIR"
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
