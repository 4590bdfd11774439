#pragma once

// A share that stalls or fails on request, for the logs' tests: stall-fs
// (STALL_FS) mounted over a folder of the test's own. Every operation, or
// only those on one file, is held while `hold` exists; closing a file fails
// while `fail_close` exists; cutting one back is refused (as for an
// append-only file) while `refuse_cuts` exists. Read the share's files beside it (backing),
// not through it, while it holds.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct StallShare {
    QTemporaryDir backing;
    QTemporaryDir mount_point;
    QTemporaryDir control;
    QProcess fs;
    QString hold;
    QString fail_close;
    QString refuse_cuts;
    bool mounted = false;
};

// Mounts the share, holding only the operations on `hold_only` if given,
// and of those only the reads that reach past `hold_reads_past` bytes if
// given; a reason to skip if this machine cannot, or empty.
QString mount_share(StallShare& share, const QString& hold_only = {}, long long hold_reads_past = -1);

void unmount_share(StallShare& share);

// Holds the share's operations, or lets them go on.
void stall(StallShare& share, bool on);

// Makes every close on the share fail, or succeed again.
void fail_closes(StallShare& share, bool on);

// Makes every cut back on the share fail, or succeed again.
void refuse_cuts(StallShare& share, bool on);
