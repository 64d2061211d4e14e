#include "adapters/variable_server_adapter.h"

#include <wrl/client.h>

#include <memory>

#include "com/create.h"
#include "com/errors.h"
#include "com/event_sink.h"
#include "com/late_bound.h"
#include "com/strings.h"
#include "com/variants.h"
#include "vsx_server.h"

namespace kw::win {

using Microsoft::WRL::ComPtr;

namespace {

const wchar_t kGlobalProgId[] = L"VSXServerLib.VSXGlobal";
const wchar_t kServerProgId[] = L"VSXServerLib.VSXServer";
const wchar_t kStationProgId[] = L"VSXServerLib.VSXStation";
const wchar_t kDataAccessProgId[] = L"VSXServerLib.VSXDataAccess";

class GlobalAdapter final : public IGlobalObject {
 public:
  explicit GlobalAdapter(ComPtr<IVSXGlobal> global) : global_(std::move(global)) {}

  std::int32_t WriteValue(const String& name, const Variant& value) override {
    Bstr n(name);
    VariantValue v;
    toVariant(value, *v.get());
    LONG result = 0;
    check(global_->WriteValue(n.get(), v.get(), &result), global_.Get(), IID_IVSXGlobal);
    return result;
  }
  Variant ReadValue(const String& name) override {
    Bstr n(name);
    VariantValue v;
    check(global_->ReadValue(n.get(), v.get()), global_.Get(), IID_IVSXGlobal);
    return fromVariant(*v.get());
  }

 private:
  ComPtr<IVSXGlobal> global_;
};

class ServerAdapter final : public IVSXServer {
 public:
  explicit ServerAdapter(ComPtr<IUnknown> server) : server_(std::move(server)) {}

 private:
  ComPtr<IUnknown> server_;
};

class StationAdapter final : public IVSXStation {
 public:
  explicit StationAdapter(ComPtr<IDispatch> station) : station_(std::move(station)) {}

  Variant Start() override {
    Arguments none;
    return invokeByName(station_.Get(), L"Start", DISPATCH_METHOD, none);
  }
  Variant ErrorStatus(String& stationName, std::int16_t& timeout) override {
    Arguments args;
    args.refString(stationName).refI2(timeout);
    return invokeByName(station_.Get(), L"ErrorStatus", DISPATCH_METHOD, args);
  }

 private:
  ComPtr<IDispatch> station_;
};

class DataAccessAdapter final : public IDataAccess {
 public:
  DataAccessAdapter(ComPtr<IVSXDataAccess> access, IUnknown* lifeline)
      : access_(std::move(access)), lifeline_(lifeline) {}

  Variant getValueWithTimeout(const String& name, std::int32_t timeout) override {
    Bstr n(name);
    VariantValue v;
    check(access_->get_ValueWithTimeout(n.get(), timeout, v.get()), access_.Get(), IID_IVSXDataAccess);
    return fromVariant(*v.get());
  }
  void putValueWithTimeout(String& name, std::int16_t& timeout, const Variant& value) override {
    Arguments args;
    args.refString(name).refI2(timeout).value(value);
    invokeByName(access_.Get(), L"ValueWithTimeout", DISPATCH_PROPERTYPUT, args);
  }
  void Connect() override { check(access_->Connect(), access_.Get(), IID_IVSXDataAccess); }
  void AddVariable(const String& name) override {
    Bstr n(name);
    check(access_->AddVariable(n.get()), access_.Get(), IID_IVSXDataAccess);
  }
  void RemoveVariable(const String& name) override {
    Bstr n(name);
    check(access_->RemoveVariable(n.get()), access_.Get(), IID_IVSXDataAccess);
  }

  void advise(IDataAccessEvents* sink) override {
    connection_.reset();
    sink_ = sink;
    if (!sink) return;
    connection_ = std::make_unique<EventConnection>(
        access_.Get(), DIID__IVSXDataAccessEvents,
        [this](DISPID id, const DISPPARAMS& params) {
          // Notify(strVarName)
          if (id != 1 || !sink_ || params.cArgs < 1) return;
          sink_->Notify(fromVariant(params.rgvarg[params.cArgs - 1]).toString());
        },
        lifeline_);
  }
  void unadvise(IDataAccessEvents* sink) override {
    if (sink != sink_) return;
    connection_.reset();
    sink_ = nullptr;
  }

 private:
  ComPtr<IVSXDataAccess> access_;
  IUnknown* lifeline_;
  IDataAccessEvents* sink_ = nullptr;
  std::unique_ptr<EventConnection> connection_;
};

}  // namespace

std::shared_ptr<IGlobalObject> VariableServerAdapter::createGlobal() {
  return std::make_shared<GlobalAdapter>(createByProgId<IVSXGlobal>(kGlobalProgId));
}

std::shared_ptr<IVSXServer> VariableServerAdapter::createServer() {
  return std::make_shared<ServerAdapter>(createByProgId<IUnknown>(kServerProgId));
}

std::shared_ptr<IVSXStation> VariableServerAdapter::createStation() {
  return std::make_shared<StationAdapter>(createByProgId<IDispatch>(kStationProgId));
}

std::shared_ptr<IDataAccess> VariableServerAdapter::createDataAccess() {
  return std::make_shared<DataAccessAdapter>(createByProgId<IVSXDataAccess>(kDataAccessProgId), lifeline_);
}

}  // namespace kw::win
