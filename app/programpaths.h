#pragma once

#include <QString>

// The program folder and the files beside the executable.
namespace ProgramPaths {

QString dir();
// The executable's file name without a trailing ".exe".
QString executableName();
QString iniFile();        // <dir>/<executable name>.ini
QString databaseFile();   // <dir>/vidOzer.mdb
QString reportDir();      // <dir>/report
QString helpDir();        // <dir>/帮助说明

// Tests and tools run the program on another folder.
void setOverride(const QString &dir, const QString &executableName);
void clearOverride();

} // namespace ProgramPaths
