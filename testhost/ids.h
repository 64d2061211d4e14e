#pragma once
// Child window identifiers of the test host's window, and the sample code
// template of --sim-ready: an automated check or an accessibility tool finds
// each field and button by its identifier.
namespace kw::testhost::ids {

// The window's class.
inline constexpr wchar_t kWindowClass[] = L"KW_OCR_TestHost";

// The form.
inline constexpr int kMachineNumber = 1001;
inline constexpr int kMachineName = 1002;
inline constexpr int kInit = 1003;
inline constexpr int kTerminate = 1004;

// The panel: the PLC's values in the order of kFirstValue + PlcVariable.
inline constexpr int kFirstValue = 1101;
inline constexpr int kState = 1101;
inline constexpr int kSendFlag = 1102;
inline constexpr int kReadRequest = 1103;
inline constexpr int kFirstText = 1104;  // block 1 line 1 ... block 2 line 3: 1104 to 1109
inline constexpr int kTemplateBlock1 = 1110;
inline constexpr int kTemplateBlock2 = 1111;
inline constexpr int kReadRequestButton = 1120;
inline constexpr int kSendTextsButton = 1121;
inline constexpr int kGlobalObjectLine = 1130;
inline constexpr int kTemplateLine = 1131;

// The bottom: the last failure (red) and the stand-in error component's count.
inline constexpr int kFailureLine = 1140;
inline constexpr int kReportsLine = 1141;

// What --sim-ready gives a station's code template that is still empty.
inline constexpr wchar_t kSampleBlock1[] = L"LOT 4711\r\nBEST BEFORE 12.2027\r\nLINE 3";
inline constexpr wchar_t kSampleBlock2[] = L"PACK\r\nKW 52";

}  // namespace kw::testhost::ids
