#pragma once
// Child window identifiers of the control's surface window: a test or an
// accessibility tool finds each constituent control by its identifier.
namespace kw::win::ids {

inline constexpr int kUeberschrift = 201;
inline constexpr int kKommBeschriftung = 202;
inline constexpr int kKommText = 203;
inline constexpr int kFehlerBeschriftung = 204;
inline constexpr int kFehlerText = 205;

inline constexpr int kCommandReset = 101;
inline constexpr int kCommandLevel = 102;
inline constexpr int kCommandLogFile = 103;
inline constexpr int kCommandTest = 104;

// The surface window's class.
inline constexpr wchar_t kSurfaceClass[] = L"KW_OCR_Surface";

}  // namespace kw::win::ids
