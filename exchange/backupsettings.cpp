// The settings file travels with the database copies: the company details and
// the options are in it, not in the database.
#include "backup.h"

#include "tglobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace Backup {

namespace {

    // Writes `from` as `target` through a temporary file renamed at the end: a
    // copy that fails leaves the previous one as it was.
    bool replaceWith(const QString &from, const QString &target)
    {
        const QString partial = target + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(from, partial))
            return false;
        QFile::setPermissions(partial, QFile::permissions(partial) | QFileDevice::WriteOwner);
        QFile::remove(target);
        return QFile::rename(partial, target);
    }

    // The company details and the options; not the paths and names of this computer.
    QList<QString TGlobal::*> travellingKeys()
    {
        return { &TGlobal::str_gsmc, &TGlobal::str_gsdh, &TGlobal::str_gsdz, &TGlobal::strdyf, &TGlobal::str_kc,
            &TGlobal::strws, &TGlobal::strdyhs, &TGlobal::stra2, &TGlobal::strqyjy, &TGlobal::strjyjg, &TGlobal::strjxqts,
            &TGlobal::strbfts, &TGlobal::strkslr };
    }

} // namespace

QString copySettingsBeside(const QString &settingsFile, const QString &folder)
{
    if (!QFileInfo(settingsFile).isFile())
        return QString();
    const QString target = QDir(folder).filePath(QFileInfo(settingsFile).fileName());
    return replaceWith(settingsFile, target) ? target : QString();
}

QString keepDailySettings(const QString &settingsFile, const QString &folder, int keep, const QDateTime &now)
{
    if (!QFileInfo(settingsFile).isFile() || !QDir(folder).exists())
        return QString();
    const QString name = QFileInfo(settingsFile).fileName();
    QDir dir(folder);
    const QString target = dir.filePath(now.toString(QStringLiteral("yyyyMMdd")) + name);
    if (!replaceWith(settingsFile, target))
        return QString();
    if (keep > 0) {
        // Named by their day: the name order is the order of the days.
        const QRegularExpression daily(QStringLiteral("^\\d{8}") + QRegularExpression::escape(name) + QLatin1Char('$'));
        QStringList days;
        for (const QString &f : dir.entryList(QDir::Files, QDir::Name)) {
            if (daily.match(f).hasMatch())
                days << f;
        }
        for (qsizetype i = 0; i + keep < days.size(); ++i) {
            if (dir.filePath(days.at(i)) != target)
                QFile::remove(dir.filePath(days.at(i)));
        }
    }
    return target;
}

QString settingsBeside(const QString &databaseCopy, const QString &settingsFile)
{
    const QFileInfo copy(databaseCopy);
    const QString name = QFileInfo(settingsFile).fileName();
    // An automatic copy <yyyyMMddhh>vidozer[-n].mdb has the settings of its day beside it.
    static const QRegularExpression automatic(QStringLiteral("^(\\d{8})\\d{2}vidozer(-\\d+)?\\.mdb$"), QRegularExpression::CaseInsensitiveOption);
    QStringList candidates;
    if (const auto m = automatic.match(copy.fileName()); m.hasMatch())
        candidates << m.captured(1) + name;
    candidates << name;
    for (const QString &c : candidates) {
        const QString path = copy.dir().filePath(c);
        if (QFileInfo(path).isFile() && !QFileInfo(path).canonicalFilePath().isEmpty()
            && QFileInfo(path).canonicalFilePath() != QFileInfo(settingsFile).canonicalFilePath())
            return path;
    }
    return QString();
}

bool takeSettings(TGlobal &global, const QString &backupSettings)
{
    // The backup's file is read through a copy: reading it must not write it.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("settings.ini"));
    if (!scratch.isValid() || !QFile::copy(backupSettings, copy))
        return false;
    {
        TGlobal kept(copy);
        for (QString TGlobal::*key : travellingKeys())
            global.*key = kept.*key;
    }
    return global.save();
}

} // namespace Backup
