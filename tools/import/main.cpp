// lacquer-import IN OUT.kmf: converts a model into a KMF model and its shader file.
#include "import.h"

#include <cstdio>

int main(int argc, char **argv)
{
    std::string report, problems;
    int status = RunImport(argc, argv, report, problems);
    fputs(report.c_str(), stdout);
    fputs(problems.c_str(), stderr);
    return status;
}
