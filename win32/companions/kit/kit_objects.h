#pragma once
// The HMI language kit as a COM server: language selectors over one
// simulated kit per process, with the texts the Linux host shows.
#include <windows.h>

namespace kw::win {

HRESULT createSelector(REFIID iid, void** object);

}  // namespace kw::win
