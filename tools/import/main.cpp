// lacquer-import IN OUT.kmf: converts a model into a KMF model and its shader file.
#include "import.h"
#include "version.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--version") == 0)
    {
        fputs(LacquerVersionLine("lacquer-import").c_str(), stdout);
        return 0;
    }
    std::string report, problems;
    int status = RunImport(argc, argv, report, problems);
    fputs(report.c_str(), stdout);
    fputs(problems.c_str(), stderr);
    return status;
}
