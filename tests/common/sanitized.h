#pragma once
// Whether the build runs under AddressSanitizer, whose shadow memory makes
// resident sizes and heap figures meaningless.
namespace kw::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace kw::testing
