// stall-fs: a pass-through file system in user space that stands in for a
// network share (NFS, SMB, sshfs), a synced folder or a slow USB stick:
// every file operation goes through this process, as through a server, and
// all of them can be held for a while on request.
//
//   stall-fs BACKING MOUNTPOINT [--hold-while PATH] [--hold-only NAME]
//            [--hold-reads-past BYTES] [--fail-close-while PATH] [--refuse-cuts-while PATH] [--delay-us N]
//            [-- FUSE options]
//
// Every operation waits while the --hold-while PATH exists (create it to
// stall the share, remove it to let it go on); with --hold-only, only the
// operations on the file NAME at the share's top wait, as when one file's
// server stops answering; with --hold-reads-past, only the reads that reach
// past BYTES into a file wait, as when a server stops answering part-way
// through a file. While the --fail-close-while PATH exists, closing
// a file fails with an I/O error, as a share that says only at the close
// that the data did not go in. While the --refuse-cuts-while PATH exists,
// cutting a file back (truncate) is refused, as for an append-only file.
// Each operation takes at least N
// microseconds. Runs in the foreground until unmounted (fusermount3 -u
// MOUNTPOINT) or ended.
#define FUSE_USE_VERSION 35

#include <fuse3/fuse.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

std::string backing;
std::string hold_path;
std::string hold_only;   // "/NAME", or empty for every operation
long long hold_past = -1;  // only reads that reach past this are held
std::string fail_close_path;
std::string refuse_cuts_path;
long delay_us = 0;

std::string real(const char* path)
{
    return backing + path;
}

// Every operation comes through here first; a read says how far it reaches.
void pass(const char* path = nullptr, long long reach = -1)
{
    const bool held = (hold_only.empty() || (path && hold_only == path)) && (hold_past < 0 || reach > hold_past);
    if (!hold_path.empty() && held) {
        while (::access(hold_path.c_str(), F_OK) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (delay_us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
}

int result(int r)
{
    return r < 0 ? -errno : r;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    pass(path);
    return result(fi ? ::fstat(int(fi->fh), st) : ::lstat(real(path).c_str(), st));
}

int fs_access(const char* path, int mask)
{
    pass(path);
    return result(::access(real(path).c_str(), mask));
}

int fs_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    pass(path);
    DIR* dir = ::opendir(real(path).c_str());
    if (!dir)
        return -errno;
    while (dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(entry->d_type) << 12;
        if (fill(buffer, entry->d_name, &st, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    ::closedir(dir);
    return 0;
}

int fs_mknod(const char* path, mode_t mode, dev_t rdev)
{
    pass(path);
    return result(S_ISFIFO(mode) ? ::mkfifo(real(path).c_str(), mode) : ::mknod(real(path).c_str(), mode, rdev));
}

int fs_mkdir(const char* path, mode_t mode)
{
    pass(path);
    return result(::mkdir(real(path).c_str(), mode));
}

int fs_unlink(const char* path)
{
    pass(path);
    return result(::unlink(real(path).c_str()));
}

int fs_rmdir(const char* path)
{
    pass(path);
    return result(::rmdir(real(path).c_str()));
}

int fs_symlink(const char* target, const char* path)
{
    pass(path);
    return result(::symlink(target, real(path).c_str()));
}

int fs_readlink(const char* path, char* buffer, size_t size)
{
    pass(path);
    const ssize_t n = ::readlink(real(path).c_str(), buffer, size - 1);
    if (n < 0)
        return -errno;
    buffer[n] = '\0';
    return 0;
}

int fs_rename(const char* from, const char* to, unsigned int flags)
{
    pass(from);
    if (flags != 0)
        return -EINVAL;
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info* fi)
{
    pass(path);
    return result(fi ? ::fchmod(int(fi->fh), mode) : ::chmod(real(path).c_str(), mode));
}

int fs_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi)
{
    pass(path);
    return result(fi ? ::fchown(int(fi->fh), uid, gid) : ::lchown(real(path).c_str(), uid, gid));
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi)
{
    pass(path);
    if (!refuse_cuts_path.empty() && ::access(refuse_cuts_path.c_str(), F_OK) == 0)
        return -EPERM;
    return result(fi ? ::ftruncate(int(fi->fh), size) : ::truncate(real(path).c_str(), size));
}

int fs_utimens(const char* path, const timespec times[2], fuse_file_info* fi)
{
    pass(path);
    return result(fi ? ::futimens(int(fi->fh), times) : ::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi)
{
    pass(path);
    const int fd = ::open(real(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fs_open(const char* path, fuse_file_info* fi)
{
    pass(path);
    const int fd = ::open(real(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int fs_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    pass(path, (long long)offset + (long long)size);
    return result(int(::pread(int(fi->fh), buffer, size, offset)));
}

int fs_write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* fi)
{
    pass(path);
    // An appending writer's records go at the end of the file as the server
    // sees it, whatever size the kernel had cached.
    if (fi->flags & O_APPEND)
        return result(int(::write(int(fi->fh), buffer, size)));
    return result(int(::pwrite(int(fi->fh), buffer, size, offset)));
}

int fs_statfs(const char* path, struct statvfs* st)
{
    pass(path);
    return result(::statvfs(real(path).c_str(), st));
}

int fs_flush(const char* path, fuse_file_info*)
{
    pass(path);
    if (!fail_close_path.empty() && ::access(fail_close_path.c_str(), F_OK) == 0)
        return -EIO;
    return 0;
}

int fs_release(const char* path, fuse_file_info* fi)
{
    pass(path);
    ::close(int(fi->fh));
    return 0;
}

int fs_fsync(const char* path, int datasync, fuse_file_info* fi)
{
    pass(path);
    return result(datasync ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

void* fs_init(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = 1;
    return nullptr;
}

int usage(const char* why)
{
    std::fprintf(stderr, "stall-fs: %s\nusage: stall-fs BACKING MOUNTPOINT [--hold-while PATH] [--hold-only NAME]"
                         " [--hold-reads-past BYTES] [--fail-close-while PATH] [--refuse-cuts-while PATH] [--delay-us N] [-- FUSE options]\n", why);
    return 2;
}

}

int main(int argc, char** argv)
{
    std::vector<std::string> places;
    std::vector<char*> fuse_arguments{argv[0], const_cast<char*>("-f")};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--hold-while" && i + 1 < argc) {
            hold_path = argv[++i];
        } else if (argument == "--hold-only" && i + 1 < argc) {
            hold_only = std::string("/") + argv[++i];
        } else if (argument == "--hold-reads-past" && i + 1 < argc) {
            char* end = nullptr;
            hold_past = std::strtoll(argv[++i], &end, 10);
            if (*end != '\0' || hold_past < 0)
                return usage("--hold-reads-past takes a whole number of bytes");
        } else if (argument == "--fail-close-while" && i + 1 < argc) {
            fail_close_path = argv[++i];
        } else if (argument == "--refuse-cuts-while" && i + 1 < argc) {
            refuse_cuts_path = argv[++i];
        } else if (argument == "--delay-us" && i + 1 < argc) {
            char* end = nullptr;
            delay_us = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || delay_us < 0 || delay_us > 10000000)
                return usage("--delay-us takes a whole number of microseconds up to 10000000");
        } else if (argument == "--") {
            for (++i; i < argc; ++i)
                fuse_arguments.push_back(argv[i]);
        } else if (!argument.empty() && argument[0] == '-') {
            return usage(("unknown option " + argument).c_str());
        } else {
            places.push_back(argument);
        }
    }
    if (places.size() != 2)
        return usage("give the backing folder and the mount point");
    char* resolved = ::realpath(places[0].c_str(), nullptr);
    if (!resolved)
        return usage(("no such folder: " + places[0]).c_str());
    backing = resolved;
    std::free(resolved);
    fuse_arguments.push_back(const_cast<char*>(places[1].c_str()));

    fuse_operations operations {};
    operations.getattr = fs_getattr;
    operations.readlink = fs_readlink;
    operations.mknod = fs_mknod;
    operations.mkdir = fs_mkdir;
    operations.unlink = fs_unlink;
    operations.rmdir = fs_rmdir;
    operations.symlink = fs_symlink;
    operations.rename = fs_rename;
    operations.chmod = fs_chmod;
    operations.chown = fs_chown;
    operations.truncate = fs_truncate;
    operations.open = fs_open;
    operations.read = fs_read;
    operations.write = fs_write;
    operations.statfs = fs_statfs;
    operations.flush = fs_flush;
    operations.release = fs_release;
    operations.fsync = fs_fsync;
    operations.readdir = fs_readdir;
    operations.init = fs_init;
    operations.access = fs_access;
    operations.create = fs_create;
    operations.utimens = fs_utimens;
    return fuse_main(int(fuse_arguments.size()), fuse_arguments.data(), &operations, nullptr);
}
