#include "data/errorguard.h"

namespace {

ErrorGuard::Reporter &installedReporter()
{
    static ErrorGuard::Reporter reporter;
    return reporter;
}

} // namespace

void ErrorGuard::setReporter(Reporter reporter)
{
    installedReporter() = std::move(reporter);
}

bool ErrorGuard::hasReporter()
{
    return bool(installedReporter());
}

void ErrorGuard::report(std::exception_ptr error)
{
    installedReporter()(std::move(error));
}
