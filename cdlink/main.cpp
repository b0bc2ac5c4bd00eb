/*
 * Sets up signal cleanup of the output first, then passes the arguments after the program name,
 * with the environment, to run_trackweld and returns its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "output_file.h"
#include "trackweld.h"

int main(int argc, char** argv)
{
    cdlink::remove_output_on_interrupt();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = cdlink::run_trackweld(args, cdlink::process_environment(), std::cout);
    std::cout.flush();
    return status;
}
