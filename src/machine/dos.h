// DOS over host folders: drives, paths, current directories, files, directory search, the
// critical-error vector. (Filled in by the DOS layer's implementation.)
#pragma once
#include <string>

class Dos {
public:
    Dos();
    ~Dos();
    // The host file a program path names: the DOS path on a mapped drive when it resolves to a
    // file there, else the path as a host path.
    std::string HostPathForProgram(const char* path);
};
