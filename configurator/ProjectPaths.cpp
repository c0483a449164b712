/*
 * Keeps the current project's values in one function-local static, named through global
 * references, and derives the parameter file path and a program's folder.
 */
#include "configurator/ProjectPaths.h"

#include "params/ParamFile.h"

TProjectValues& CurrentProject() {
    static TProjectValues values;
    return values;
}

// Each reference names a member of the one static, so writing through it changes CurrentProject().
std::string& ExeDir = CurrentProject().ExeDir;
std::string& MasterDir = CurrentProject().MasterDir;
std::string& ProjectsDir = CurrentProject().ProjectsDir;
std::string& ProjectDir = CurrentProject().ProjectDir;
std::string& ProjectName = CurrentProject().ProjectName;
std::string& PargenFile = CurrentProject().PargenFile;

void SetProjectPaths(TProjectValues& values) {
    values.PargenFile = values.ProjectDir + PathSeparator + WindowParamFileName;
}

void SetProjectPaths() {
    SetProjectPaths(CurrentProject());
}

std::string ProgramFolderOf(const std::string& programPath) {
    // A path with no separator gives an empty folder; otherwise the folder is everything before
    // the last separator, with the separator dropped.
    const auto slash = programPath.find_last_of(PathSeparators);
    if (slash == std::string::npos)
        return std::string();
    return programPath.substr(0, slash);
}
