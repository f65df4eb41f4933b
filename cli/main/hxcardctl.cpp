// hxcardctl: the address book's cards in and out from the command line.
#include "cli/commands.h"

int main(int argc, char** argv) { return cli::run(argc, argv); }
