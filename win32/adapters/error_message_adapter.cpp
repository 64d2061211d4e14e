/*
 * Passes error reports to the error-message component by member name. Number, description and
 * source go by reference, so the component can change the caller's values; the report text and the
 * first-call flag go by value.
 */
#include "adapters/error_message_adapter.h"

#include "com/by_name.h"

namespace kw::win {

namespace {

const wchar_t kErrMessageProgId[] = L"ErrMessageLib.ErrMessage";

class ErrMessageObject final : public IErrorMessage {
 public:
  explicit ErrMessageObject(Component object) : object_(std::move(object)) {}

  void ErrMessage(double& number, String& description, String& source, const String& reportText,
                  bool firstCall) override {
    Arguments args;
    args.refDouble(number).refString(description).refString(source).value(reportText).boolean(firstCall);
    object_.call(L"ErrMessage", args);
  }

 private:
  BoundObject object_;
};

}  // namespace

std::shared_ptr<IErrorMessage> ErrorMessageAdapter::create() {
  // A failed creation is not caught here and reaches the caller.
  return std::make_shared<ErrMessageObject>(createComponent(site_, u"ErrorMessage", kErrMessageProgId));
}

}  // namespace kw::win
