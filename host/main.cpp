// kw_ocr: the commissioning simulator (`run`) and the scenario runner (`scenario`).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "system/program.h"

namespace kw {

int programMain(const std::vector<std::string>& arguments) {
  int code;
  try {
    code = cli::runCommandLine(arguments, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kw_ocr: " << e.what() << '\n';
    code = cli::kBadArguments;
  }
  std::cout.flush();
  return code;
}

}  // namespace kw
