#pragma once
// The variable server as the control's IVariableServer: its objects created
// by ProgID, the global object and the data-access object called through
// their early-bound interfaces, the station by member name, and the
// data-access object's Notify event received through a connection point.
#include <windows.h>
#include <unknwn.h>

#include "outside/variable_server.h"

namespace kw::win {

class VariableServerAdapter final : public IVariableServer {
 public:
  // lifeline: the control, held while a Notify event runs.
  explicit VariableServerAdapter(IUnknown* lifeline) : lifeline_(lifeline) {}

  std::shared_ptr<IGlobalObject> createGlobal() override;
  std::shared_ptr<IVSXServer> createServer() override;
  std::shared_ptr<IVSXStation> createStation() override;
  std::shared_ptr<IDataAccess> createDataAccess() override;

 private:
  IUnknown* lifeline_;
};

}  // namespace kw::win
