#pragma once

#include <QString>

class QKeyEvent;

// What a key press types into the student code, as the Windows program saw it.
class KeyPreview
{
public:
    static QString typedText(const QKeyEvent &event);
};
