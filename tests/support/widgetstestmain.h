#pragma once

#include "data/applicationtitle.h"
#include "data/thaitranslation.h"

#include <QApplication>
#include <QTest>

// main() of a test of a layer below app/: the application object named and translated as the
// program's own (Qt's buttons and file browser in Thai), without the app layer. Errors the
// screens report reach the test through ReportedErrors.
#define RD_WIDGETS_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        QApplication::setApplicationName(ApplicationName);                                         \
        ThaiTranslation::install(app);                                                             \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
