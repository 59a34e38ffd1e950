// The Debian package that make package builds: its files and control fields, lintian,
// and the extracted program started on a read-only root with a fresh home.
#include "logindialog.h"
#include "programpaths.h"
#include "quvo.h"
#include "scriptedprompter.h"
#include "seams.h"
#include "seamscope.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(600000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Every folder of the tree read-only (or writable again, to be removed).
void setTreeWritable(const QString &root, bool writable)
{
    const QFileDevice::Permissions base = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList dirs { root };
    while (it.hasNext())
        dirs << it.next();
    for (const QString &d : dirs)
        QFile::setPermissions(d, writable ? base | QFileDevice::WriteOwner : base);
}

class Login : public ModalRunner {
public:
    bool loggedIn = false;
    int run(QDialog &dialog) override
    {
        if (qobject_cast<LoginDialog *>(&dialog)) {
            dialog.findChild<QComboBox *>(QStringLiteral("cbNumber"))->setEditText(QStringLiteral("005"));
            dialog.findChild<QLineEdit *>(QStringLiteral("edPassword"))->setText(QStringLiteral("1234"));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
            loggedIn = dialog.result() == QDialog::Accepted;
        }
        // 005 on the default password sets one of its own before the main window.
        if (dialog.objectName() == QLatin1String("DefaultPasswordDialog")) {
            dialog.findChild<QLineEdit *>(QStringLiteral("edNewPassword"))->setText(QStringLiteral("secret1"));
            dialog.findChild<QLineEdit *>(QStringLiteral("edConfirmPassword"))->setText(QStringLiteral("secret1"));
            dialog.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        }
        return dialog.result();
    }
};

} // namespace

class TestPackage : public QObject {
    Q_OBJECT

private slots:
    void buildsInstallsAndStarts();
};

void TestPackage::buildsInstallsAndStarts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is missing: no Debian package can be built here");
    QTemporaryDir out;
    int code = 0;
    const QString log = run(QStringLiteral(QUVO_CPACK),
        { QStringLiteral("--config"), QStringLiteral(QUVO_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path() },
        &code);
    QVERIFY2(code == 0, qPrintable(log));
    const QString deb = QDir(out.path()).filePath(QStringLiteral("quvo_" QUVO_VERSION "_amd64.deb"));
    QVERIFY2(QFileInfo(deb).isFile(), qPrintable(log));

    const QString files = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-c"), deb });
    for (const char *path :
        { "./usr/bin/quvo", "./usr/bin/quvo-newdb", "./usr/bin/quvo-migrate", "./usr/share/applications/quvo.desktop",
            "./usr/share/icons/hicolor/scalable/apps/quvo.svg", "./usr/share/icons/hicolor/48x48/apps/quvo.png",
            "./usr/share/quvo/report/sdg.rmf", "./usr/share/quvo/帮助说明/使用指南.md",
            "./usr/share/quvo/帮助说明/docs/entry-page.png", "./usr/share/doc/quvo/copyright" })
        QVERIFY2(files.contains(QString::fromUtf8(path) + QLatin1Char('\n')), path);
    const QString depends = run(QStringLiteral("dpkg-deb"), { QStringLiteral("-f"), deb, QStringLiteral("Depends") });
    for (const char *package : { "libqt6widgets6", "libqt6sql6-sqlite", "libqt6sql6-psql", "qt6-qpa-plugins",
             "fonts-wqy-microhei", "qt6-translations-l10n" })
        QVERIFY2(depends.contains(QLatin1String(package)), qPrintable(depends));

    if (!QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty()) {
        const QString report
            = run(QStringLiteral("lintian"), { QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb });
        qInfo("lintian:\n%s", qPrintable(report));
        for (const QString &line : report.split(QLatin1Char('\n')))
            QVERIFY2(!line.startsWith(QLatin1String("E:")), qPrintable(line));
    }

    QTemporaryDir root;
    run(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), deb, root.path() }, &code);
    QCOMPARE(code, 0);
    QFile desktop(QDir(root.path()).filePath(QStringLiteral("usr/share/applications/quvo.desktop")));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    QVERIFY(entry.contains(QStringLiteral("\nName[zh_CN]=Quvo 医疗器械进销存\n")));
    QVERIFY(entry.contains(QStringLiteral("\nExec=quvo\n")));
    QVERIFY(entry.contains(QStringLiteral("Categories=Office;")));
    setTreeWritable(root.path(), false);

    // The extracted program, started with a fresh home, makes its books in the user's data folder
    // and then waits at the first-start message, which nobody answers here.
    QTemporaryDir home;
    const QString data = QDir(home.path()).filePath(QStringLiteral(".local/share/quvo"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QDir(root.path()).filePath(QStringLiteral("usr/bin/quvo")), {});
    QVERIFY(program.waitForStarted());
    const QString ini = QDir(data).filePath(QStringLiteral("quvo.ini"));
    for (int i = 0; i < 600 && !QFile::exists(ini) && program.state() == QProcess::Running; ++i)
        program.waitForFinished(100);
    program.kill();
    program.waitForFinished();
    QVERIFY2(QFile::exists(ini), program.readAllStandardError().constData());
    QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("vidOzer.mdb"))).isFile());
    QVERIFY(QFileInfo(QDir(data).filePath(QStringLiteral("report/sdg.rmf"))).isFile());

    // The next start of the same program finds those books and 005/1234 logs in.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral(".local/share")).toLocal8Bit());
    ProgramPaths::setProgramOverride(QDir(root.path()).filePath(QStringLiteral("usr/bin")), QStringLiteral("quvo"));
    Login login;
    SeamScope<ModalRunner> loginScope(&login);
    ScriptedPrompter prompter;
    SeamScope<Prompter> prompterScope(&prompter);
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("Formmain"))
                w->close();
        }
    });
    QCOMPARE(runQuvo(*qApp), 0);
    ProgramPaths::clearOverride();
    qputenv("XDG_DATA_HOME", oldHome);
    setTreeWritable(root.path(), true);
    QVERIFY(login.loggedIn);
    QVERIFY2(prompter.done(), qPrintable(prompter.report()));
}

QTEST_MAIN(TestPackage)
#include "test_package.moc"
