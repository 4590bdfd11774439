#include "main/quit_on_signal.h"

#include "control/stop_requests/stop_signals.h"

#include <QApplication>
#include <QWinEventNotifier>

#include <windows.h>

std::optional<std::string> quit_on_signal()
{
    if (auto failure = catch_stop_requests())
        return failure;
    auto* notifier = new QWinEventNotifier(reinterpret_cast<HANDLE>(stop_request_handle()), qApp);
    // The first request ends the event loop; the next are left for the end.
    QObject::connect(notifier, &QWinEventNotifier::activated, qApp, [notifier] {
        if (take_stop_requests() != 0) {
            notifier->setEnabled(false);
            QApplication::quit();
        }
    });
    return std::nullopt;
}
