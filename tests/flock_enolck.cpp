// Preloaded into the program, it stands in for a folder where locks cannot
// be had (NFS without a lock manager): every flock fails with ENOLCK.
#include <cerrno>

extern "C" int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}
