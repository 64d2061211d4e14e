#pragma once
// The help screen of the live view (key ?): every key, the edits of the
// prompt line, and what the numbers of the view mean.
#include <string>

namespace kw::live {

std::string helpScreen();

}  // namespace kw::live
