#pragma once
// What the control asks of the variable server: the global object for PLC
// values, the server and station objects and the data-access object with
// its change notification. Every operation fails by throwing ComError.
#include <cstdint>
#include <memory>

#include "outside/text.h"
#include "outside/variant.h"

namespace kw {

class IGlobalObject {
 public:
  virtual ~IGlobalObject() = default;
  // The status result every caller ignores is returned.
  virtual std::int32_t WriteValue(const String& name, const Variant& value) = 0;
  virtual Variant ReadValue(const String& name) = 0;
};

class IVSXServer {
 public:
  virtual ~IVSXServer() = default;
};

class IVSXStation {
 public:
  virtual ~IVSXStation() = default;
  virtual Variant Start() = 0;
  virtual Variant ErrorStatus(String& stationName, std::int16_t& timeout) = 0;
};

class IDataAccessEvents {
 public:
  virtual ~IDataAccessEvents() = default;
  virtual void Notify(const String& strVarName) = 0;
};

class IDataAccess {
 public:
  virtual ~IDataAccess() = default;
  virtual Variant getValueWithTimeout(const String& name, std::int32_t timeout) = 0;
  // The write by member name, with its two index arguments.
  virtual void putValueWithTimeout(String& name, std::int16_t& timeout, const Variant& value) = 0;
  virtual void Connect() = 0;
  virtual void AddVariable(const String& name) = 0;
  virtual void RemoveVariable(const String& name) = 0;
  // Event connection; a sink is detached before it goes away.
  virtual void advise(IDataAccessEvents* sink) = 0;
  virtual void unadvise(IDataAccessEvents* sink) = 0;
};

// Creation of the server's objects (by class); each creation may fail.
class IVariableServer {
 public:
  virtual ~IVariableServer() = default;
  virtual std::shared_ptr<IGlobalObject> createGlobal() = 0;
  virtual std::shared_ptr<IVSXServer> createServer() = 0;
  virtual std::shared_ptr<IVSXStation> createStation() = 0;
  virtual std::shared_ptr<IDataAccess> createDataAccess() = 0;
};

}  // namespace kw
