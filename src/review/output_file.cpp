#include "review/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

bool open_output(OutputFile& output, const std::string& name, std::string& why)
{
    output.name = name;
    // A name of its own: two programs writing the same output never share a part.
    char tag[16];
    std::snprintf(tag, sizeof tag, "%08x", unsigned(std::random_device{}()));
    output.part = name + "." + tag + ".part";
    output.file.reset(std::fopen(output.part.c_str(), "wb"));
    if (!output.file) {
        why = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool finish_output(OutputFile& output, bool whole, std::string& why)
{
    if (!output.file)
        return false;
    const bool failed = std::ferror(output.file.get()) != 0;
    const int write_error = errno;
    const bool closed = std::fclose(output.file.release()) == 0;
    const int close_error = errno;
    std::error_code renamed;
    if (whole && !failed && closed) {
        // Replaces a file of the name in one step, on Windows too.
        std::filesystem::rename(output.part, output.name, renamed);
        if (!renamed)
            return true;
    }
    std::remove(output.part.c_str());
    if (failed || !closed)
        why = "cannot write " + output.name + ": " + std::strerror(failed ? write_error : close_error);
    else if (renamed)
        why = "cannot write " + output.name + ": " + renamed.message();
    return false;
}
