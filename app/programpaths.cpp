#include "programpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {
QString g_dataDir; // fixed data folder (setOverride)
QString g_programDir; // fixed program folder
QString g_exe;
// dir() is asked often: the rules are applied once per program folder.
QString g_decidedFor;
QString g_decided;

// The shared files of an installation, or empty.
QString installedSharedDir(const QString &programDir)
{
    const QString shared = QDir::cleanPath(programDir + QLatin1String("/../share/") + ProgramPaths::executableName());
    return QFileInfo(QDir(shared).filePath(QStringLiteral("report"))).isDir() ? shared : QString();
}

// Whether a file can really be made in the folder (a permission bit says
// nothing about a read-only file system).
bool canWrite(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".quvo-write-probe-XXXXXX")));
    return probe.open();
}
} // namespace

namespace ProgramPaths {

QString programDir()
{
    return g_programDir.isEmpty() ? QCoreApplication::applicationDirPath() : g_programDir;
}

QString userDataDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(executableName());
}

QString dataDirFor(const QString &programDir)
{
    if (!installedSharedDir(programDir).isEmpty() || !canWrite(programDir))
        return userDataDir();
    return programDir;
}

QString dir()
{
    if (!g_dataDir.isEmpty())
        return g_dataDir;
    const QString program = programDir();
    if (g_decidedFor != program) {
        g_decided = dataDirFor(program);
        g_decidedFor = program;
    }
    return g_decided;
}

QString sharedDir()
{
    if (!g_dataDir.isEmpty())
        return g_dataDir;
    const QString shared = installedSharedDir(programDir());
    return shared.isEmpty() ? programDir() : shared;
}

bool inUserDataFolder()
{
    return QDir(dir()) != QDir(programDir());
}

QString executableName()
{
    QString name = g_exe.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() : g_exe;
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

QString iniFile()
{
    return QDir(dir()).filePath(executableName() + QLatin1String(".ini"));
}

QString databaseFile()
{
    return QDir(dir()).filePath(QStringLiteral("vidOzer.mdb"));
}

QString reportDir()
{
    return QDir(dir()).filePath(QStringLiteral("report"));
}

QString helpDir()
{
    return QDir(sharedDir()).filePath(QStringLiteral("帮助说明"));
}

void setOverride(const QString &dir, const QString &executableName)
{
    g_dataDir = dir;
    g_programDir = dir;
    g_exe = executableName;
    g_decidedFor.clear();
}

void setProgramOverride(const QString &programDir, const QString &executableName)
{
    g_dataDir.clear();
    g_programDir = programDir;
    g_exe = executableName;
    g_decidedFor.clear();
}

void clearOverride()
{
    g_dataDir.clear();
    g_programDir.clear();
    g_exe.clear();
    g_decidedFor.clear();
}

} // namespace ProgramPaths
