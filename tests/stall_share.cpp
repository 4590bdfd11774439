/*
 * Controls a stall-fs process through marker files, whose paths it gets on its command line.
 * Mounting comes first, since it sets those paths; the switches then only create or remove a
 * marker.
 */
#include "stall_share.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

bool is_mounted(const QString& path)
{
    QFile mounts("/proc/self/mounts");
    // The spaces on both sides match a whole field, so /tmp/a is not found in /tmp/ab.
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + path.toLocal8Bit() + " ");
}

void make_file(const QString& path, bool on)
{
    if (on) {
        QFile file(path);
        // Opening creates the file; it stays empty, as its existence alone is the signal.
        file.open(QIODevice::WriteOnly);
    } else {
        QFile::remove(path);
    }
}

}

QString mount_share(StallShare& share, const QString& hold_only, long long hold_reads_past)
{
    const QString program = qEnvironmentVariable("STALL_FS");
    if (program.isEmpty())
        return "stall-fs was not built (libfuse3 is not installed)";
    if (!QFileInfo::exists("/dev/fuse"))
        return "this machine has no /dev/fuse";
    share.hold = share.control.filePath("hold");
    share.fail_close = share.control.filePath("fail-close");
    share.refuse_cuts = share.control.filePath("refuse-cuts");
    QStringList arguments{share.backing.path(), share.mount_point.path(), "--hold-while", share.hold,
                          "--fail-close-while", share.fail_close, "--refuse-cuts-while", share.refuse_cuts};
    if (!hold_only.isEmpty())
        arguments << "--hold-only" << hold_only;
    // 0 is a real limit and is passed on; only a negative number means none.
    if (hold_reads_past >= 0)
        arguments << "--hold-reads-past" << QString::number(hold_reads_past);
    share.fs.start(program, arguments);
    const int wait_ms = 20000;
    if (!share.fs.waitForStarted(wait_ms))
        return "stall-fs could not be started";
    QDeadlineTimer deadline(wait_ms);
    // The wait ends when the mount shows, the process exits or 20 seconds pass, so the table is
    // read again below to tell which.
    while (!is_mounted(share.mount_point.path()) && share.fs.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(10);
    if (!is_mounted(share.mount_point.path()))
        return "stall-fs could not mount here: " + QString::fromLocal8Bit(share.fs.readAllStandardError()).trimmed();
    share.mounted = true;
    return {};
}

void unmount_share(StallShare& share)
{
    // The markers go first, so that operations still held are let go before the unmount, which a
    // busy mount would refuse.
    QFile::remove(share.hold);
    QFile::remove(share.fail_close);
    QFile::remove(share.refuse_cuts);
    if (share.mounted)
        QProcess::execute("fusermount3", {"-u", share.mount_point.path()});
    // Cleared so that a second call does not run fusermount3 again.
    share.mounted = false;
    share.fs.waitForFinished(20000);
}

void stall(StallShare& share, bool on)
{
    make_file(share.hold, on);
}

void fail_closes(StallShare& share, bool on)
{
    make_file(share.fail_close, on);
}

void refuse_cuts(StallShare& share, bool on)
{
    make_file(share.refuse_cuts, on);
}
