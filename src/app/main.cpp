#include "app/startup.h"
#include "app/tapplication.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    return RunResultsDisplay(app);
}
