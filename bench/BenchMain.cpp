// pivrel-bench: the measuring side of bench/run.
//   pivrel-bench reference <stream.h264> <hashes> [fps]
//   pivrel-bench client <stream.h264> <hashes> <throughput|latency|control> <window> [fps]
//   pivrel-bench startup <serial> <path of the real adb> [runs]
//   pivrel-bench floor <window> <frame width>x<frame height>
#include "bench/ClientMain.h"
#include "bench/H264Stream.h"
#include "bench/ReferenceMain.h"
#include "bench/StartupMain.h"
#include "bench/WindowFloorMain.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pivrel::bench;

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: pivrel-bench reference <stream.h264> <hashes> [fps]\n"
                 "       pivrel-bench client <stream.h264> <hashes> <throughput|latency|control> <window> [fps]\n"
                 "       pivrel-bench startup <serial> <path of the real adb> [runs]\n"
                 "       pivrel-bench floor <window> <frame width>x<frame height>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return Usage();
    const std::string command = argv[1];
    if (command == "startup")
        return RunStartupCommand(argc, argv, argv[2], argv[3], argc > 4 ? std::atoi(argv[4]) : 5);
    if (command == "floor")
        return RunWindowFloorCommand(argc, argv, argv[2], argv[3]);
    H264Stream stream;
    std::string error;
    if (!LoadH264Stream(argv[2], stream, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (command == "reference")
        return RunReferenceCommand(stream, argc > 4 ? std::atoi(argv[4]) : 60, argv[3]);
    if (command == "client" && argc >= 6)
        return RunClientCommand(argc, argv, stream, argv[3], argv[4], argv[5], argc > 6 ? std::atoi(argv[6]) : 60);
    return Usage();
}
