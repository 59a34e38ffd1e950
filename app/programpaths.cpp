#include "programpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_dir;
QString g_exe;
} // namespace

namespace ProgramPaths {

QString dir()
{
    return g_dir.isEmpty() ? QCoreApplication::applicationDirPath() : g_dir;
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
    return QDir(dir()).filePath(QStringLiteral("帮助说明"));
}

void setOverride(const QString &dir, const QString &executableName)
{
    g_dir = dir;
    g_exe = executableName;
}

void clearOverride()
{
    g_dir.clear();
    g_exe.clear();
}

} // namespace ProgramPaths
