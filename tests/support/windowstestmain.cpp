// On Windows every test program's own main() is compiled as rdTestProgramMain (see
// tests/CMakeLists.txt), so that it starts and ends the way the programs do.
#include "data/mingwruntime.h"

int rdTestProgramMain(int argc, char *argv[]);

int main(int argc, char *argv[])
{
    MingwRuntime::beforeMain();
    return MingwRuntime::afterMain(rdTestProgramMain(argc, argv));
}
