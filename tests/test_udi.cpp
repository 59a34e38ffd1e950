// Reading what a hand scanner types for the GS1 barcode on a device's box: the
// element-string forms scanners send, broken scans, and real barcodes made by
// zint and read back by the decoders a scanner stands for.
#include "gs1.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDate kToday(2026, 12, 14);
const QString GS = QString(Gs1::kGroupSeparator);

// "gtin|batch|production|expiry|serial|others" of a reading.
QString summary(const Gs1::ElementString &e)
{
    return QStringList { e.gtin, e.batch, e.production.toString(Qt::ISODate), e.expiry.toString(Qt::ISODate), e.serial,
        e.others.join(QLatin1Char(',')) }
        .join(QLatin1Char('|'));
}

// What `program` printed for `args`, or a null string when it is not installed.
QByteArray run(const QString &program, const QStringList &args)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

} // namespace

class TestUdi : public QObject {
    Q_OBJECT

private slots:
    void readsWhatScannersSend_data();
    void readsWhatScannersSend();
    void refusesBrokenScans_data();
    void refusesBrokenScans();
    void tellsScansFromTypedText_data();
    void tellsScansFromTypedText();
    void realBarcodes_data();
    void realBarcodes();
};

void TestUdi::readsWhatScannersSend_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("read");
    const QString full = QStringLiteral("06901234567892|B001|2026-03-01|2027-03-31|SN7|");
    QTest::newRow("DataMatrix with its identifier") << QStringLiteral("]d20106901234567892112603011727033110B001") + GS
            + QStringLiteral("21SN7")
                                                    << full;
    QTest::newRow("GS1-128 with FNC1 first") << QStringLiteral("]C1") + GS + QStringLiteral("01069012345678921126030117270331")
            + QStringLiteral("10B001") + GS + QStringLiteral("21SN7\r\n")
                                             << full;
    QTest::newRow("no identifier, fixed values apart by separators")
        << QStringLiteral("0106901234567892") + GS + QStringLiteral("11260301") + GS + QStringLiteral("17270331") + GS
            + QStringLiteral("10B001") + GS + QStringLiteral("21SN7")
        << full;
    QTest::newRow("printed form") << QStringLiteral("(01)06901234567892(11)260301(17)270331(10)B001(21)SN7") << full;
    QTest::newRow("QR code, day 00: the month's last day") << QStringLiteral("]Q3010690123456789217280200") + QStringLiteral("10B")
                                                           << QStringLiteral("06901234567892|B||2028-02-29||");
    QTest::newRow("other AIs passed over") << QStringLiteral("010690123456789230120") + GS + QStringLiteral("310200150010L-7")
                                           << QStringLiteral("06901234567892|L-7||||(30)120,(3102)001500");
    QTest::newRow("two-digit year ahead of the window: last century") << QStringLiteral("(01)06901234567892(11)770101")
                                                                      << QStringLiteral("06901234567892||1977-01-01|||");
    QTest::newRow("batch only") << QStringLiteral("10A-1/2") << QStringLiteral("|A-1/2||||");
}

void TestUdi::readsWhatScannersSend()
{
    QFETCH(QString, scanned);
    QFETCH(QString, read);
    try {
        QCOMPARE(summary(Gs1::read(scanned, kToday)), read);
    } catch (const Gs1::Error &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestUdi::refusesBrokenScans_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("said"); // a part of the message
    QTest::newRow("check digit") << QStringLiteral("0106901234567893") << QStringLiteral("校验位不对");
    QTest::newRow("GTIN cut short") << QStringLiteral("]d201069012345") << QStringLiteral("(01)应有14位，只有9位");
    QTest::newRow("unknown AI after the GTIN") << QStringLiteral("010690123456789205123") << QStringLiteral("“0512”不是认识的应用标识符");
    QTest::newRow("no such month") << QStringLiteral("(01)06901234567892(17)271331") << QStringLiteral("不是有效的日期");
    QTest::newRow("no such day") << QStringLiteral("(17)270230") << QStringLiteral("不是有效的日期");
    QTest::newRow("batch too long") << QStringLiteral("10") + QString(21, QLatin1Char('A')) << QStringLiteral("应有1到20位，读到21位");
    QTest::newRow("empty batch") << QStringLiteral("10") + GS + QStringLiteral("21X") << QStringLiteral("应有1到20位，读到0位");
    QTest::newRow("letters in a date") << QStringLiteral("(11)26AB01") << QStringLiteral("(11)中不能有“A”");
    QTest::newRow("Chinese in a batch") << QStringLiteral("(10)批号1") << QStringLiteral("(10)中不能有“批”");
    QTest::newRow("typed text") << QStringLiteral("纱布") << QStringLiteral("“纱布”不是认识的应用标识符");
    QTest::newRow("printed form without its bracket") << QStringLiteral("(01)06901234567892(10") << QStringLiteral("“(”后没有“)”");
    QTest::newRow("only an identifier") << QStringLiteral("]d2") << QStringLiteral("没有条码内容");
}

void TestUdi::refusesBrokenScans()
{
    QFETCH(QString, scanned);
    QFETCH(QString, said);
    try {
        Gs1::read(scanned, kToday);
        QFAIL("read without complaint");
    } catch (const Gs1::Error &e) {
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("已读出")), qPrintable(e.message()));
    }
}

void TestUdi::tellsScansFromTypedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scan");
    QTest::newRow("DataMatrix") << QStringLiteral("]d20106901234567892") << true;
    QTest::newRow("separator") << QStringLiteral("10B001") + GS + QStringLiteral("21X") << true;
    QTest::newRow("printed") << QStringLiteral("(01)06901234567892") << true;
    QTest::newRow("GTIN and more") << QStringLiteral("010690123456789210B001") << true;
    QTest::newRow("a specification") << QStringLiteral("5ml×100支") << false;
    QTest::newRow("a batch of digits") << QStringLiteral("0120261201") << false;
    QTest::newRow("a name") << QStringLiteral("医用纱布") << false;
}

void TestUdi::tellsScansFromTypedText()
{
    QFETCH(QString, text);
    QFETCH(bool, scan);
    QCOMPARE(Gs1::looksLikeScan(text), scan);
}

void TestUdi::realBarcodes_data()
{
    QTest::addColumn<QString>("symbology"); // zint's name
    QTest::addColumn<QString>("decoder");
    QTest::newRow("GS1-128 read by zbarimg") << "GS1_128"
                                             << "zbarimg";
    QTest::newRow("GS1 DataMatrix read by dmtxread") << "DATAMATRIX"
                                                     << "dmtxread";
}

void TestUdi::realBarcodes()
{
    QFETCH(QString, symbology);
    QFETCH(QString, decoder);
    if (QStandardPaths::findExecutable(QStringLiteral("zint")).isEmpty() || QStandardPaths::findExecutable(decoder).isEmpty())
        QSKIP("zint or the decoder is not installed (scripts/install-deps.sh installs them)");
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("udi.png"));
    // The batch between the dates and the serial: a value of variable length
    // in the middle, which only the separator ends.
    run(QStringLiteral("zint"), { QStringLiteral("-b"), symbology, QStringLiteral("--gs1"), QStringLiteral("--quietzones"),
                                    QStringLiteral("--scale=4"), QStringLiteral("-o"), png, QStringLiteral("-d"),
                                    QStringLiteral("[01]06901234567892[11]260301[10]B001[17]270300[21]SN7") });
    QVERIFY(QFile::exists(png));
    // As a scanner set up for GS1 types it: FNC1 as the group separator.
    const QByteArray decoded = decoder == QLatin1String("zbarimg")
        ? run(decoder, { QStringLiteral("--raw"), QStringLiteral("-q"), png })
        : run(decoder, { QStringLiteral("-N1"), QStringLiteral("-G"), QStringLiteral("29"), png });
    QVERIFY2(decoded.contains('\x1d'), decoded.constData());
    QCOMPARE(summary(Gs1::read(QString::fromLatin1(decoded), kToday)), QStringLiteral("06901234567892|B001|2026-03-01|2027-03-31|SN7|"));
}

QTEST_MAIN(TestUdi)
#include "test_udi.moc"
