/*
 * Keeps one process-wide error-stop handler, null until one is set, for others to fetch.
 */
#include "fileio_WIN/ErrorStopHook.h"

namespace {
ErrorStopHandler& Handler()
{
    static ErrorStopHandler handler = nullptr;
    return handler;
}
}  // namespace

void SetErrorStopHandler(ErrorStopHandler handler) { Handler() = handler; }

ErrorStopHandler CurrentErrorStopHandler() { return Handler(); }
