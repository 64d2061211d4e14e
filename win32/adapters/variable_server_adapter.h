#pragma once
// The variable server as the control's IVariableServer: each object created
// by the ProgID that [Components] names (GlobalObject, Server, Station,
// DataAccess), every operation called by member name, and the data-access
// object's Notify event found from the object itself.
#include "adapters/adapter_site.h"
#include "outside/variable_server.h"

namespace kw::win {

class VariableServerAdapter final : public IVariableServer {
 public:
  explicit VariableServerAdapter(AdapterSite& site) : site_(site) {}

  std::shared_ptr<IGlobalObject> createGlobal() override;
  std::shared_ptr<IVSXServer> createServer() override;
  std::shared_ptr<IVSXStation> createStation() override;
  std::shared_ptr<IDataAccess> createDataAccess() override;

 private:
  AdapterSite& site_;
  bool missingEventNoted_ = false;
};

}  // namespace kw::win
