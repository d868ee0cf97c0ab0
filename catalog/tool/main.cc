// Entry point of tarvolin-catalog.
#include <iostream>

#include "catalog/tool/catalog_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return catalog_tool::RunCatalogTool(platform::Env::Default(), args, std::cin, std::cout,
                                      std::cerr);
}
