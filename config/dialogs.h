// The dialogs of the main menu. Each edits the record in place and returns 0 when
// done, -1 when it could not do its job.
#pragma once

#include "config/session.h"

namespace cfg {

int colour_dialog(Session& session);           // C
int general_options_dialog(Session& session);  // G
int video_dialog(Session& session);            // V
int install_driver_dialog(Session& session);   // I
int printer_dialog(Session& session);          // P

}  // namespace cfg
