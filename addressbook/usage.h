// hxcard's --help and --version. They are the only arguments hxcard reads;
// any other is ignored, as the program always has.
#pragma once

#include <cstdio>

namespace book {

// When the first argument is --help or --version: prints the help (with the
// program directory this executable uses) or the version on out and returns
// true; the caller then ends with exit code 0.
bool answer_usage(int argc, char** argv, std::FILE* out);

}  // namespace book
