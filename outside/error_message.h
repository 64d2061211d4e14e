#pragma once
// The outside error-message component, called by name with ErrMessage.
#include <memory>

#include "outside/text.h"

namespace kw {

class IErrorMessage {
 public:
  virtual ~IErrorMessage() = default;
  virtual void ErrMessage(double& number, String& description, String& source, const String& reportText,
                          bool firstCall) = 0;
};

class IErrorMessageFactory {
 public:
  virtual ~IErrorMessageFactory() = default;
  virtual std::shared_ptr<IErrorMessage> create() = 0;
};

}  // namespace kw
