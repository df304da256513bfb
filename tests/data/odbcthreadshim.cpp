// Preloaded before the ODBC driver manager (LD_PRELOAD): remembers which thread allocated each
// statement handle and counts the SQLCancel calls that come from any other thread, the call that
// lets FreeTDS free a statement's diagnostics while its own thread reads them.
//
// RD_ODBC_SHIM_DIAG_DELAY_MS=<ms> holds every statement's first diagnostics read that long, so
// that a cancel from elsewhere, should there be one, lands inside it.

#include <dlfcn.h>
#include <pthread.h>
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace {

std::mutex ownersMutex;
// Created on the first remember() under ownersMutex; while it is null no statement is known, so
// countCancel raises only the total.
std::unordered_map<SQLHANDLE, pthread_t> *owners = nullptr;
std::atomic<int> cancels{0};
// Counts only cancels of a known statement whose caller thread differs from the thread that
// allocated it.
std::atomic<int> foreignCancels{0};

template <typename Function> Function real(const char *name)
{
    // RTLD_NEXT finds the next definition after this preloaded library, which is the driver
    // manager's, so each wrapper can forward its call to it.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void remember(SQLHANDLE statement)
{
    const std::lock_guard lock(ownersMutex);
    if (!owners)
        owners = new std::unordered_map<SQLHANDLE, pthread_t>;
    (*owners)[statement] = pthread_self();
}

void countCancel(SQLHANDLE statement)
{
    // The total rises before the lock and covers handles the shim never saw being allocated.
    ++cancels;
    const std::lock_guard lock(ownersMutex);
    if (!owners)
        return;
    const auto found = owners->find(statement);
    // A handle not found in the map counts in the total only, never as foreign.
    if (found != owners->end() && !pthread_equal(found->second, pthread_self()))
        ++foreignCancels;
}

void delayDiagnostics(SQLSMALLINT type, SQLSMALLINT record)
{
    // Read once on the first diagnostics call; later changes to the environment have no effect,
    // and a value atoi cannot parse yields a zero delay.
    static const char *delay = std::getenv("RD_ODBC_SHIM_DIAG_DELAY_MS");
    // Only record 1 of a statement handle sleeps, so reading a statement's several records is held
    // once, not once per record.
    if (delay && type == SQL_HANDLE_STMT && record == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
}

} // namespace

extern "C" {

// Exported with default visibility so the test program can look the counters up and read them.
__attribute__((visibility("default"))) int rd_odbc_shim_cancels()
{
    return cancels;
}

__attribute__((visibility("default"))) int rd_odbc_shim_foreign_cancels()
{
    return foreignCancels;
}

// Zeroes both counters between cases; the map of owners is kept, so statements allocated earlier
// are still recognised.
__attribute__((visibility("default"))) void rd_odbc_shim_reset()
{
    cancels = 0;
    foreignCancels = 0;
}

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE *output)
{
    using Function = SQLRETURN(SQL_API *)(SQLSMALLINT, SQLHANDLE, SQLHANDLE *);
    // Resolved once; a function-local static is initialised thread-safely, so concurrent first
    // calls resolve it only once.
    static const Function next = real<Function>("SQLAllocHandle");
    const SQLRETURN result = next(type, input, output);
    // Only successful statement allocations with a non-null output are remembered, and the pointer
    // is read only after the real call has filled it.
    if (SQL_SUCCEEDED(result) && type == SQL_HANDLE_STMT && output)
        remember(*output);
    return result;
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT statement)
{
    using Function = SQLRETURN(SQL_API *)(SQLHSTMT);
    static const Function next = real<Function>("SQLCancel");
    // Counted before forwarding, so the cancel is recorded even if the real call blocks or fails.
    countCancel(statement);
    return next(statement);
}

SQLRETURN SQL_API SQLCancelHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    using Function = SQLRETURN(SQL_API *)(SQLSMALLINT, SQLHANDLE);
    static const Function next = real<Function>("SQLCancelHandle");
    // Cancels of other handle types, such as connections, are forwarded without being counted.
    if (type == SQL_HANDLE_STMT)
        countCancel(handle);
    return next(type, handle);
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type,
                                SQLHANDLE handle,
                                SQLSMALLINT record,
                                SQLCHAR *state,
                                SQLINTEGER *native,
                                SQLCHAR *text,
                                SQLSMALLINT capacity,
                                SQLSMALLINT *length)
{
    using Function = SQLRETURN(SQL_API *)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLCHAR *,
                                          SQLINTEGER *, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *);
    static const Function next = real<Function>("SQLGetDiagRec");
    // The sleep comes before the forwarded read, so the delay applies however long the driver
    // takes over the read itself.
    delayDiagnostics(type, record);
    return next(type, handle, record, state, native, text, capacity, length);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type,
                                 SQLHANDLE handle,
                                 SQLSMALLINT record,
                                 SQLWCHAR *state,
                                 SQLINTEGER *native,
                                 SQLWCHAR *text,
                                 SQLSMALLINT capacity,
                                 SQLSMALLINT *length)
{
    using Function = SQLRETURN(SQL_API *)(SQLSMALLINT, SQLHANDLE, SQLSMALLINT, SQLWCHAR *,
                                          SQLINTEGER *, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *);
    static const Function next = real<Function>("SQLGetDiagRecW");
    // The wide-character variant gets the same delay, so it applies whichever form the caller
    // uses.
    delayDiagnostics(type, record);
    return next(type, handle, record, state, native, text, capacity, length);
}

} // extern "C"
