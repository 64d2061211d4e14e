/*
 * Creates the variable server's objects and translates the control's calls into COM calls by
 * member name. Each create method makes the component through the site and wraps it in its own
 * adapter; a failed creation is thrown to the caller, with no replacement object. The data-access
 * adapter also works in the other direction: it connects to the Notify event and forwards it to
 * one sink, which advise sets and unadvise removes.
 */
#include "adapters/variable_server_adapter.h"

#include <functional>
#include <memory>

#include "com/bstr_cache.h"
#include "com/by_name.h"

namespace kw::win {

namespace {

const wchar_t kGlobalProgId[] = L"VSXServerLib.VSXGlobal";
const wchar_t kServerProgId[] = L"VSXServerLib.VSXServer";
const wchar_t kStationProgId[] = L"VSXServerLib.VSXStation";
const wchar_t kDataAccessProgId[] = L"VSXServerLib.VSXDataAccess";

class GlobalAdapter final : public IGlobalObject {
 public:
  explicit GlobalAdapter(Component global) : global_(std::move(global)) {}

  std::int32_t WriteValue(const String& name, const Variant& value) override {
    // Passed by reference for the component to fill; it stays 0 when the component leaves it
    // alone.
    std::int32_t result = 0;
    Arguments args;
    args.borrowed(names_.get(name)).refVariant(value).refI4(result);
    global_.call(L"WriteValue", args);
    return result;
  }
  Variant ReadValue(const String& name) override {
    Arguments args;
    args.borrowed(names_.get(name));
    return global_.value(L"ReadValue", args);
  }

 private:
  BoundObject global_;
  // The same few variables are read every pass.
  BstrCache names_;
};

// No member is called; the object is only held.
class ServerAdapter final : public IVSXServer {
 public:
  // Only the object pointer is kept from the component, as nothing is called by name.
  explicit ServerAdapter(Component server) : server_(std::move(server.object)) {}

 private:
  ComPtr<IUnknown> server_;
};

class StationAdapter final : public IVSXStation {
 public:
  explicit StationAdapter(Component station) : station_(std::move(station)) {}

  Variant Start() override {
    Arguments none;
    return station_.call(L"Start", none);
  }
  Variant ErrorStatus(String& stationName, std::int16_t& timeout) override {
    Arguments args;
    // Both go by reference, so the component can change the caller's station name and timeout.
    args.refString(stationName).refI2(timeout);
    return station_.value(L"ErrorStatus", args);
  }

 private:
  BoundObject station_;
};

class DataAccessAdapter final : public IDataAccess {
 public:
  DataAccessAdapter(Component access, IUnknown* lifeline, std::function<void()> noEvent)
      : access_(std::move(access)), lifeline_(lifeline), noEvent_(std::move(noEvent)) {}

  Variant getValueWithTimeout(const String& name, std::int32_t timeout) override {
    Arguments args;
    // Reading passes name and timeout by value, the timeout as a 32-bit integer; the put below
    // passes both by reference, the timeout as a 16-bit one.
    args.value(name).value(Variant::i4(timeout));
    return access_.value(L"ValueWithTimeout", args);
  }
  void putValueWithTimeout(String& name, std::int16_t& timeout, const Variant& value) override {
    Arguments args;
    // The new value comes last, after the property's two index arguments.
    args.refString(name).refI2(timeout).value(value);
    access_.put(L"ValueWithTimeout", args);
  }
  void Connect() override {
    Arguments none;
    access_.call(L"Connect", none);
  }
  void AddVariable(const String& name) override {
    Arguments args;
    args.value(name);
    access_.call(L"AddVariable", args);
  }
  void RemoveVariable(const String& name) override {
    Arguments args;
    args.value(name);
    access_.call(L"RemoveVariable", args);
  }

  void advise(IDataAccessEvents* sink) override {
    // Only one sink is served at a time: a new one replaces the old, whose connection ends first.
    // A null sink just disconnects.
    connection_.reset();
    // Set before connecting, so that an event arriving right away already finds its sink.
    sink_ = sink;
    if (!sink) return;
    connection_ = connectEvent(
        access_.unknown(), L"Notify",
        [this](const DISPPARAMS& params) {
          if (!sink_ || params.cArgs < 1) return;
          // Arguments arrive last first, so the event's first argument is at cArgs - 1; with one
          // argument that is index 0. Its text goes to the sink.
          sink_->Notify(fromVariant(params.rgvarg[params.cArgs - 1]).toString());
        },
        lifeline_);
    if (!connection_) noEvent_();
  }
  void unadvise(IDataAccessEvents* sink) override {
    // A sink that has already been replaced cannot cut off its successor.
    if (sink != sink_) return;
    connection_.reset();
    sink_ = nullptr;
  }

 private:
  BoundObject access_;
  IUnknown* lifeline_;
  std::function<void()> noEvent_;
  IDataAccessEvents* sink_ = nullptr;
  // Declared last and so destroyed first, before the sink pointer and the access object that its
  // callback and connection rely on.
  std::unique_ptr<EventConnection> connection_;
};

}  // namespace

std::shared_ptr<IGlobalObject> VariableServerAdapter::createGlobal() {
  return std::make_shared<GlobalAdapter>(createComponent(site_, u"GlobalObject", kGlobalProgId));
}

std::shared_ptr<IVSXServer> VariableServerAdapter::createServer() {
  return std::make_shared<ServerAdapter>(createComponent(site_, u"Server", kServerProgId));
}

std::shared_ptr<IVSXStation> VariableServerAdapter::createStation() {
  return std::make_shared<StationAdapter>(createComponent(site_, u"Station", kStationProgId));
}

std::shared_ptr<IDataAccess> VariableServerAdapter::createDataAccess() {
  // The lambda holds this adapter's address and runs when advise finds no event, so the adapter
  // must still exist then. The flag limits the note to one for all data-access objects created
  // here.
  auto noEvent = [this] {
    if (missingEventNoted_) return;
    missingEventNoted_ = true;
    site_.note(u"VSX_ObjDataAccess: the data-access object names no event interface with Notify; Notify is not received");
  };
  return std::make_shared<DataAccessAdapter>(createComponent(site_, u"DataAccess", kDataAccessProgId), site_.lifeline(), noEvent);
}

}  // namespace kw::win
