#pragma once
// The HMI language kit as a COM server: language selectors over one
// simulated kit per process, with the texts the Linux host shows, and the
// label controls that show the kit's texts.
#include <windows.h>

#include <string>

#include "sim/sim_language_kit.h"

namespace kw::win {

HRESULT createSelector(REFIID iid, void** object);
HRESULT createIndexLabel(REFIID iid, void** object);

// What the selectors and the labels of one DLL share; call under companionLock().
SimLanguageKit& simulatedKit();
// Planned failures of the labels' operations (the selector's own are the
// simulation's): the next times calls fail, every one while times < 0.
void planLabelFailure(const std::wstring& operation, long times);
bool takeLabelFailure(const wchar_t* operation);
// The labels hear of a language change on their own threads.
void labelsLanguageChanged();
long liveLabels();
// The ambient UserMode each live label was last given, one '1' or '0' each.
std::wstring labelUserModes();

}  // namespace kw::win
