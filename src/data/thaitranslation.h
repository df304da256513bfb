#pragma once

class QCoreApplication;

// Qt's own texts (dialog buttons, the file browser, context menus, command-line help, the SQL
// drivers' messages) and the program's few English messages, in Thai whatever the system's
// language is: Debian ships no Thai catalogue of Qt's texts, so the program carries its own.
class ThaiTranslation
{
public:
    // Installs the built-in catalogue into the application; false when it cannot be loaded.
    static bool install(QCoreApplication &app);
    // Where the catalogue lives among the program's resources.
    static const char *const ResourcePath;
};
