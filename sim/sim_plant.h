#pragma once
// The machine behind the simulated variable server: the PLC's variables,
// the server's own variables (the station's code template) and the OCR
// station's status.
#include <cstdint>

#include "sim/variable_store.h"

namespace kw {

struct SimPlant {
  VariableStore plc;
  VariableStore server;
  // What ErrorStatus answers: 1 ready; 0, 2, 3, 4 the station's conditions.
  std::int32_t stationStatus = 0;
};

}  // namespace kw
