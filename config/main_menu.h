// The main menu of the configuration program, and the save of HXSDK.CFG.
#pragma once

#include "config/session.h"

namespace cfg {

// Runs the menu until S or Q; returns the exit code (1 for both).
int run_main_menu(Session& session);

// Writes the 64-byte header and the record into HXSDK.CFG in the configuration
// directory, keeping whatever an existing file holds after the record. The old
// file is replaced only once the new one is complete. 0, or -1 when it failed.
int save_record(Session& session);

}  // namespace cfg
