// hxsdkcfg's --help and --version, read like "-X" from the first argument
// only; every other argument is ignored, as the program always has.
#pragma once

#include <cstdio>

namespace cfg {

// When the first argument is --help or --version: prints the help (with the
// program directory this executable uses) or the version on out and returns
// true; the caller then ends with exit code 0.
bool answer_usage(int argc, char** argv, std::FILE* out);

}  // namespace cfg
