#pragma once

#include "display/kioskscale.h"

class ResultsApplication;
class SchoolDatabase;

// Creates the school database, then the main form, runs the event loop and returns 0, also after an
// error was shown. In kiosk mode no dialog waits for a click: the screen comes up at once and
// connects when the database answers (DatabaseRetry), and errors go to its status line; with a
// scale factor of its own it starts again when the screen changes size (KioskRestart).
int runResultsDisplay(ResultsApplication &app, bool kiosk = false, KioskScale::Choice scale = {});

// --kiosk, or Enabled=1 in [Kiosk] of the working folder's Config.ini.
bool kioskModeRequested(bool commandLine);
