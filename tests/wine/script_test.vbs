' A script client of KW_OCR.OCR: plain variants by value where the control
' declares typed references, as scripts pass them. Prints one line per
' check and ends with exit code 1 when any failed.
Option Explicit

Dim failed : failed = 0

Sub Check(ok, what, got)
  If ok Then
    WScript.Echo "ok - " & what
  Else
    WScript.Echo "not ok - " & what & ": got " & got
    failed = failed + 1
  End If
End Sub

Dim plant, ocr, stateVar, hoehe, number, name
Set plant = CreateObject("VSXServerLib.VSXGlobal")
Set ocr = CreateObject("KW_OCR.OCR")
Check Not ocr Is Nothing, "CreateObject(""KW_OCR.OCR"")", "Nothing"

hoehe = ocr.AbsoluteHoehe
Check hoehe = 0 And TypeName(hoehe) = "Long", "AbsoluteHoehe before Init is the Long 0", TypeName(hoehe) & " " & hoehe

' Literals: 16-bit integers and a string, by value.
ocr.Init(7, 1, "Pack") = True
hoehe = ocr.AbsoluteHoehe
Check hoehe = 1140, "after Init(7, 1, ""Pack"") AbsoluteHoehe is 1140", hoehe

' Variables of other types: a Long, a Double and a Variant string.
number = CLng(8)
name = "Wrap"
ocr.Init(number, 1.0, name) = True
Check number = 8 And name = "Wrap", "Init leaves the script's variables as they were", number & " " & name

ocr.Start = True
ocr.Refresh = False
Check ocr.AbsoluteHoehe = 1140, "Start and Refresh change nothing", ocr.AbsoluteHoehe

stateVar = "Ch-1.Wrap_T_OCR<.mWrap_ocr_zustand8>"
plant.SimPlcValue(stateVar) = 9
ocr.Terminate = True
Check plant.SimPlcValue(stateVar) = 0 And TypeName(plant.SimPlcValue(stateVar)) = "Integer", _
      "Terminate writes the 16-bit 0 to the PLC state variable", _
      TypeName(plant.SimPlcValue(stateVar)) & " " & plant.SimPlcValue(stateVar)

' A member the control does not have.
On Error Resume Next
ocr.Nonsense = 1
Check Err.Number = 438, "an unknown member is error 438", Err.Number
Err.Clear
On Error GoTo 0

Set ocr = Nothing
WScript.Echo "# " & failed & " failed"
WScript.Quit failed
