#include "control/console.h"

#include "control/echo_line.h"

void echo_sample(Console& console, const Sample& sample)
{
    if (console.echo_lost)
        return;
    const std::string echo = echo_line(sample);
    console.echo->write(echo.data(), static_cast<std::streamsize>(echo.size()));
    console.echo->flush();
    if (!console.echo->good()) {
        console.echo_lost = true;
        *console.messages << "standard output is closed: samples are no longer echoed"
                          << " (measuring, the logs and the plots go on)" << std::endl;
    }
}
