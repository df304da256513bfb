#include "app/resultsapplication.h"
#include "app/startup.h"

int main(int argc, char *argv[])
{
    ResultsApplication app(argc, argv);
    return runResultsDisplay(app);
}
