#pragma once

class TApplication;
class TDM;

// Creates the data module, then the main form, runs the event loop and returns 0, also after an
// error was shown.
int RunResultsDisplay(TApplication &app);
