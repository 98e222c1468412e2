// orvan-default-config <file>: writes the client's default "config/app.cfg"
// (the one a client without it writes for itself), for the install package.
#include "core/cms/ClientConfig.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvan-default-config <file>\n");
        return 2;
    }
    std::ofstream out(argv[1], std::ios::out | std::ios::trunc);
    out << ClientConfig::DefaultText();
    out.close();
    return out ? 0 : 1;
}
