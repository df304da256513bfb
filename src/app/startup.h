#pragma once

class ResultsApplication;
class SchoolDatabase;

// Creates the school database, then the main form, runs the event loop and returns 0, also after an
// error was shown.
int runResultsDisplay(ResultsApplication &app);
