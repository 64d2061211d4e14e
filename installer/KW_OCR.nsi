; The setup program of KW_OCR: the control for the host bitnesses of the
; machine, and on request the simulated peers. installer/build.sh passes
; VERSION, BIN32, BIN64 (the two build folders' bin), UNINSTALLER (uninstall.exe,
; built from uninstall.nsi) and OUTDIR.
;
;   KW_OCR-<version>-setup.exe [/S] [/SIMPEERS] [/D=folder]
;   uninstall.exe [/S] [_?=folder]
;
; Exit codes (docs/windows.md): 0 done; 2 a file could not be registered;
; 3010 done, files in use are replaced at the next restart; 4 refused, an
; installed file is in use (nothing changed); 1 cancelled.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include Sections.nsh
!include "${INSTALLER}\common.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTDIR}\KW_OCR-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\KW_OCR"
ShowInstDetails show

Page components
Page directory
Page instfiles

Var registrationFailed
Var restartNeeded
; Per folder (x86, x64): "1" when its KW_OCR.ini could not be carried over.
Var carryFailedx86
Var carryFailedx64
; The folder of the new INIs' logs, writable for the panel's users, and
; "1" while it may be used.
Var logFolder
Var logFolderUsable

; The regsvr32 command of one bitness, for the RunOnce key.
!macro Regsvr32Command BITS FILE
  !if ${BITS} == 64
    StrCpy $1 '"$WINDIR\System32\regsvr32.exe" /s "${FILE}"'
  !else
    ${If} ${RunningX64}
      StrCpy $1 '"$WINDIR\SysWOW64\regsvr32.exe" /s "${FILE}"'
    ${Else}
      StrCpy $1 '"$WINDIR\System32\regsvr32.exe" /s "${FILE}"'
    ${EndIf}
  !endif
!macroend

; Installs one file of the component being installed (KW_COMPONENT) and
; registers it. A file that a running process holds cannot be overwritten:
; the new one waits beside it as .new, takes its place at the next restart
; (MoveFileEx, delayed), and is registered then (RunOnce).
!macro InstallFile BITS FOLDER DIR COMPONENT KIND FILE
  !if "${COMPONENT}" == "${KW_COMPONENT}"
    SetOutPath "${DIR}\${FOLDER}"
    SetOverwrite try
    ClearErrors
    File "${BIN${BITS}}\${FILE}"
    ${If} ${Errors}
      SetOverwrite on
      File "/oname=${DIR}\${FOLDER}\${FILE}.new" "${BIN${BITS}}\${FILE}"
      Rename /REBOOTOK "${DIR}\${FOLDER}\${FILE}.new" "${DIR}\${FOLDER}\${FILE}"
      DetailPrint "${FOLDER}\${FILE} is in use: it is replaced at the next restart"
      StrCpy $restartNeeded "1"
      !if ${KIND} == reg
        !insertmacro Regsvr32Command ${BITS} "${DIR}\${FOLDER}\${FILE}"
        !insertmacro MachineView
        WriteRegStr HKLM "${RUNONCE_KEY}" "KW_OCR ${FOLDER} ${FILE}" $1
        SetRegView default
      !endif
    ${Else}
      !if ${KIND} == reg
        !insertmacro Regsvr32 ${BITS} "" "${DIR}\${FOLDER}\${FILE}"
        ${If} ${Errors}
          StrCpy $registrationFailed "1"
        ${EndIf}
      !endif
    ${EndIf}
    SetOverwrite on
  !endif
!macroend

; The Start-menu entries, for all users. The test host of the system's
; bitness is the plain entry; a 32-bit in-process peer needs the 32-bit one.
; With the simulated peers it makes their station ready, as a plant's is.
!macro Shortcuts DIR
  StrCpy $1 ""
  ${If} ${SectionIsSelected} ${SecSimPeers}
    StrCpy $1 "--sim-ready"
  ${EndIf}
  SetShellVarContext all
  CreateDirectory "${STARTMENU}"
  SetOutPath "${DIR}"
  CreateShortCut "${STARTMENU}\KW_OCR console.lnk" "$SYSDIR\cmd.exe" '/k ""${DIR}\console.cmd""'
  ${If} ${RunningX64}
    SetOutPath "${DIR}\x64"
    CreateShortCut "${STARTMENU}\KW_OCR test host.lnk" "${DIR}\x64\kw_testhost.exe" $1
    SetOutPath "${DIR}\x86"
    CreateShortCut "${STARTMENU}\KW_OCR test host (32-bit).lnk" "${DIR}\x86\kw_testhost.exe" $1
  ${Else}
    SetOutPath "${DIR}\x86"
    CreateShortCut "${STARTMENU}\KW_OCR test host.lnk" "${DIR}\x86\kw_testhost.exe" $1
  ${EndIf}
  SetShellVarContext current
!macroend

; A line in setup.log in the installation folder (UTF-16, so that any
; folder name survives), and in the details.
!macro SetupLog TEXT
  DetailPrint "${TEXT}"
  CreateDirectory "$INSTDIR"
  ClearErrors
  FileOpen $9 "$INSTDIR\setup.log" a
  ${IfNot} ${Errors}
    FileSeek $9 0 END $8
    ${If} $8 == 0
      FileWriteWord $9 0xFEFF
    ${EndIf}
    FileWriteUTF16LE $9 "${TEXT}$\r$\n"
    FileClose $9
  ${EndIf}
!macroend

; The first line of a setup's record: when, which version, where.
!macro SetupHeader
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  !insertmacro SetupLog "$2-$1-$0 $4:$5:$6 setup of ${PRODUCT} ${VERSION} into $INSTDIR"
!macroend

; An earlier installation's KW_OCR.ini of one folder into the same place
; here, unless there is one here already; the old copy stays.
!macro CarryIni FOLDER
  StrCpy $carryFailed${FOLDER} "0"
  ${If} ${FileExists} "$earlier\${FOLDER}\KW_OCR.ini"
    ${If} ${FileExists} "$INSTDIR\${FOLDER}\KW_OCR.ini"
      !insertmacro SetupLog "kept ${FOLDER}\KW_OCR.ini that was here; $earlier\${FOLDER}\KW_OCR.ini not carried over"
    ${Else}
      CreateDirectory "$INSTDIR\${FOLDER}"
      ClearErrors
      CopyFiles /SILENT "$earlier\${FOLDER}\KW_OCR.ini" "$INSTDIR\${FOLDER}\KW_OCR.ini"
      ${If} ${Errors}
      ${OrIfNot} ${FileExists} "$INSTDIR\${FOLDER}\KW_OCR.ini"
        StrCpy $carryFailed${FOLDER} "1"
        !insertmacro SetupLog "could not carry over $earlier\${FOLDER}\KW_OCR.ini: copy it into ${FOLDER}\ here"
      ${Else}
        !insertmacro SetupLog "carried over $earlier\${FOLDER}\KW_OCR.ini to ${FOLDER}\KW_OCR.ini"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; A new installation's KW_OCR.ini sends the logs to the common folder: a
; standard user cannot write beside the control in Program Files.
!macro NewIni FOLDER
  ${If} $carryFailed${FOLDER} != "1"
  ${AndIf} $logFolderUsable == "1"
  ${AndIfNot} ${FileExists} "$INSTDIR\${FOLDER}\KW_OCR.ini"
    ClearErrors
    WriteINIStr "$INSTDIR\${FOLDER}\KW_OCR.ini" "General" "LogfilePath" "$logFolder"
    ${If} ${Errors}
      !insertmacro SetupLog "could not write ${FOLDER}\KW_OCR.ini"
    ${Else}
      !insertmacro SetupLog "wrote ${FOLDER}\KW_OCR.ini: LogfilePath=$logFolder"
    ${EndIf}
  ${EndIf}
!macroend

; Removes one stand-in that an earlier setup installed here; its
; DllUnregisterServer takes only the classes whose server is this file. A
; new copy still waiting for a restart goes too, and its registration.
!macro RemovePeer BITS FOLDER DIR COMPONENT KIND FILE
  !if "${COMPONENT}" == "peers"
    ${If} ${FileExists} "${DIR}\${FOLDER}\${FILE}.new"
      Delete "${DIR}\${FOLDER}\${FILE}.new"
      !insertmacro MachineView
      DeleteRegValue HKLM "${RUNONCE_KEY}" "KW_OCR ${FOLDER} ${FILE}"
      SetRegView default
    ${EndIf}
    ${If} ${FileExists} "${DIR}\${FOLDER}\${FILE}"
      !insertmacro Regsvr32 ${BITS} "/u" "${DIR}\${FOLDER}\${FILE}"
      ; Its classes may still name it: the panel would go on binding to it.
      ${If} ${Errors}
        StrCpy $registrationFailed "1"
        !insertmacro SetupLog "could not unregister the simulated peer ${FOLDER}\${FILE} (regsvr32: $0)"
      ${EndIf}
      ClearErrors
      Delete "${DIR}\${FOLDER}\${FILE}"
      ${If} ${Errors}
        Delete /REBOOTOK "${DIR}\${FOLDER}\${FILE}"
        StrCpy $restartNeeded "1"
        !insertmacro SetupLog "removed the simulated peer ${FOLDER}\${FILE} (unregistered; the file, in use, goes at the next restart)"
      ${Else}
        !insertmacro SetupLog "removed the simulated peer ${FOLDER}\${FILE}"
      ${EndIf}
    ${EndIf}
  !endif
!macroend

; A folder of the common application data made with the access list SDDL,
; where it is not there; one that is there keeps its list. A folder that is
; a link (a reparse point, such as a junction a user made beforehand) is not
; used: the setup runs as an administrator and would make or grant where it
; points.
!macro MakeFolder PATH SDDL
  System::Call 'kernel32::GetFileAttributesW(w "${PATH}") i .r0'
  ${If} $0 = -1
    StrCpy $2 "0"
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${SDDL}", i 1, *p .r1, p 0) i .r0'
    ${If} $0 <> 0
      System::Call '*(i 12, p r1, i 0) p .r3'
      System::Call 'kernel32::CreateDirectoryW(w "${PATH}", p r3) i .r2'
      System::Free $3
      System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
    ${If} $2 = 0
      StrCpy $logFolderUsable "0"
      !insertmacro SetupLog "could not make ${PATH}"
    ${EndIf}
  ${Else}
    IntOp $0 $0 & 0x400
    ${If} $0 <> 0
      StrCpy $logFolderUsable "0"
      !insertmacro SetupLog "${PATH} is a link: not used"
    ${EndIf}
  ${EndIf}
!macroend

; The common log folder: only SYSTEM and the administrators may change
; ProgramData\KW_OCR; in Logs the local users may make files and change or
; delete any file there (a panel's users share its log), not the folder.
!macro LogFolder
  StrCpy $logFolderUsable "1"
  SetShellVarContext all
  StrCpy $logFolder "$APPDATA\KW_OCR\Logs"
  StrCpy $7 "$APPDATA\KW_OCR"
  SetShellVarContext current
  !insertmacro MakeFolder "$7" "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
  ${If} $logFolderUsable == "1"
    System::Call 'kernel32::GetFileAttributesW(w "$logFolder") i .r0'
    StrCpy $6 $0
    !insertmacro MakeFolder "$logFolder" "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1201bf;;;BU)(A;OICIIO;0x1301bf;;;BU)"
    ${If} $logFolderUsable == "1"
    ${AndIf} $6 = -1
      !insertmacro SetupLog "made $logFolder: the local users may write in it"
    ${EndIf}
  ${EndIf}
!macroend

Section "KW_OCR control" SecControl
  SectionIn RO
  !insertmacro LongName $INSTDIR
  StrCpy $carryFailedx86 "0"
  StrCpy $carryFailedx64 "0"
  ; One registration per system: an installation elsewhere goes first.
  ${If} $earlier != ""
  ${AndIf} $earlier != $INSTDIR
    !insertmacro RefuseInUse "$earlier" "The earlier installation in $earlier cannot be removed"
    !insertmacro SetupHeader
    !insertmacro RemoveInstalledFiles "$earlier"
    Delete "$earlier\uninstall.exe"
    !insertmacro RemoveFolders "$earlier"
    !insertmacro SetupLog "removed the earlier installation in $earlier"
    !insertmacro CarryIni x86
    !insertmacro CarryIni x64
  ${Else}
    !insertmacro SetupHeader
  ${EndIf}
  !define /redef KW_COMPONENT control
  !insertmacro ForEachFolder InstallFile "$INSTDIR"
  SetOutPath "$INSTDIR"
  File "${INSTALLER}\console.cmd"
SectionEnd

Section /o "simulated peers, for trying without a plant" SecSimPeers
  !define /redef KW_COMPONENT peers
  !insertmacro ForEachFolder InstallFile "$INSTDIR"
SectionEnd

Section "-settings"
  ; A panel tried with the stand-ins must not keep binding to them.
  ${IfNot} ${SectionIsSelected} ${SecSimPeers}
    !insertmacro ForEachFolder RemovePeer "$INSTDIR"
  ${EndIf}
  !insertmacro LogFolder
  !insertmacro NewIni x86
  ${If} ${RunningX64}
    !insertmacro NewIni x64
  ${EndIf}
SectionEnd

Section "-uninstaller"
  !insertmacro Shortcuts "$INSTDIR"
  SetOutPath "$INSTDIR"
  File "/oname=$INSTDIR\uninstall.exe" "${UNINSTALLER}"
  !insertmacro MachineView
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
    SetErrorLevel ${EXIT_REGISTRATION}
  ${ElseIf} $restartNeeded == "1"
    DetailPrint "Files in use are replaced and registered at the next restart."
    MessageBox MB_ICONINFORMATION "Files in use are replaced and registered at the next restart of Windows." /SD IDOK
    SetRebootFlag true
    SetErrorLevel ${EXIT_RESTART}
  ${EndIf}
SectionEnd

Function .onInit
  StrCpy $registrationFailed "0"
  StrCpy $restartNeeded "0"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SIMPEERS" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecSimPeers}
  ${EndIf}
  !insertmacro ReadEarlier
  ; Without /D= the setup goes where the earlier installation is. The
  ; setup's own copy of the command line has /D= cut off; the process's
  ; has it.
  System::Call 'kernel32::GetCommandLineW() w .r2'
  ClearErrors
  ${GetOptions} $2 "/D=" $1
  ${If} ${Errors}
  ${AndIf} $earlier != ""
    StrCpy $INSTDIR $earlier
  ${EndIf}
FunctionEnd
