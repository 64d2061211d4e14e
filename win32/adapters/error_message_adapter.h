#pragma once
// The error-message component, created by ProgID and called by name.
#include "outside/error_message.h"

namespace kw::win {

class ErrorMessageAdapter final : public IErrorMessageFactory {
 public:
  std::shared_ptr<IErrorMessage> create() override;
};

}  // namespace kw::win
