// Packs a folder into a game archive:
//   pakbuild <folder> <archive> [--exclude <file or folder>]...
// Excluded names are relative to the folder.
#include "engine/resources/PakBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: pakbuild <folder> <archive> [--exclude <file or folder>]...\n");
        return 2;
    }
    std::vector<std::string> excluded;
    for (int i = 3; i < argc; i += 2) {
        if (std::string(argv[i]) != "--exclude") {
            std::fprintf(stderr, "pakbuild: unknown option %s\n", argv[i]);
            return 2;
        }
        excluded.emplace_back(argv[i + 1]);
    }
    std::string error;
    if (!Zesty::BuildPakFile(argv[1], argv[2], error, excluded)) {
        std::fprintf(stderr, "pakbuild: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
