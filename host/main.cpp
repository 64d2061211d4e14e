// kw_ocr: the commissioning simulator (`run`) and the scenario runner (`scenario`).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"

int main(int argc, char** argv) {
  try {
    return kw::cli::runCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "kw_ocr: " << e.what() << '\n';
    return kw::cli::kBadArguments;
  }
}
