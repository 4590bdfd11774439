/*
 * Sets up the catching of stop requests, then watches their handle from the event loop, which
 * quits on one; the QApplication must already exist.
 */
#include "main/quit_on_signal.h"

#include "main/stop_signals.h"

#include <QApplication>
#include <QSocketNotifier>

std::optional<std::string> quit_on_signal()
{
    if (auto failure = catch_stop_requests())
        return failure;
    auto* notifier = new QSocketNotifier(int(stop_request_handle()), QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        take_stop_requests();
        QApplication::quit();
    });
    return std::nullopt;
}
