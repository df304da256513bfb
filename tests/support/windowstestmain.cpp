// On Windows every test program's own main() is compiled as rdTestProgramMain (see
// tests/CMakeLists.txt), so that it ends the way the programs end.
#include "data/processend.h"

int rdTestProgramMain(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    return ProcessEnd::afterMain(rdTestProgramMain(argc, argv));
}
