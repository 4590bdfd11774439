#pragma once

#include <cstddef>
#include <string>

// The calls the logs are written through, as this system has them: one file
// per system. Files are plain descriptors, opened in binary and not handed
// to programs started from here; each call gives 0, or why not (an errno,
// or not_a_regular_file).

// The line end of a text file here: LF, or CR LF where text files use it.
extern const char* const log_line_end;

// Why a log is refused: it is a FIFO, a device or a socket, which a log
// file's calls could wait on for ever.
inline constexpr int not_a_regular_file = -1;

// Opens `name` for appending, creating it if need be.
int open_log_for_append(const char* name, int& fd);

// Opens an existing log to cut it back; never creates one.
int open_log_to_cut(const char* name, int& fd);

// Creates `name`, or empties it if it exists.
int empty_log(const char* name);

// Writes all of size bytes, counting what went in `written` (also when a
// call fails part way).
int write_log(int fd, const char* data, std::size_t size, std::size_t& written);

// The file's size now.
int log_size(int fd, long long& size);

// Cuts the file back to `size` bytes.
int cut_log(int fd, long long size);

// Makes what was written durable: on the disk, not only in the system's cache.
int sync_log(int fd);

int close_log(int fd);

// `name` is a symbolic link (on Windows, any reparse point): true, with
// where it leads in `target`.
bool log_link_target(const char* name, std::string& target);

// The working folder was deleted while the program stood in it.
bool working_folder_gone();

// Bytes free for the user in the file system holding the working folder;
// false if that cannot be told.
bool free_bytes_here(long long& bytes);
