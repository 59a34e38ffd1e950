#include "firststart.h"

#include "companydialog.h"
#include "newdatabase.h"
#include "programpaths.h"
#include "prompter.h"
#include "tglobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char *kFirstLoginPassword = "1234";

void copyMissingTemplates()
{
    const QDir from(QDir(ProgramPaths::sharedDir()).filePath(QStringLiteral("report")));
    const QDir to(ProgramPaths::reportDir());
    to.mkpath(QStringLiteral("."));
    for (const QFileInfo &file : from.entryInfoList(QDir::Files)) {
        const QString target = to.filePath(file.fileName());
        if (QFileInfo::exists(target))
            continue;
        // Copies of read-only installed files must stay editable.
        if (QFile::copy(file.filePath(), target))
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
}

} // namespace

void prepareUserDataFolder(TGlobal &global, Prompter &prompter)
{
    if (!ProgramPaths::inUserDataFolder())
        return;
    const QString folder = ProgramPaths::dir();
    if (!QDir().mkpath(folder)) {
        prompter.warn(QStringLiteral("无法建立数据文件夹：%1").arg(folder));
        return;
    }
    copyMissingTemplates();

    const QString database = ProgramPaths::databaseFile();
    if (QFileInfo::exists(database))
        return;
    QString error;
    if (!createNewDatabase(database, QString::fromLatin1(kFirstLoginPassword), &error)) {
        prompter.warn(QStringLiteral("无法建立新账套：%1").arg(error));
        return;
    }
    // New settings hold sample company details: no bill of these books prints them.
    if (!QFileInfo::exists(global.fileName())) {
        global.str_gsmc.clear();
        global.str_gsdh.clear();
        global.str_gsdz.clear();
    }
    global.save();
    prompter.info(QStringLiteral("这是第一次启动，已在数据文件夹 %1 中建立新的账套（数据库 vidOzer.mdb）。\n\n"
                                 "首次登录：编号 005，密码 %2。\n"
                                 "登录后请尽快在“基础数据管理”页修改 005 的密码。")
                      .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(kFirstLoginPassword)));
    // The company on the bills, before the first bill is typed.
    if (!CompanyDialog::ask(global) && !global.save())
        prompter.warn(QStringLiteral("设置文件不能写入：%1\n设置只在本次运行中有效。").arg(global.fileName()));
}
