/*
 * Keeps one process-wide reporter for ErrorGuard and turns a captured exception into the text the
 * error box shows.
 */
#include "data/errorguard.h"

#include "data/apperror.h"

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
    // Calling an empty std::function throws std::bad_function_call, which is why run() checks
    // hasReporter() first.
    installedReporter()(std::move(error));
}

QString ErrorGuard::messageOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError &appError) {
        return appError.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        // An exception of any other type carries no message, so the text is empty.
        return {};
    }
}
