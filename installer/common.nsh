; What the setup and the uninstaller share: the list of files, finding them
; in use, unregistering and removing them, the Add/Remove entry, setup.log.
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "KW_OCR"
!define PUBLISHER "KW_OCR project"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KW_OCR"
!define RUNONCE_KEY "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define EXIT_CANCELLED 1
!define EXIT_REGISTRATION 2
!define EXIT_IN_USE 4
!define EXIT_RESTART 3010
!define STARTMENU "$SMPROGRAMS\KW_OCR"

; The folder of the installation there is already, from its Add/Remove entry.
Var earlier
; The installed files that a running process holds, one a line.
Var inUse

; Every file of an installation, in each bitness's folder: the component it
; belongs to (control or peers) and whether regsvr32 registers it (reg or
; plain). A new file of the setup is one line here.
!macro ForEachFile OP BITS FOLDER DIR
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control reg "KW_OCR.ocx"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "kw_testhost.exe"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "kw_ocr.exe"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "libmodbus-5.dll"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "libmodbus-COPYING.LESSER.txt"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "mimalloc-LICENSE.txt"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" control plain "utf8proc-LICENSE.md.txt"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" peers reg "VSXServer.dll"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" peers reg "HmiLanguage.dll"
  !insertmacro ${OP} ${BITS} ${FOLDER} "${DIR}" peers reg "ErrMessage.dll"
!macroend

; The 32-bit files in x86\, on 64-bit Windows the 64-bit ones in x64\.
!macro ForEachFolder OP DIR
  !insertmacro ForEachFile ${OP} 32 x86 "${DIR}"
  ${If} ${RunningX64}
    !insertmacro ForEachFile ${OP} 64 x64 "${DIR}"
  ${EndIf}
!macroend

; A folder's long name: an uninstaller started from its copy knows its
; folder by the short name.
!macro LongName VAR
  System::Call 'kernel32::GetLongPathNameW(w "${VAR}", w .r3, i ${NSIS_MAX_STRLEN}) i .r4'
  ${If} $4 > 0
    StrCpy ${VAR} $3
  ${EndIf}
!macroend

; The machine's own view for the keys that are the machine's.
!macro MachineView
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; regsvr32 of one bitness on one file; the error flag when it could not be
; started or did not answer 0. The setup is a 32-bit program: the 64-bit
; regsvr32 is System32's with the file-system redirection off, the 32-bit
; one SysWOW64's.
!macro Regsvr32 BITS OPTIONS FILE
  StrCpy $0 "not started"
  ClearErrors
  !if ${BITS} == 64
    ${DisableX64FSRedirection}
    ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    IfErrors 0 +2
      StrCpy $0 "not started"
    ${EnableX64FSRedirection}
  !else
    ${If} ${RunningX64}
      ExecWait '"$WINDIR\SysWOW64\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${Else}
      ExecWait '"$WINDIR\System32\regsvr32.exe" /s ${OPTIONS} "${FILE}"' $0
    ${EndIf}
    IfErrors 0 +2
      StrCpy $0 "not started"
  !endif
  ClearErrors
  ${If} $0 S!= "0"
    DetailPrint "regsvr32 ${OPTIONS} ${FILE}: exit code $0"
    SetErrors
  ${EndIf}
!macroend

; Notes an installed file that a process holds: it cannot be opened for
; writing while it is loaded.
!macro FindInUse BITS FOLDER DIR COMPONENT KIND FILE
  ${If} ${FileExists} "${DIR}\${FOLDER}\${FILE}"
    ClearErrors
    FileOpen $1 "${DIR}\${FOLDER}\${FILE}" a
    ${If} ${Errors}
      StrCpy $inUse "$inUse$\r$\n${DIR}\${FOLDER}\${FILE}"
    ${Else}
      FileClose $1
    ${EndIf}
  ${EndIf}
!macroend

; Unregisters and deletes one installed file, by name.
!macro RemoveFile BITS FOLDER DIR COMPONENT KIND FILE
  ${If} ${FileExists} "${DIR}\${FOLDER}\${FILE}"
    !if ${KIND} == reg
      !insertmacro Regsvr32 ${BITS} "/u" "${DIR}\${FOLDER}\${FILE}"
    !endif
    Delete "${DIR}\${FOLDER}\${FILE}"
  ${EndIf}
!macroend

!macro RemoveShortcuts
  SetShellVarContext all
  Delete "${STARTMENU}\KW_OCR console.lnk"
  Delete "${STARTMENU}\KW_OCR test host.lnk"
  Delete "${STARTMENU}\KW_OCR test host (32-bit).lnk"
  RMDir "${STARTMENU}"
  SetShellVarContext current
!macroend

; An installation's files taken away, by name: a KW_OCR.ini, a log,
; setup.log or anything else written into the folders stays. The
; uninstaller itself and the folders are the caller's.
!macro RemoveInstalledFiles DIR
  !insertmacro ForEachFolder RemoveFile "${DIR}"
  !insertmacro RemoveShortcuts
  Delete "${DIR}\console.cmd"
!macroend

; The folders of an installation, where they are empty.
!macro RemoveFolders DIR
  RMDir "${DIR}\x86"
  RMDir "${DIR}\x64"
  RMDir "${DIR}"
!macroend

; Refuses (exit code 4) while a file of the installation in DIR is in use.
!macro RefuseInUse DIR WHAT
  StrCpy $inUse ""
  !insertmacro ForEachFolder FindInUse "${DIR}"
  ${If} $inUse != ""
    MessageBox MB_ICONSTOP "${WHAT}: these files are in use; close the programs that hold them and try again.$inUse" /SD IDOK
    DetailPrint "${WHAT}: in use:$inUse"
    SetErrorLevel ${EXIT_IN_USE}
    Quit
  ${EndIf}
!macroend

; The folder of the installation the Add/Remove entry names; empty when
; there is none.
!macro ReadEarlier
  !insertmacro MachineView
  ReadRegStr $earlier HKLM "${UNINSTALL_KEY}" "InstallLocation"
  SetRegView default
  ${If} $earlier != ""
    !insertmacro LongName $earlier
  ${EndIf}
!macroend
