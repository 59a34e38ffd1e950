#pragma once

#include <QString>

// The program folder and the files beside the executable.
//
// The executable's folder is where the program lives. Its data (database,
// settings, templates, backups) stays beside it when that folder can be
// written and is not an installation; an installed program (the shared files
// under ../share/<name>, as a package puts them) or one in a folder it cannot
// write keeps its data in the user's data folder, ~/.local/share/<name> by the
// XDG rules. dir() is that data folder: "the program folder" of every other
// part of the program.
namespace ProgramPaths {

QString dir();
// The executable's file name without a trailing ".exe".
QString executableName();
QString iniFile();        // <dir>/<executable name>.ini
QString databaseFile();   // <dir>/vidOzer.mdb
QString reportDir();      // <dir>/report
QString helpDir();        // <shared files>/帮助说明

// The executable's folder.
QString programDir();
// Where the files shipped with the program are: <program>/../share/<name> when
// installed, otherwise the program folder itself.
QString sharedDir();
// True when the data lives in the user's data folder rather than beside the program.
bool inUserDataFolder();

// The data folder the rules give for a program in programDir.
QString dataDirFor(const QString &programDir);
// ~/.local/share/<executable name> (XDG_DATA_HOME when set).
QString userDataDir();

// Tests and tools run the program on another folder: program and data both there.
void setOverride(const QString &dir, const QString &executableName);
// Tests: the executable as if it lived in programDir, the data folder by the rules.
void setProgramOverride(const QString &programDir, const QString &executableName);
void clearOverride();

} // namespace ProgramPaths
