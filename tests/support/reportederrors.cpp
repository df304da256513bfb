#include "reportederrors.h"

#include "data/errorguard.h"

void ReportedErrors::recordInto(QStringList &errors)
{
    // The lambda holds a reference to the caller's list, so the list must outlive it until stop().
    ErrorGuard::setReporter(
        [&errors](std::exception_ptr error) { errors << ErrorGuard::messageOf(error); });
}

void ReportedErrors::stop()
{
    ErrorGuard::setReporter({});
}
