// Packs a folder into a game archive: pakbuild <folder> <archive>
#include "engine/resources/PakBuilder.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pakbuild <folder> <archive>\n");
        return 2;
    }
    std::string error;
    if (!Zesty::BuildPakFile(argv[1], argv[2], error)) {
        std::fprintf(stderr, "pakbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
