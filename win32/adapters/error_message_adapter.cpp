#include "adapters/error_message_adapter.h"

#include <wrl/client.h>

#include "com/create.h"
#include "com/late_bound.h"

namespace kw::win {

namespace {

const wchar_t kErrMessageProgId[] = L"ErrMessageLib.ErrMessage";

class ErrMessageObject final : public IErrorMessage {
 public:
  explicit ErrMessageObject(Microsoft::WRL::ComPtr<IDispatch> object) : object_(std::move(object)) {}

  void ErrMessage(double& number, String& description, String& source, const String& reportText,
                  bool firstCall) override {
    Arguments args;
    args.refDouble(number).refString(description).refString(source).value(reportText).boolean(firstCall);
    invokeByName(object_.Get(), L"ErrMessage", DISPATCH_METHOD, args);
  }

 private:
  Microsoft::WRL::ComPtr<IDispatch> object_;
};

}  // namespace

std::shared_ptr<IErrorMessage> ErrorMessageAdapter::create() {
  return std::make_shared<ErrMessageObject>(createByProgId<IDispatch>(kErrMessageProgId));
}

}  // namespace kw::win
