#pragma once
// The error-message component, created by the ProgID that [Components]
// names (ErrorMessage) and called by name.
#include "adapters/adapter_site.h"
#include "outside/error_message.h"

namespace kw::win {

class ErrorMessageAdapter final : public IErrorMessageFactory {
 public:
  explicit ErrorMessageAdapter(AdapterSite& site) : site_(site) {}
  std::shared_ptr<IErrorMessage> create() override;

 private:
  AdapterSite& site_;
};

}  // namespace kw::win
