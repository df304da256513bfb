#pragma once

#include <QString>

// Stands before the settings dialog that a failed start-up brings up: with an administrator PIN
// stored, only who knows it may change where the program connects (and so where it sends the
// SQL Server password). Without a PIN the dialog opens as it always did.
class RecoveryPinGate
{
public:
    // True when the settings may open: no PIN stored, or the right PIN typed in this run. Up to
    // PinLockout::MaxFailures wrong PINs are asked again; then, or on Cancel, false.
    bool admits(const QString &storedPin);

private:
    bool m_admitted = false;
};
