// Reading what a hand scanner types for the GS1 barcode on a device's box: the
// element-string forms scanners send, broken scans, and real barcodes made by
// zint and read back by the decoders a scanner stands for; the products'
// device identifiers in the catalogue, and what a scan does on the entry page,
// in the count dialog and for the batch trace.
#include "batchtracedialog.h"
#include "billentrypage.h"
#include "entryfields.h"
#include "gbk.h"
#include "gridcolumns.h"
#include "gs1.h"
#include "gs1table.h"
#include "masterdatapage.h"
#include "namedquery.h"
#include "operatorrights.h"
#include "pickerdialog.h"
#include "productlist.h"
#include "programpaths.h"
#include "scriptedprompter.h"
#include "seamscope.h"
#include "seeding.h"
#include "stockcheck.h"
#include "stockdialogs.h"
#include "stockreportpage.h"
#include "tdemodm.h"
#include "testdatabase.h"
#include "testdoubles.h"
#include "tglobal.h"
#include "udi.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixed date passed to Gs1::read as today, so two-digit years fall into a century by 2026 and not
// by the clock; several expected dates below rely on it.
const QDate kToday(2026, 12, 14);
// The group separator as a one-character string, so scans can be built by concatenation; it is the
// character a scanner types for FNC1.
const QString GS = QString(Gs1::kGroupSeparator);

// The 13 digits and their check digit.
QString kGtinOf(const QString &thirteen)
{
    // Pads the input to 13 digits with leading zeros and tries each last digit from 0 upward,
    // returning the first one gtinCheckDigitValid accepts. For "0690123456789" the weighted sum is
    // 128, so the digit is 2 and the result equals kGtin.
    for (int d = 0; d < 10; ++d) {
        const QString gtin = thirteen.rightJustified(13, QLatin1Char('0')) + QString::number(d);
        if (Gs1::gtinCheckDigitValid(gtin))
            return gtin;
    }
    // Empty when no digit from 0 to 9 makes the padded text pass.
    return {};
}

// "identifier|batch|production|expiry|serial|others" of a reading, and the
// kind of label unless it is an element string.
QString summary(const Gs1::ElementString &e)
{
    // Indexed by the carrier's integer value: 0 adds nothing, so an element string ends at its
    // others field, while 1, 2 and 3 append the label kind as a seventh field.
    static const char *const kKinds[] = { "", "|Digital Link", "|plain", "|MA" };
    // Always six fields joined by '|': an unset date gives an empty string and an empty others
    // list gives an empty last field, which is why element-string rows end in '|', e.g.
    // "06901234567892|B001|2026-03-01|2027-03-31|SN7|".
    return QStringList { e.deviceIdentifier(), e.batch, e.production.toString(Qt::ISODate), e.expiry.toString(Qt::ISODate),
        e.serial, e.others.join(QLatin1Char(',')) }
               .join(QLatin1Char('|'))
        + QLatin1String(kKinds[int(e.carrier)]);
}

// What `program` printed for `args`, or a null string when it is not installed.
QByteArray run(const QString &program, const QStringList &args)
{
    // A program not on the path gives a null array and no process is started.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    // Waits up to 30 seconds; the output is read either way, so a slow program yields whatever it
    // printed by then.
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// What a scanner types for a symbol zint makes of `data` (for GS1 symbologies
// zint's "[AI]value" form, checked by zint only when `checked`), as `decoder`
// (zbarimg or dmtxread) reads it back: FNC1 as the group separator. Null when
// zint or the decoder is not installed.
QString symbolAsScanned(const QString &symbology, const QString &data, const QString &decoder, bool gs1 = true,
    bool checked = true)
{
    // Both tools are looked up before anything runs; a missing one gives a null string, which the
    // callers take as a reason to skip.
    if (QStandardPaths::findExecutable(QStringLiteral("zint")).isEmpty() || QStandardPaths::findExecutable(decoder).isEmpty())
        return QString();
    // The image lives in a temporary directory that is removed when dir goes out of scope, after
    // the decoder has read it.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("udi.png"));
    // Quiet zones and scale 4 leave a margin and large modules; -d carries the data, in zint's
    // "[AI]value" form for GS1 rows and as plain text otherwise.
    QStringList args { QStringLiteral("-b"), symbology, QStringLiteral("--quietzones"), QStringLiteral("--scale=4"),
        QStringLiteral("-o"), png, QStringLiteral("-d"), data };
    // Only GS1 rows get --gs1, so a Digital Link URL, an EAN or an MA code is encoded as it
    // stands.
    if (gs1)
        args << QStringLiteral("--gs1");
    if (!checked)
        args << QStringLiteral("--gs1nocheck"); // AIs newer than zint's own table
    run(QStringLiteral("zint"), args);
    // zbarimg is asked for the raw text, quietly; any other decoder is called as dmtxread with -N1
    // and -G 29, 29 being the group separator's character code, so FNC1 arrives as the same
    // character Gs1 reads. The bytes are taken as Latin-1.
    QString decoded = QString::fromLatin1(decoder == QLatin1String("zbarimg")
            ? run(decoder, { QStringLiteral("--raw"), QStringLiteral("-q"), png })
            : run(decoder, { QStringLiteral("-N1"), QStringLiteral("-G"), QStringLiteral("29"), png }));
    // Decoders end their output with a line break; every trailing CR and LF is stripped so only
    // the symbol's own text is left.
    while (decoded.endsWith(QLatin1Char('\n')) || decoded.endsWith(QLatin1Char('\r')))
        decoded.chop(1);
    // A decoder that ran but printed nothing leaves a null string; returning an empty one keeps
    // null meaning only that a tool is missing, so an unread symbol fails in Gs1::read instead of
    // being skipped.
    return decoded.isNull() ? QStringLiteral("") : decoded;
}

// A GS1 DataMatrix of `elements`, checked by zint and read back by dmtxread.
QString dataMatrixAsScanned(const QString &elements)
{
    return symbolAsScanned(QStringLiteral("DATAMATRIX"), elements, QStringLiteral("dmtxread"));
}

// Types `keys` into `field` as a hand scanner does: each character a key, the
// group separator as Ctrl+] (what a scanner sends for FNC1), Enter last.
void typeAsScanner(QWidget *field, const QString &keys)
{
    // Each key goes through QTest, so the widget receives key events as from a keyboard, not a
    // setText.
    for (const QChar c : keys) {
        // The separator has no key of its own; it is sent as Ctrl+] with the separator as the
        // event's text, so a field that reads the text gets character 29.
        if (c == Gs1::kGroupSeparator)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_BracketRight, QString(c), Qt::ControlModifier);
        else
            QTest::keyClick(field, c.toLatin1());
    }
    // Nothing in the pages acts on the scan until this Enter arrives.
    QTest::keyClick(field, Qt::Key_Return);
}

// Valid GTIN-14 of the syringe in most tests: 2 is the check digit kGtinOf finds for its first 13
// digits.
const QString kGtin = QStringLiteral("06901234567892");
// A second valid GTIN-14: the first 13 digits, 0690123456788, weigh to 125, so the check digit is
// 5.
const QString kOtherGtin = QStringLiteral("06901234567885");

// A database with two products of the catalogue: a syringe in two batches and
// a mask, each batch with its stock.
struct CatalogueFixture {
    TestDatabase t;
    TGlobal global { ProgramPaths::iniFile() };
    ScriptedPrompter prompter;
    DialogScript dialogs;
    FixedFileDialogs files;
    SeamScope<ModalRunner> dialogsScope { &dialogs };
    SeamScope<FileDialogs> filesScope { &files };
    // Four product keys; they must equal the inserted rows' spmc, xhgg, pzwj and sccj, since links
    // and the expected lines are compared against these values.
    const Udi::Product syringe { QStringLiteral("一次性使用无菌注射器"), QStringLiteral("5ml"), QStringLiteral("赣械注准2015"),
        QStringLiteral("江西洪达") };
    const Udi::Product mask { QStringLiteral("医用外科口罩"), QStringLiteral("17.5x9.5"), QStringLiteral("浙械注准2020"),
        QStringLiteral("振德") };

    CatalogueFixture()
    {
        // Each row gives spmc, xhgg, ph, yxrq, scrq, pzwj and sccj in the insert's column order,
        // so the fourth value is the expiry and the fifth the production date: B001 expires
        // 2027-03-31 and was made 2026-03-01.
        const char *batches[][7]
            = { { "一次性使用无菌注射器", "5ml", "B001", "2027-03-31", "2026-03-01", "赣械注准2015", "江西洪达" },
                  { "一次性使用无菌注射器", "5ml", "B002", "2028-06-30", "2027-06-01", "赣械注准2015", "江西洪达" },
                  { "医用外科口罩", "17.5x9.5", "K1", "2027-12-31", "2025-12-01", "浙械注准2020", "振德" } };
        for (const auto &b : batches) {
            // Every batch is written to both the catalogue table and the stock table, so lookups
            // and stock checks see the same three rows.
            for (const char *table : { "x_spmcb", "x_jxcb" }) {
                QStringList values;
                for (const char *v : b)
                    values << QLatin1Char('\'') + QString::fromUtf8(v) + QLatin1Char('\'');
                // The unit is one literal for every row, placed after the seven values.
                t.exec(QStringLiteral("insert into %1 (spmc, xhgg, ph, yxrq, scrq, pzwj, sccj, dw) values (%2, '支')")
                           .arg(QLatin1String(table), values.join(QLatin1Char(','))));
            }
        }
        // Every catalogue row gets a sale price of 2.5 and a purchase price of 1.2; outbound lines
        // below expect 2.5 and inbound ones 1.2.
        t.exec(QStringLiteral("update x_spmcb set dj=2.5, jhdj=1.2"));
        // Each batch then holds 10 in stock, the amount the count dialog shows and that 12 exceeds
        // in scannedLineCheckedAsTyped.
        t.exec(QStringLiteral("update x_jxcb set sl=10"));
        // An operator is set for pages built on this database; inboundScanFillsThePurchasePrice
        // swaps in one lacking a right.
        t.dm().setOperator(QStringLiteral("005"), QStringLiteral("系统管理员"));
    }
    QString links()
    {
        // Each link as "cpbs/spmc/xhgg", rows joined by '/' in identifier order; with no links the
        // result compares equal to an empty string.
        return t.joined(QStringLiteral("select cpbs, spmc, xhgg from x_cpbsb order by cpbs"), QStringLiteral("/"));
    }
};

// The entry page of the fixture, shown, after the login.
struct EntryFixture : CatalogueFixture {
    // Declared in the derived struct, so it is built after every base member and gets the
    // fixture's database, settings and prompter with the dialog scopes already in place.
    BillEntryPage page { t.dm(), global, prompter };

    EntryFixture()
    {
        // Sized and shown before prepareAfterLogin; the scan tests then wait for the window to be
        // active before typing.
        page.resize(1200, 760);
        page.show();
        page.prepareAfterLogin();
    }
    // Looks a field up by object name, the names EntryFields holds.
    QLineEdit *edit(const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); }
    // Types `keys` into the field as a scanner does, Enter last.
    void scanInto(const char *field, const QString &keys)
    {
        // Focus is set first, as a scan goes to the field that has it.
        edit(field)->setFocus();
        typeAsScanner(edit(field), keys);
    }
    // name|spec|unit|price|batch|production|expiry|approval|maker|quantity
    QString lineShown()
    {
        // Eight fields are read: name, spec, price, batch, production, expiry, maker and quantity,
        // so each expected line has eight parts with quantity last, usually empty.
        QStringList out;
        for (const char *f : { EntryFields::name, EntryFields::spec, EntryFields::price, EntryFields::batch,
                 EntryFields::productionDate, EntryFields::expiryDate, EntryFields::maker, EntryFields::quantity })
            out << edit(f)->text();
        return out.join(QLatin1Char('|'));
    }
};

} // namespace

// QtTest runs each private slot once per row that its _data slot adds, and the slot reads the row
// with QFETCH; slots that need zint, zbarimg or dmtxread skip themselves when these are missing.
class TestUdi : public QObject {
    Q_OBJECT

private slots:
    void readsWhatScannersSend_data();
    void readsWhatScannersSend();
    void refusesBrokenScans_data();
    void refusesBrokenScans();
    void everyKeyKeepsItsCheckDigit();
    void messagesShowWhatWasScanned_data();
    void messagesShowWhatWasScanned();
    void tellsScansFromTypedText_data();
    void tellsScansFromTypedText();
    void realBarcodes_data();
    void realBarcodes();
    void identifiersAsTyped_data();
    void identifiersAsTyped();
    void identifierNamesOneProduct();
    void catalogueFieldAndColumnRoundTrip();
    void identifierOfAnotherProductAsks_data();
    void identifierOfAnotherProductAsks();
    void scannedBoxFillsTheLine();
    void everyLabelKindFillsTheLine();
    void inboundScanFillsThePurchasePrice_data();
    void inboundScanFillsThePurchasePrice();
    void unknownIdentifierLinkedOnce();
    void scannedLineCheckedAsTyped();
    void countAndTraceTakeAScan();
};

// Each row pairs what a scanner types with the summary it must give; (01) GTIN, (11) production,
// (17) expiry, (10) batch and (21) serial fill summary's first five fields, anything else goes to
// others.
void TestUdi::readsWhatScannersSend_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("read");
    const QString full = QStringLiteral("06901234567892|B001|2026-03-01|2027-03-31|SN7|");
    // "]d2" is the DataMatrix symbology identifier; GTIN and dates are of fixed length and need no
    // separator, while the batch does, before (21).
    QTest::newRow("DataMatrix with its identifier") << QStringLiteral("]d20106901234567892112603011727033110B001") + GS
            + QStringLiteral("21SN7")
                                                    << full;
    // "]C1" is GS1-128; the separator right after it stands for the FNC1 that opens the symbol,
    // and the trailing CR LF must not end up in the serial.
    QTest::newRow("GS1-128 with FNC1 first") << QStringLiteral("]C1") + GS + QStringLiteral("01069012345678921126030117270331")
            + QStringLiteral("10B001") + GS + QStringLiteral("21SN7\r\n")
                                             << full;
    QTest::newRow("no identifier, fixed values apart by separators")
        << QStringLiteral("0106901234567892") + GS + QStringLiteral("11260301") + GS + QStringLiteral("17270331") + GS
            + QStringLiteral("10B001") + GS + QStringLiteral("21SN7")
        << full;
    QTest::newRow("printed form") << QStringLiteral("(01)06901234567892(11)260301(17)270331(10)B001(21)SN7") << full;
    // 280200 has day 00 and reads as February's last day; 2028 is a leap year, so that is the
    // 29th.
    QTest::newRow("QR code, day 00: the month's last day") << QStringLiteral("]Q3010690123456789217280200") + QStringLiteral("10B")
                                                           << QStringLiteral("06901234567892|B||2028-02-29||");
    // (30) has variable length and ends at the separator; (3102) takes six digits and (10) follows
    // at once; both unhandled AIs appear in others as "(AI)value" in the order read.
    QTest::newRow("other AIs passed over") << QStringLiteral("010690123456789230120") + GS + QStringLiteral("310200150010L-7")
                                           << QStringLiteral("06901234567892|L-7||||(30)120,(3102)001500");
    // 77 is 51 years ahead of kToday's 26, past the window, so the date falls in 1977 rather than
    // 2077.
    QTest::newRow("two-digit year ahead of the window: last century") << QStringLiteral("(01)06901234567892(11)770101")
                                                                      << QStringLiteral("06901234567892||1977-01-01|||");
    // A scan need not hold a GTIN; the identifier field is then empty.
    QTest::newRow("batch only") << QStringLiteral("10A-1/2") << QStringLiteral("|A-1/2||||");
    // The same AI twice with the same value: read once.
    QTest::newRow("same expiry twice") << QStringLiteral("(01)06901234567892(17)270331(10)B1(17)270331")
                                       << QStringLiteral("06901234567892|B1||2027-03-31||");
    // Every GS1 symbology identifier.
    for (const char *id : { "]C1", "]e0", "]e1", "]e2", "]d2", "]Q3", "]J1" })
        QTest::newRow(id) << QLatin1String(id) + QStringLiteral("010690123456789210B1") << QStringLiteral("06901234567892|B1||||");
    // The AI families a healthcare label may carry, at their limits.
    const std::pair<const char *, QString> families[] = {
        { "03", kGtinOf(QStringLiteral("0690123456789")) }, // made-to-order GTIN
        { "716", QString(20, QLatin1Char('A')) }, { "717", QStringLiteral("SRN1") }, { "7240", QStringLiteral("PROT-1") },
        { "8014", QStringLiteral("6901234GS1-China1235R") }, { "8030", QStringLiteral("MEUCIQ-_") },
        { "7011", QStringLiteral("2703311230") }, { "7030", QStringLiteral("156ABC") }, { "7040", QStringLiteral("1A2B") },
        { "7041", QStringLiteral("BX") }, { "7239", QStringLiteral("CNXYZ") }, { "7241", QStringLiteral("01") },
        { "7242", QStringLiteral("V1") }, { "7250", QStringLiteral("19800229") }, { "7258", QStringLiteral("1/2") },
        { "8040", QString(15, QLatin1Char('1')) }, { "8042", QString(32, QLatin1Char('2')) },
        { "8043", QString(20, QLatin1Char('3')) }, { "4300", QStringLiteral("ACME%20CO") }, { "4330", QStringLiteral("001234-") },
        { "4333", QStringLiteral("000500") }, { "3105", QStringLiteral("001500") }, { "3943", QStringLiteral("0050") },
        { "3955", QStringLiteral("000100") }, { "8008", QStringLiteral("2603011230") },
        { "253", QStringLiteral("6901234567892") + QString(17, QLatin1Char('X')) }, { "8003", QStringLiteral("06901234567892") },
        { "8007", QStringLiteral("GB82WEST12345698765432") },
    };
    // Each value sits after the GTIN and is closed by a separator before (10), so fixed and
    // variable families alike are read whole and reported in others, e.g. "(7241)01".
    for (const auto &[ai, value] : families) {
        QTest::newRow(qPrintable(QStringLiteral("AI ") + QLatin1String(ai)))
            << QStringLiteral("0106901234567892") + QLatin1String(ai) + value + GS + QStringLiteral("10B1")
            << QStringLiteral("06901234567892|B1||||(%1)%2").arg(QLatin1String(ai), value);
    }
    // GS1 Digital Link: any domain and path before the key, the short names of old.
    QTest::newRow("Digital Link") << QStringLiteral("https://id.gs1.org/01/06901234567892/10/B001/21/SN7?17=270331&11=260301")
                                  << QStringLiteral("06901234567892|B001|2026-03-01|2027-03-31|SN7||Digital Link");
    // Scheme and host in any case, a shop's own path, the short names "gtin" and "lot", a 13-digit
    // key padded to 14, %2F decoded to '/', 270300 giving 2027-03-31, and the linkType parameter
    // and fragment dropped.
    QTest::newRow("Digital Link: a shop's path, GTIN-13, short names, other parameters")
        << QStringLiteral("HTTP://Shop.Example.cn/p/x/gtin/6901234567892/lot/A%2F1?linkType=gs1:pip&17=270300#top")
        << QStringLiteral("06901234567892|A/1||2027-03-31|||Digital Link");
    // A plain QR ("]Q1") can still carry a Digital Link; (22) from the path and (7240) from the
    // query both land in others.
    QTest::newRow("Digital Link in a plain QR") << QStringLiteral("]Q1https://a.b/01/06901234567892/22/V1?7240=P1")
                                                << QStringLiteral("06901234567892|||||(22)V1,(7240)P1|Digital Link");
    // Plain codes: the product alone.
    QTest::newRow("EAN-13") << QStringLiteral("6901234567892") << QStringLiteral("06901234567892||||||plain");
    // The EAN-13 symbology identifier is dropped before reading.
    QTest::newRow("EAN-13 with its identifier") << QStringLiteral("]E06901234567892") << QStringLiteral("06901234567892||||||plain");
    // Eight digits are padded with six zeros to 14.
    QTest::newRow("EAN-8") << QStringLiteral("96385074") << QStringLiteral("00000096385074||||||plain");
    // Twelve digits are padded with two zeros.
    QTest::newRow("UPC-A") << QStringLiteral("036000291452") << QStringLiteral("00036000291452||||||plain");
    // Fourteen digits with no AI read as an ITF-14 and are kept unchanged.
    QTest::newRow("ITF-14") << QStringLiteral("16901234567899") << QStringLiteral("16901234567899||||||plain");
    // Parsed as (17) with no GTIN rather than as an eight-digit product code.
    QTest::newRow("eight digits that are an expiry") << QStringLiteral("17270331") << QStringLiteral("|||2027-03-31||");
    // MA (IDcode).
    QTest::newRow("MA code") << QStringLiteral("MA.156.M0.100001.10000017.L2301A.M20260301.E270331.S0009.DST9")
                             << QStringLiteral("MA.156.M0.100001.10000017|2301A|2026-03-01|2027-03-31|0009|灭菌批号ST9|MA");
    // An MA code with no data units gives its identifier alone, even behind a plain QR identifier;
    // in the full row above, the first five dot-separated parts form the identifier, L is the
    // batch, M an eight-digit production date, E a six-digit expiry, S the serial, and D goes to
    // others under its own label.
    QTest::newRow("MA code, identifier only, in a plain QR") << QStringLiteral("]Q1MA.156.M0.100001.20000015")
                                                             << QStringLiteral("MA.156.M0.100001.20000015||||||MA");
}

// A Gs1::Error would leave QtTest with an uncaught exception; catching it fails the row with the
// reader's own message instead.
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

// Each expected text is only a part of the message, so a row checks just what names its fault.
void TestUdi::refusesBrokenScans_data()
{
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("said"); // a part of the message
    // The GTIN ends in 3 where the check digit is 2.
    QTest::newRow("check digit") << QStringLiteral("0106901234567893") << QStringLiteral("校验位不对");
    // Only nine digits follow "01" before the scan ends.
    QTest::newRow("GTIN cut short") << QStringLiteral("]d201069012345") << QStringLiteral("(01)应有14位，只有9位");
    // After the 14-digit GTIN, "05" starts no known AI; the message quotes the four characters
    // from there, "0512".
    QTest::newRow("unknown AI after the GTIN") << QStringLiteral("010690123456789205123") << QStringLiteral("“0512”不是认识的应用标识符");
    QTest::newRow("no such month") << QStringLiteral("(01)06901234567892(17)271331") << QStringLiteral("不是有效的日期");
    QTest::newRow("no such day") << QStringLiteral("(17)270230") << QStringLiteral("不是有效的日期");
    // 21 characters, one over the batch's limit of 20.
    QTest::newRow("batch too long") << QStringLiteral("10") + QString(21, QLatin1Char('A')) << QStringLiteral("应有1到20位，读到21位");
    // A separator right after (10) leaves the batch empty.
    QTest::newRow("empty batch") << QStringLiteral("10") + GS + QStringLiteral("21X") << QStringLiteral("应有1到20位，读到0位");
    QTest::newRow("letters in a date") << QStringLiteral("(11)26AB01") << QStringLiteral("(11)中不能有“A”");
    QTest::newRow("Chinese in a batch") << QStringLiteral("(10)批号1") << QStringLiteral("(10)中不能有“批”");
    QTest::newRow("printed form without its bracket") << QStringLiteral("(01)06901234567892(10") << QStringLiteral("“(”后没有“)”");
    QTest::newRow("only an identifier") << QStringLiteral("]d2") << QStringLiteral("没有条码内容");
    // A repeated AI with another value: two labels read as one.
    QTest::newRow("two expiry dates") << QStringLiteral("(01)06901234567892(17)270331(17)280331")
                                      << QStringLiteral("条码中(17)出现两次且不相同：270331、280331");
    // The same AI with a different value is refused, naming both values, whether printed or with
    // separators.
    QTest::newRow("two batches") << QStringLiteral("0106901234567892") + QStringLiteral("10A") + GS + QStringLiteral("10B")
                                 << QStringLiteral("条码中(10)出现两次且不相同：A、B");
    QTest::newRow("two GTINs") << QStringLiteral("]d20106901234567892") + QStringLiteral("0106901234567885")
                               << QStringLiteral("条码中(01)出现两次且不相同：06901234567892、06901234567885");
    QTest::newRow("two serials") << QStringLiteral("(21)S1(21)S2") << QStringLiteral("条码中(21)出现两次且不相同：S1、S2");
    // AIs that do not exist, and values the table refuses.
    for (const char *ai : { "3106", "3170", "3944", "3956", "7012", "718", "8015" })
        QTest::newRow(ai) << QStringLiteral("]C10106901234567892") + QLatin1String(ai) + QStringLiteral("001000")
                          << QStringLiteral("“%1”不是认识的应用标识符").arg((QLatin1String(ai) + QStringLiteral("001000")).left(4));
    // Every AI with a check digit, from the table itself: a value right but
    // for its last check digit, in the printed form.
    for (const Gs1::AiSpec &spec : Gs1::everyAi()) {
        // Every AI number in the spec's range, padded to the width of the first, e.g. a range from
        // "410" gives "410", "411" and so on.
        for (int n = std::atoi(spec.first); n <= std::atoi(spec.last); ++n) {
            const QString ai = QString::number(n).rightJustified(int(std::strlen(spec.first)), QLatin1Char('0'));
            QString value, wrongPart;
            // Only required parts are built; the loop stops at the first optional one.
            for (int p = 0; p < spec.partCount; ++p) {
                const Gs1::Part &part = spec.parts[p];
                if (part.optional)
                    break;
                // A part that must be zero gets "0"; a piece-of-total part gets "0102", piece 1 of
                // 2.
                if (part.check == Gs1::Check::Zero) {
                    value += QLatin1Char('0');
                } else if (part.check == Gs1::Check::PieceOfTotal) {
                    value += QStringLiteral("0102");
                } else if (part.check == Gs1::Check::CheckDigit) {
                    // The data is as many digits of the fixed run as leave one place for the check
                    // digit; when check2 is Check::CompanyPrefix2 a "0" leads and one fewer digit
                    // is taken, so the length stays max - 1.
                    const QString data = (part.check2 == Gs1::Check::CompanyPrefix2 ? QStringLiteral("0") : QString())
                        + QStringLiteral("69012345678901234567").left(part.max - 1 - (part.check2 == Gs1::Check::CompanyPrefix2));
                    // right ends on the first digit that passes: each failing digit moves it one
                    // further, and if 0 passes it stays 0.
                    int right = 0;
                    for (int digit = 0; digit < 10 && !Gs1::checkDigitValid(data + QString::number(digit)); ++digit)
                        right = digit + 1;
                    // The digit after the right one, modulo 10, is wrong by construction; a right
                    // 9 gives 0.
                    wrongPart = data + QString::number((right + 1) % 10);
                    value += wrongPart;
                } else {
                    value.clear(); // a part this does not make
                    break;
                }
            }
            // Only AIs that got a check-digit part and kept all their required parts become rows;
            // the message must name the AI and its wrong part.
            if (!wrongPart.isEmpty() && !value.isEmpty())
                QTest::addRow("check digit of (%s)", qPrintable(ai))
                    << QStringLiteral("(%1)%2").arg(ai, value) << QStringLiteral("(%1)%2的校验位不对").arg(ai, wrongPart);
        }
    }
    QTest::newRow("SSCC check digit") << QStringLiteral("(00)006901234000000010") << QStringLiteral("(00)006901234000000010的校验位不对");
    QTest::newRow("GLN check digit") << QStringLiteral("(01)06901234567892(414)6901234567890") << QStringLiteral("(414)6901234567890的校验位不对");
    // (8014) ends in a two-character check pair; changing the last letter breaks it.
    QTest::newRow("MUDI check pair") << QStringLiteral("(01)06901234567892(8014)6901234GS1-China1235S") << QStringLiteral("校验字符不对");
    QTest::newRow("MUDI of digits only") << QStringLiteral("(01)06901234567892(8014)6901234567890") << QStringLiteral("(8014)不能只有数字");
    QTest::newRow("8010 set") << QStringLiteral("(8010)6901234ab") << QStringLiteral("(8010)中不能有“a”");
    QTest::newRow("signature set") << QStringLiteral("(01)06901234567892(21)1(8030)AB+C") << QStringLiteral("(8030)中不能有“+”");
    // (7006) needs a real day, so 00 is refused there though (17) takes it.
    QTest::newRow("day 00 where a full date is asked") << QStringLiteral("(01)06901234567892(7006)260300") << QStringLiteral("(7006)的“260300”不是有效的日期");
    QTest::newRow("no such hour") << QStringLiteral("(01)06901234567892(7003)2703312460") << QStringLiteral("不是有效的时间");
    // (4330)'s value may end only in '-'.
    QTest::newRow("temperature sign") << QStringLiteral("(00)069012340000000016(4330)001234+") << QStringLiteral("(4330)末尾只能是“-”");
    // "0302" is piece 3 of a total of 2.
    QTest::newRow("piece of total") << QStringLiteral("(8006)069012345678920302") << QStringLiteral("不是有效的件号与总件数");
    QTest::newRow("IBAN") << QStringLiteral("(415)6901234567892(8020)R1(8007)GB82WEST12345698765433") << QStringLiteral("(8007)不是有效的IBAN");
    // 21 digits, one over (8043)'s upper limit of 20.
    QTest::newRow("8043 too long") << QStringLiteral("(8043)") + QString(21, QLatin1Char('1')) << QStringLiteral("(8043)应有18到20位，读到21位");
    // Digital Link URIs held to the same rules.
    QTest::newRow("Digital Link: batch twice") << QStringLiteral("https://a.cn/01/06901234567892/10/A?10=B")
                                               << QStringLiteral("条码中(10)出现两次且不相同：A、B");
    // Digital Link keys are held to the same check digit as element strings.
    QTest::newRow("Digital Link: check digit") << QStringLiteral("https://a.cn/01/06901234567893") << QStringLiteral("校验位不对");
    // A '%' must be followed by two hexadecimal digits.
    QTest::newRow("Digital Link: broken escape") << QStringLiteral("https://a.cn/01/06901234567892/10/A%2")
                                                 << QStringLiteral("“%”后应是两位十六进制数");
    // Path qualifiers have a fixed order; (21) before (10) is refused.
    QTest::newRow("Digital Link: qualifiers out of order") << QStringLiteral("https://a.cn/01/06901234567892/21/S/10/B")
                                                           << QStringLiteral("链接路径中的(10)不在应在的位置");
    // (21) is a path qualifier and is refused as a query parameter.
    QTest::newRow("Digital Link: serial in the query") << QStringLiteral("https://a.cn/01/06901234567892?21=S")
                                                       << QStringLiteral("链接参数中的“21”不是可用的应用标识符");
    // The percent escapes are decoded before the character rule for (10) is applied, so the
    // message quotes the decoded character.
    QTest::newRow("Digital Link: Chinese in a batch") << QStringLiteral("https://a.cn/01/06901234567892/10/%E6%89%B9")
                                                      << QStringLiteral("(10)中不能有“批”");
    // Plain codes and anything else.
    QTest::newRow("EAN-13 check digit") << QStringLiteral("6901234567893") << QStringLiteral("商品条码6901234567893的校验位不对");
    // Text that is no known label gets one short message quoting it.
    QTest::newRow("typed text") << QStringLiteral("纱布") << QStringLiteral("无法识别的条码：纱布");
    // A URL with no GS1 key is not a Digital Link.
    QTest::newRow("a web page's QR") << QStringLiteral("https://www.example.cn/about") << QStringLiteral("无法识别的条码：https://www.example.cn/about");
    // "]C0" is Code 128 without FNC1, so it is no GS1 label.
    QTest::newRow("a Code 128 of a shop") << QStringLiteral("]C0ABC-123") << QStringLiteral("无法识别的条码：]C0ABC-123");
    // MA codes.
    QTest::newRow("MA: two expiry dates") << QStringLiteral("MA.156.M0.100001.10000017.V20270331.E270330")
                                          << QStringLiteral("条码中有效期出现两次且不相同：20270331、20270330");
    // The product code part is one digit short.
    QTest::newRow("MA: short product code") << QStringLiteral("MA.156.M0.100001.1000001.L1") << QStringLiteral("MA码的产品标识应是");
    // Q is not an MA data unit.
    QTest::newRow("MA: unknown unit") << QStringLiteral("MA.156.M0.100001.10000017.Q1") << QStringLiteral("“.Q”不是MA码认识的数据单元");
    QTest::newRow("MA: no such date") << QStringLiteral("MA.156.M0.100001.10000017.M20270230") << QStringLiteral("不是有效的日期");
}

// Reaching QFAIL means the scan was accepted; its summary shows what the reader made of it.
void TestUdi::refusesBrokenScans()
{
    QFETCH(QString, scanned);
    QFETCH(QString, said);
    try {
        const Gs1::ElementString read = Gs1::read(scanned, kToday);
        QFAIL(qPrintable(QStringLiteral("read without complaint: ") + summary(read)));
    } catch (const Gs1::Error &e) {
        // The expected part may stand anywhere in the message.
        QVERIFY2(e.message().contains(said), qPrintable(e.message()));
        // A label of a kind the reader knows says where it stopped and what it read.
        if (!e.message().startsWith(QStringLiteral("无法识别的条码：")))
            QVERIFY2(e.message().contains(QStringLiteral("已读出")), qPrintable(e.message()));
    }
}

// The refusals above come from the table; the table itself names a check
// digit for every AI whose value the GS1 General Specifications end with one
// (SSCC, GTIN, GLN, GSRN, GDTI, GIAI's … keys and their pieces).
void TestUdi::everyKeyKeepsItsCheckDigit()
{
    // Collects, in the table's own order, every AI number with a check-digit part, as check or
    // check2, expanding ranges as refusesBrokenScans_data does.
    QStringList withCheckDigit;
    for (const Gs1::AiSpec &spec : Gs1::everyAi()) {
        bool has = false;
        for (int p = 0; p < spec.partCount; ++p)
            has = has || spec.parts[p].check == Gs1::Check::CheckDigit || spec.parts[p].check2 == Gs1::Check::CheckDigit;
        // `has` in the loop condition skips the whole range of an AI without one.
        for (int n = std::atoi(spec.first); has && n <= std::atoi(spec.last); ++n)
            withCheckDigit << QString::number(n).rightJustified(int(std::strlen(spec.first)), QLatin1Char('0'));
    }
    // Compared exactly, order included, so a check digit added to or dropped from the table fails
    // here.
    QCOMPARE(withCheckDigit,
        QStringList({ "00", "01", "02", "03", "253", "255", "402", "410", "411", "412", "413", "414", "415", "416", "417", "8003",
            "8006", "8017", "8018", "8026" }));
}

void TestUdi::messagesShowWhatWasScanned_data()
{
    QTest::addColumn<QString>("scanned");
    // Places count 1-based on the text as shown: "]d201" takes five characters, so the GTIN value
    // starts at the 6th; "(01)", 14 digits, "(10)", "A%1B%2" and "(17)" take 32, so the bad date
    // starts at the 33rd; <GS> counts as four, which puts <RS> at the 31st.
    QTest::addColumn<QString>("message");
    // Characters 30, 4 and 127 are record separator, end of transmission and delete; the message
    // names each in angle brackets.
    const QChar RS(30), EOT(4), DEL(127);
    // The place counts on the text as shown, the symbology identifier too.
    QTest::newRow("after an identifier") << QStringLiteral("]d20106901234567893")
                                         << QStringLiteral("条码“]d20106901234567893”无法识别：(01)06901234567893的校验位不对"
                                                           "（停在第6个字符；已读出：无）。");
    // "%1" in a batch is the batch's own text.
    QTest::newRow("a batch with %1") << QStringLiteral("(01)06901234567892(10)A%1B%2(17)271331")
                                     << QStringLiteral("条码“(01)06901234567892(10)A%1B%2(17)271331”无法识别：(17)的“271331”不是有效的日期"
                                                       "（年月日YYMMDD）（停在第33个字符；已读出：(01)06901234567892(10)A%1B%2）。");
    // Control characters by their names, and the place after them counted as shown.
    QTest::newRow("RS, EOT and DEL") << QStringLiteral("]d2010690123456789210B1") + GS + QStringLiteral("21S") + RS + EOT + DEL
                                     << QStringLiteral("条码“]d2010690123456789210B1<GS>21S<RS><EOT><DEL>”无法识别：(21)中不能有“<RS>”"
                                                       "（停在第31个字符；已读出：(01)06901234567892(10)B1）。");
    // Text that is no label gets the short form, without a place or what was read, but control
    // characters are still named.
    QTest::newRow("anything else") << QStringLiteral("扫码") + EOT << QStringLiteral("无法识别的条码：扫码<EOT>");
}

// The whole message is compared, so wording, punctuation and places must match exactly.
void TestUdi::messagesShowWhatWasScanned()
{
    QFETCH(QString, scanned);
    QFETCH(QString, message);
    try {
        Gs1::read(scanned, kToday);
        QFAIL("read without complaint");
    } catch (const Gs1::Error &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestUdi::tellsScansFromTypedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("scan");
    // A symbology identifier, a separator, the printed brackets, or (01) with a full GTIN and more
    // make the text a scan.
    QTest::newRow("DataMatrix") << QStringLiteral("]d20106901234567892") << true;
    QTest::newRow("separator") << QStringLiteral("10B001") + GS + QStringLiteral("21X") << true;
    QTest::newRow("printed") << QStringLiteral("(01)06901234567892") << true;
    QTest::newRow("GTIN and more") << QStringLiteral("010690123456789210B001") << true;
    QTest::newRow("a specification") << QStringLiteral("5ml×100支") << false;
    // Starts with "01" but has only ten digits, fewer than a 14-digit GTIN needs, so it stays
    // typed text.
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
    // Names as zint's -b option takes them.
    QTest::addColumn<QString>("symbology"); // zint's name
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("read");
    // The batch between the dates and the serial: a value of variable length
    // in the middle, which only the separator ends.
    const QString elements = QStringLiteral("[01]06901234567892[11]260301[10]B001[17]270300[21]SN7");
    // [17]270300 has day 00, so the expiry reads 2027-03-31, as in the typed rows.
    const QString full = QStringLiteral("06901234567892|B001|2026-03-01|2027-03-31|SN7|");
    QTest::newRow("GS1-128 read by zbarimg") << "GS1_128" << elements << "zbarimg" << full;
    QTest::newRow("GS1 DataMatrix read by dmtxread") << "DATAMATRIX" << elements << "dmtxread" << full;
    QTest::newRow("GS1 QR read by zbarimg") << "QRCODE" << elements << "zbarimg" << full;
    QTest::newRow("Digital Link QR read by zbarimg")
        << "QRCODE" << QStringLiteral("https://udi.example.cn/01/06901234567892/10/B001/21/SN7?11=260301&17=270300") << "zbarimg"
        << full + QStringLiteral("|Digital Link");
    // zint is given twelve digits and adds the check digit, so the symbol reads back as
    // 6901234567892, padded to 14.
    QTest::newRow("EAN-13 read by zbarimg") << "EANX" << QStringLiteral("690123456789") << "zbarimg"
                                            << QStringLiteral("06901234567892||||||plain");
    // Not in bracket form, so zint encodes the MA text as plain data; E with eight digits gives
    // 2027-03-31.
    QTest::newRow("DataMatrix of an MA code read by dmtxread")
        << "DATAMATRIX" << QStringLiteral("MA.156.M0.100001.10000017.L2301A.E20270331") << "dmtxread"
        << QStringLiteral("MA.156.M0.100001.10000017|2301A||2027-03-31|||MA");
    // AIs newer than zint's own table, put in unchecked.
    QTest::newRow("GS1 DataMatrix with (8014) and (7240)")
        << "DATAMATRIX" << QStringLiteral("[01]06901234567892[17]270331[8014]6901234GS1-China1235R[7240]PROT1") << "dmtxread"
        << QStringLiteral("06901234567892|||2027-03-31||(8014)6901234GS1-China1235R,(7240)PROT1");
}

void TestUdi::realBarcodes()
{
    QFETCH(QString, symbology);
    QFETCH(QString, data);
    QFETCH(QString, decoder);
    QFETCH(QString, read);
    // Only data in zint's "[AI]value" form is made a GS1 symbol.
    const bool gs1 = data.startsWith(QLatin1Char('['));
    // zint's own check is turned off only for the row carrying (8014).
    const QString decoded = symbolAsScanned(symbology, data, decoder, gs1, !data.contains(QLatin1String("[8014]")));
    // Null means a tool is missing; a symbol that did not decode comes back empty and fails in
    // Gs1::read.
    if (decoded.isNull())
        QSKIP("zint or the decoder is not installed (scripts/install-deps.sh installs them)");
    // As a scanner set up for GS1 types it: FNC1 as the group separator.
    if (gs1 && symbology != QLatin1String("QRCODE"))
        QVERIFY2(decoded.contains(Gs1::kGroupSeparator), qPrintable(decoded));
    // A refusal fails the row with the reader's message rather than an uncaught exception.
    try {
        QCOMPARE(summary(Gs1::read(decoded, kToday)), read);
    } catch (const Gs1::Error &e) {
        QFAIL(qPrintable(e.message()));
    }
}

void TestUdi::identifiersAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept"); // or the part of the message
    QTest::newRow("GTIN-14") << kGtin << kGtin;
    // Spaces are trimmed and 13 digits padded to 14.
    QTest::newRow("GTIN-13, as a spreadsheet keeps it") << QStringLiteral(" 6901234567892 ") << kGtin;
    // Eight digits are padded with six zeros.
    QTest::newRow("GTIN-8") << QStringLiteral("96385074") << QStringLiteral("00000096385074");
    // From a scan only the (01) value is kept; the batch is dropped.
    QTest::newRow("a scan of the box") << QStringLiteral("]d201") + kGtin + QStringLiteral("10B001") << kGtin;
    // Empty in, empty out, without an error.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("check digit") << QStringLiteral("06901234567893") << QStringLiteral("校验位不对");
    // Eleven digits are none of the lengths allowed.
    QTest::newRow("11 digits") << QStringLiteral("69012345678") << QStringLiteral("应是8、12、13或14位数字");
    QTest::newRow("letters") << QStringLiteral("0690123456789X") << QStringLiteral("应是8、12、13或14位数字");
    // A scan without (01) has no identifier to keep.
    QTest::newRow("a scan without AI 01") << QStringLiteral("]d210B001") << QStringLiteral("没有产品标识(01)");
}

// Value rows compare the result; message rows catch the error and look for their text in it.
void TestUdi::identifiersAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    try {
        QCOMPARE(Udi::normalized(typed), kept);
    } catch (const Gs1::Error &e) {
        QVERIFY2(e.message().contains(kept), qPrintable(e.message()));
    }
}

// Each step starts from the links the previous one left, so the order of the calls matters.
void TestUdi::identifierNamesOneProduct()
{
    // On the file and on the server (test_udi_postgres): the table comes with a
    // new database as with an upgraded one.
    CatalogueFixture f;
    QVERIFY(f.t.ok());
    TDemoDM &dm = f.t.dm();
    // No link yet, so productOf finds nothing.
    QVERIFY(!Udi::productOf(dm, kGtin));
    Udi::link(dm, kGtin, f.syringe);
    QVERIFY(Udi::productOf(dm, kGtin) == f.syringe);
    QCOMPARE(Udi::identifierOf(dm, f.syringe), kGtin);
    // Another product's identifier is refused, nothing written, unless it is to move.
    try {
        // The identifier already names the syringe, so linking it to the mask throws TakenError
        // carrying the owner and the identifier.
        Udi::link(dm, kGtin, f.mask);
        QFAIL("another product's identifier was taken without asking");
    } catch (const Udi::TakenError &e) {
        QVERIFY(e.owner() == f.syringe);
        QCOMPARE(e.gtin(), kGtin);
    }
    // The refused call left the one link as it was.
    QCOMPARE(f.links(), kGtin + QStringLiteral("/一次性使用无菌注射器/5ml"));
    // It moves to another product: the first has none left.
    Udi::link(dm, kGtin, f.mask, Udi::Taken::Move);
    QCOMPARE(f.links(), kGtin + QStringLiteral("/医用外科口罩/17.5x9.5"));
    QCOMPARE(Udi::identifierOf(dm, f.syringe), QString());
    // The product takes another identifier: the former one names nothing.
    Udi::link(dm, kOtherGtin, f.mask);
    QCOMPARE(f.links(), kOtherGtin + QStringLiteral("/医用外科口罩/17.5x9.5"));
    QVERIFY(!Udi::productOf(dm, kGtin));
    // An empty identifier removes the product's link.
    Udi::link(dm, QString(), f.mask);
    QCOMPARE(f.links(), QString());
    // One identifier, one product, also behind the program's back.
    Udi::link(dm, kGtin, f.syringe);
    // A direct insert of the same identifier under another name must fail, so the table itself
    // keeps identifiers unique.
    QVERIFY(!f.t.execElsewhere(QStringLiteral("insert into x_cpbsb (cpbs, spmc) values ('%1', '另一个')").arg(kGtin)));
}

void TestUdi::catalogueFieldAndColumnRoundTrip()
{
    CatalogueFixture f;
    MasterDataPage page(f.t.dm(), f.global, f.prompter);
    page.resize(1340, 620);
    page.show();
    page.pageShown();
    auto &products = *page.findChild<ProductList *>();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("DBGrid2"));
    auto edit = [&](const char *name) { return page.findChild<QLineEdit *>(QLatin1String(name)); };
    auto *field = edit("edProductUdi");
    bool labelled = false;
    // The field must have a buddy label with exactly this caption.
    for (QLabel *l : page.findChildren<QLabel *>())
        labelled = labelled || (l->buddy() == field && l->text() == QStringLiteral("产品标识(UDI-DI)"));
    QVERIFY(labelled);

    // Entered once with a batch: the product's, shown on every batch of it.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Loads row 0, batch B001 of the syringe, into the fields; it has no identifier yet.
    products.loadCurrent();
    QCOMPARE(edit("edProductBatch")->text(), QStringLiteral("B001"));
    QCOMPARE(field->text(), QString());
    // A scan of the box into the field keeps its identifier.
    field->setFocus();
    // The whole box scan, batch and serial included, is typed; the field keeps only the GTIN.
    typeAsScanner(field, QStringLiteral("]d201") + kGtin + QStringLiteral("10B001") + QChar(29) + QStringLiteral("21SN7"));
    QCOMPARE(field->text(), kGtin);
    // Saving writes the link and clears the field.
    QVERIFY(products.save());
    QCOMPARE(field->text(), QString());
    QCOMPARE(f.links(), kGtin + QStringLiteral("/一次性使用无菌注射器/5ml"));
    // The identifier column is the grid's last.
    QCOMPARE(gridTitles(grid).last(), QStringLiteral("产品标识(UDI-DI)"));
    QStringList shown;
    // Reads cpbs for each row of qsp in the order shown.
    for (int r = 0; r < f.t.dm().qsp->count(); ++r)
        shown << f.t.dm().qsp->text(r, QStringLiteral("cpbs"));
    QCOMPARE(shown.join(QLatin1Char(',')), QStringLiteral("%1,,%1").arg(kGtin)); // B002, the mask, B001 saved anew
    // A wrong one stops the save with nothing written.
    edit("edProductName")->setText(f.mask.spmc);
    for (auto [name, text] : { std::pair { "edProductSpec", f.mask.xhgg }, std::pair { "edProductBatch", QStringLiteral("K2") },
             std::pair { "edProductExpiry", QStringLiteral("2028") }, std::pair { "edProductApproval", f.mask.pzwj },
             std::pair { "edProductMaker", f.mask.sccj }, std::pair { "edProductUdi", QStringLiteral("06901234567893") } })
        edit(name)->setText(text);
    // An empty expected text lets any warning through; its content is checked on shown().last().
    f.prompter.expectWarn(QString());
    QVERIFY(!products.save());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY(f.prompter.shown().last().contains(QStringLiteral("校验位不对")));
    // The refused save wrote no K2 row.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_spmcb where ph='K2'")), QStringLiteral("0"));

    // Exported as the last column and imported back.
    const QString exported = f.t.dir() + QStringLiteral("/products.xls");
    // The fixture's file dialogs answer with this name.
    f.files.name = exported;
    f.prompter.expectInfo(QStringLiteral("数据导出完毕！\n文件：") + exported);
    page.findChild<QPushButton *>(QStringLiteral("btnExportProducts"))->click();
    // Links and catalogue are emptied, so only the import can bring them back; "3 added" shows all
    // three rows came from the file.
    QVERIFY(f.t.exec(QStringLiteral("delete from x_cpbsb")));
    QVERIFY(f.t.exec(QStringLiteral("delete from x_spmcb")));
    f.prompter.expectInfo(QStringLiteral("导入完成：新增3条，更新0条。"));
    QVERIFY(products.importFile());
    QCOMPARE(f.links(), kGtin + QStringLiteral("/一次性使用无菌注射器/5ml"));

    // A file of an older export, without the column, still imports; the
    // identifiers the catalogue has stay.
    const QString older = f.t.dir() + QStringLiteral("/older.csv");
    QFile csv(older);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    // A GBK-encoded CSV with the eleven older columns and no identifier column.
    csv.write(Gbk::encode(
        QStringLiteral("商品名称,拼音助记符,商品规格,单位,销售单价,进货单价,生产批号,有效期,批准文号,生产厂家,生产日期\r\n"
                       "一次性使用无菌注射器,,5ml,支,3,1.5,B003,2029-01-31,赣械注准2015,江西洪达,2028-01-01\r\n")));
    csv.close();
    f.files.name = older;
    f.prompter.expectInfo(QStringLiteral("导入完成：新增1条，更新0条。"));
    QVERIFY(products.importFile());
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.links(), kGtin + QStringLiteral("/一次性使用无菌注射器/5ml"));
    // Four rows: the three from the export and B003.
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_spmcb")), QStringLiteral("4"));
}

void TestUdi::identifierOfAnotherProductAsks_data()
{
    // Each row picks where the mask is edited and how the question is answered.
    QTest::addColumn<bool>("inDialog"); // "保存" on the page, or "修改"
    QTest::addColumn<bool>("yes");
    QTest::newRow("保存, 否") << false << false;
    QTest::newRow("保存, 是") << false << true;
    QTest::newRow("修改, 否") << true << false;
    QTest::newRow("修改, 是") << true << true;
}

void TestUdi::identifierOfAnotherProductAsks()
{
    QFETCH(bool, inDialog);
    QFETCH(bool, yes);
    CatalogueFixture f;
    Udi::link(f.t.dm(), kGtin, f.syringe);
    MasterDataPage page(f.t.dm(), f.global, f.prompter);
    page.resize(1340, 620);
    page.show();
    page.pageShown();
    auto &products = *page.findChild<ProductList *>();
    auto *grid = page.findChild<QTableView *>(QStringLiteral("DBGrid2"));
    auto *field = page.findChild<QLineEdit *>(QStringLiteral("edProductUdi"));
    // Snapshot taken before, to show a refused save left the catalogue untouched.
    const QString catalogue = f.t.joined(QStringLiteral("select spmc, ph, dj from x_spmcb order by iid"));
    // The mask, third in the list, is given the syringe's identifier.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    // The question must name the current owner with its spec, approval and maker; the row's answer
    // is given, and No is the default button.
    f.prompter.expectAsk(QStringLiteral("产品标识%1已是“一次性使用无菌注射器 5ml（赣械注准2015，江西洪达）”的产品标识。\n\n"
                                        "改为这个商品的产品标识吗？改了以后原来那个商品就没有产品标识了。")
                             .arg(kGtin),
        yes, Prompter::DefaultButton::No);
    if (inDialog) {
        // The modify dialog gets 3 in Edit6, the price dj shows afterwards, and the syringe's
        // identifier in Edit11.
        f.dialogs.handlers.insert(QStringLiteral("ProductModifyDialog"), [](QDialog &d) {
            d.findChild<QLineEdit *>(QStringLiteral("Edit6"))->setText(QStringLiteral("3"));
            d.findChild<QLineEdit *>(QStringLiteral("Edit11"))->setText(kGtin);
            d.accept();
        });
        products.modify();
    } else {
        products.loadCurrent();
        page.findChild<QLineEdit *>(QStringLiteral("edSalePrice"))->setText(QStringLiteral("3"));
        field->setText(kGtin);
        // save returns true only when the move is accepted.
        QCOMPARE(products.save(), yes);
    }
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    if (yes) {
        QCOMPARE(f.links(), kGtin + QStringLiteral("/医用外科口罩/17.5x9.5"));
        // The rest of the save, the price of 3, was written with the move.
        QCOMPARE(f.t.scalar(QStringLiteral("select dj from x_spmcb where spmc='医用外科口罩'")), QStringLiteral("3"));
        return;
    }
    // 否: both products as they were, and nothing else of the save written.
    QCOMPARE(f.links(), kGtin + QStringLiteral("/一次性使用无菌注射器/5ml"));
    QCOMPARE(f.t.joined(QStringLiteral("select spmc, ph, dj from x_spmcb order by iid")), catalogue);
    // Refused on the page, the typed identifier stays in the field and focus returns to it.
    if (!inDialog) {
        QCOMPARE(field->text(), kGtin);
        QCOMPARE(page.focusWidget(), field);
    }
}

void TestUdi::scannedBoxFillsTheLine()
{
    // A new user's first scan: the product's UDI-DI entered once, then a GS1
    // DataMatrix printed by zint, read by dmtxread and typed into "商品规格"
    // with a trailing Enter.
    const QString scanned = dataMatrixAsScanned(QStringLiteral("[01]06901234567892[11]260301[10]B001[17]270300[21]SN7"));
    // symbolAsScanned returns null only when a tool is missing.
    if (scanned.isNull())
        QSKIP("zint or dmtxread is not installed (scripts/install-deps.sh installs them)");
    // The separator must follow the variable-length batch, or B001 would run into the expiry.
    QVERIFY(scanned.contains(QChar(29)));
    EntryFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    // Linked after the page is shown; the lookup happens at the scan's Enter.
    Udi::link(f.t.dm(), kGtin, f.syringe);
    f.scanInto(EntryFields::spec, scanned);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Batch B001's catalogue row supplies the dates, which match the scan; 270300 reads as
    // 2027-03-31.
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|2.5|B001|2026-03-01|2027-03-31|江西洪达|"));
    // After a full line focus waits in the quantity field.
    QCOMPARE(QApplication::focusWidget(), f.edit(EntryFields::quantity));
    // When QUVO_SHOTS names a directory, a screenshot is saved there.
    if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty())
        f.page.grab().save(QDir(shots).filePath(QStringLiteral("udi-scan.png")));
    // A batch the catalogue does not have yet: the scan's own batch and dates,
    // written as the program writes dates; scanned into the quantity, whose
    // keys are only digits.
    f.scanInto(EntryFields::quantity, QStringLiteral("(01)06901234567892(17)290200(10)B009"));
    // B009 is not in the catalogue, so batch and expiry come from the scan; without (11)
    // production stays empty, and 290200 ends on the 28th since 2029 is no leap year.
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|2.5|B009||2029-02-28|江西洪达|"));
    QCOMPARE(QApplication::focusWidget(), f.edit(EntryFields::quantity));
    // Into a drop-down of the line, after something typed there: the line as the scan has it.
    f.page.clearLine();
    // The approval field is a combo box; the scan goes to whatever widget has focus.
    auto *approval = f.page.findChild<QComboBox *>(QLatin1String(EntryFields::approval));
    approval->setFocus();
    // The "xyz" typed before "]C1" does not survive: the line shows only what the scan says.
    typeAsScanner(QApplication::focusWidget(),
        QStringLiteral("xyz]C1") + QChar(29) + QStringLiteral("0106901234567892") + QStringLiteral("10B002") + QChar(29)
            + QStringLiteral("17280630"));
    // B002's production 2027-06-01 comes from the catalogue, as the scan has no (11).
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|2.5|B002|2027-06-01|2028-06-30|江西洪达|"));
    QCOMPARE(approval->currentText(), f.syringe.pzwj);
    // Typed text is no scan: Enter in "商品规格" still looks the product up.
    f.page.clearLine();
    // Every dialog is rejected and recorded in seen; an empty list means none opened.
    f.dialogs.onAny = [](QDialog &d) { d.reject(); };
    f.scanInto(EntryFields::spec, QStringLiteral("0120261201"));
    QCOMPARE(f.dialogs.seen, QStringList());
    // The lookup leaves focus in the name field.
    QCOMPARE(QApplication::focusWidget(), f.edit(EntryFields::name));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestUdi::everyLabelKindFillsTheLine()
{
    // Real symbols as a scanner reads them, typed into "商品规格".
    const QString link = symbolAsScanned(QStringLiteral("QRCODE"),
        QStringLiteral("https://udi.example.cn/01/06901234567892/10/B001?17=270331&11=260301"), QStringLiteral("zbarimg"), false);
    const QString ean = symbolAsScanned(QStringLiteral("EANX"), QStringLiteral("690123456789"), QStringLiteral("zbarimg"), false);
    // GS1, but unchecked by zint because of (8014).
    const QString healthcare = symbolAsScanned(QStringLiteral("DATAMATRIX"),
        QStringLiteral("[01]06901234567892[17]280630[10]B002[8014]6901234GS1-China1235R[7240]PROT1"), QStringLiteral("dmtxread"),
        true, false);
    // Null in any of the three means a tool is missing.
    if (link.isNull() || ean.isNull() || healthcare.isNull())
        QSKIP("zint, zbarimg or dmtxread is not installed (scripts/install-deps.sh installs them)");
    EntryFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    Udi::link(f.t.dm(), kGtin, f.syringe);
    // A Digital Link QR fills product, batch and dates as the DataMatrix does.
    f.scanInto(EntryFields::spec, link);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|2.5|B001|2026-03-01|2027-03-31|江西洪达|"));
    QCOMPARE(QApplication::focusWidget(), f.edit(EntryFields::quantity));
    // A label with (8014) and (7240) reads.
    f.page.clearLine();
    // (8014) and (7240) do not stop the line: product, batch and dates fill as without them.
    f.scanInto(EntryFields::spec, healthcare);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|2.5|B002|2027-06-01|2028-06-30|江西洪达|"));
    // An EAN-13 finds its product and says it carries no batch.
    f.page.clearLine();
    // An EAN-13 carries no batch or dates, and the page says so in an info prompt.
    f.prompter.expectInfo(QStringLiteral("普通商品条码，不含批号和有效期"));
    f.scanInto(EntryFields::spec, ean);
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Product found; batch and dates stay empty.
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|2.5||||江西洪达|"));
    // An MA code of a product linked by its MA identifier, scanned into the quantity.
    const Udi::Product mask = f.mask;
    // The normalized MA identifier serves as the link key, as a GTIN would.
    Udi::link(f.t.dm(), Udi::normalized(QStringLiteral("MA.156.M0.100001.10000017")), mask);
    f.page.clearLine();
    // K1 matches the mask's batch, so production 2025-12-01 comes from the catalogue; E20271231
    // gives 2027-12-31.
    f.scanInto(EntryFields::quantity, QStringLiteral("MA.156.M0.100001.10000017.LK1.E20271231"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.lineShown(), QStringLiteral("医用外科口罩|17.5x9.5|2.5|K1|2025-12-01|2027-12-31|振德|"));
    // Two labels read as one, with two expiry dates: refused, naming both; the line stays empty.
    f.page.clearLine();
    // Any warning is accepted here; its text is checked next.
    f.prompter.expectWarn(QString());
    f.scanInto(EntryFields::spec, QStringLiteral("(01)06901234567892(17)270331(10)B001(17)280331"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QVERIFY2(f.prompter.shown().last().contains(QStringLiteral("条码中(17)出现两次且不相同：270331、280331")),
        qPrintable(f.prompter.shown().last()));
    // An empty name shows nothing of the refused scan reached the line.
    QCOMPARE(f.edit(EntryFields::name)->text(), QString());
}

void TestUdi::inboundScanFillsThePurchasePrice_data()
{
    QTest::addColumn<bool>("seesPrices");
    QTest::addColumn<QString>("price");
    QTest::newRow("with 查看进价") << true << "1.2";
    QTest::newRow("without 查看进价") << false << "";
}

// A scan on an inbound bill offers the catalogue's purchase price, not the
// sale price, and nothing to an operator who may not see purchase prices.
void TestUdi::inboundScanFillsThePurchasePrice()
{
    QFETCH(bool, seesPrices);
    QFETCH(QString, price);
    EntryFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    Udi::link(f.t.dm(), kGtin, f.syringe);
    // For the second row a new operator 006 gets every right but PurchasePrices and takes over.
    if (!seesPrices) {
        Seed::staff(f.t, QStringLiteral("006"), QStringLiteral("张三"));
        QList<OperatorRights::Right> rights = OperatorRights::all();
        rights.removeAll(OperatorRights::Right::PurchasePrices);
        OperatorRights::set(f.t.dm(), QStringLiteral("006"), rights);
        f.t.dm().setOperator(QStringLiteral("006"), QStringLiteral("张三"));
    }
    // EntryFields::inbound names the radio button that makes the bill inbound.
    f.page.findChild<QRadioButton *>(QString::fromLatin1(EntryFields::inbound))->click();
    f.scanInto(EntryFields::spec, QStringLiteral("(01)06901234567892(11)260301(17)270331(10)B001"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // 1.2 is the purchase price set for every row; without the right the price field stays empty.
    QCOMPARE(f.lineShown(), QStringLiteral("一次性使用无菌注射器|5ml|%1|B001|2026-03-01|2027-03-31|江西洪达|").arg(price));
}

void TestUdi::unknownIdentifierLinkedOnce()
{
    EntryFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    QStringList asked;
    // The handler records the picker's group box titles, searches for the mask, selects the first
    // row and presses Enter to choose it.
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [&asked](QDialog &d) {
        for (QGroupBox *g : d.findChildren<QGroupBox *>())
            asked << g->title();
        auto &picker = static_cast<PickerDialog &>(d);
        if (const QString shots = qEnvironmentVariable("QUVO_SHOTS"); !shots.isEmpty()) {
            picker.resize(900, 360);
            picker.show();
            picker.grab().save(QDir(shots).filePath(QStringLiteral("udi-link.png")));
        }
        picker.searchField()->setText(QStringLiteral("口罩"));
        picker.grid()->selectRow(0);
        QTest::keyClick(picker.grid(), Qt::Key_Return);
    });
    // kOtherGtin is linked to nothing; 271231 and K1 match the mask's batch.
    const QString box = QStringLiteral("]d201") + kOtherGtin + QStringLiteral("17271231") + QStringLiteral("10K1");
    // Scanned into the price field: the line's other fields take a scan too.
    f.scanInto(EntryFields::price, box);
    QVERIFY2(
        asked.contains(QStringLiteral("这个产品标识还没有对应的商品，请选择商品：")), qPrintable(asked.join(QLatin1Char(','))));
    // Choosing a product in the picker links the identifier to it.
    QCOMPARE(f.links(), kOtherGtin + QStringLiteral("/医用外科口罩/17.5x9.5"));
    QCOMPARE(f.lineShown(), QStringLiteral("医用外科口罩|17.5x9.5|2.5|K1|2025-12-01|2027-12-31|振德|"));
    QCOMPARE(QApplication::focusWidget(), f.edit(EntryFields::quantity));
    // Remembered: the next scan of it asks nothing.
    f.page.clearLine();
    f.scanInto(EntryFields::spec, box);
    // Still one run: the second scan found the link and opened no picker.
    QCOMPARE(f.dialogs.runs(), 1);
    QCOMPARE(f.edit(EntryFields::name)->text(), f.mask.spmc);
    // Declining the picker links nothing and fills nothing.
    f.page.clearLine();
    // The picker is now rejected.
    f.dialogs.handlers.insert(QStringLiteral("ProductPicker"), [](QDialog &d) { d.reject(); });
    f.scanInto(EntryFields::spec, QStringLiteral("(01)") + kGtin + QStringLiteral("(10)B001"));
    // Two runs: the picker opened again for the unlinked kGtin.
    QCOMPARE(f.dialogs.runs(), 2);
    QCOMPARE(f.edit(EntryFields::name)->text(), QString());
    QVERIFY(!Udi::productOf(f.t.dm(), kGtin));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
}

void TestUdi::scannedLineCheckedAsTyped()
{
    EntryFixture f;
    QVERIFY(QTest::qWaitForWindowActive(&f.page));
    // str_kc is "Y" here and "N" only for the expired batch below; the prompts expected at each
    // step depend on it.
    f.global.str_kc = QStringLiteral("Y");
    Udi::link(f.t.dm(), kGtin, f.syringe);
    // The bill gets a party before any line is confirmed.
    f.edit(EntryFields::party)->setText(QStringLiteral("康健大药房"));
    // Outbound: more than the batch's stock is refused as for a typed line.
    f.scanInto(EntryFields::spec, QStringLiteral("(01)") + kGtin + QStringLiteral("(17)280630(10)B002"));
    // 12 asked of B002, which holds 10.
    QTest::keyClicks(f.edit(EntryFields::quantity), QStringLiteral("12"));
    // StockCheck::refusal builds the expected warning from the batch key and {10, 0, 0}, the same
    // text a typed line would get.
    f.prompter.expectWarn(
        StockCheck::refusal({ f.syringe.spmc, f.syringe.xhgg, QStringLiteral("B002"), QStringLiteral("2028-06-30"),
                                f.syringe.pzwj, f.syringe.sccj, QStringLiteral("2027-06-01") },
            { 10, 0, 0 }));
    f.page.confirmLine();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // An expired batch asks first; "no" writes nothing.
    f.page.clearLine();
    // 200131 is 2020-01-31, before kToday; OLD1 is not in the catalogue.
    f.scanInto(EntryFields::spec, QStringLiteral("(01)") + kGtin + QStringLiteral("(17)200131(10)OLD1"));
    QTest::keyClicks(f.edit(EntryFields::quantity), QStringLiteral("1"));
    f.global.str_kc = QStringLiteral("N");
    // Answering no must write no line.
    f.prompter.expectAsk(QStringLiteral("该批号已过有效期，确认要出库吗？"), false, Prompter::DefaultButton::No);
    f.page.confirmLine();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.t.scalar(QStringLiteral("select count(*) from x_djmxlsb")), QStringLiteral("0"));
    // Within the stock it is written with the scanned batch.
    f.page.clearLine();
    f.global.str_kc = QStringLiteral("Y");
    // B001 holds 10, so 4 is within stock.
    f.scanInto(EntryFields::spec, QStringLiteral("(01)") + kGtin + QStringLiteral("(17)270331(10)B001"));
    QTest::keyClicks(f.edit(EntryFields::quantity), QStringLiteral("4"));
    f.page.confirmLine();
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    // Written with the scanned batch and dates; 4 at 2.5 comes to 10.0.
    QCOMPARE(f.t.joined(QStringLiteral("select spmc, ph, yxrq, scrq, sl, je from x_djmxlsb")),
        QStringLiteral("一次性使用无菌注射器/B001/2027-03-31/2026-03-01/4.0/10.0"));
}

void TestUdi::countAndTraceTakeAScan()
{
    CatalogueFixture f;
    Udi::link(f.t.dm(), kGtin, f.syringe);
    // The count dialog: the scanned batch chosen at once.
    CountDialog count(f.t.dm(), f.prompter, {});
    count.show();
    auto *name = count.findChild<QLineEdit *>(QStringLiteral("Edit1"));
    name->setFocus();
    // Scanned into the name field; batch B002 is chosen without a picker.
    typeAsScanner(name, QStringLiteral("]d201") + kGtin + QStringLiteral("10B002") + QChar(29) + QStringLiteral("17280630"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(name->text(), f.syringe.spmc);
    QCOMPARE(count.findChild<QLineEdit *>(QStringLiteral("Edit5"))->text(), QStringLiteral("B002"));
    // Edit10 shows 10, B002's stock.
    QCOMPARE(count.findChild<QLineEdit *>(QStringLiteral("Edit10"))->text(), QStringLiteral("10"));
    QCOMPARE(f.dialogs.runs(), 0);
    // A batch nobody has.
    name->clear();
    // No batch X9 exists for the product.
    f.prompter.expectWarn(QStringLiteral("没有查询到您需要的数据！"));
    typeAsScanner(name, QStringLiteral("(01)") + kGtin + QStringLiteral("(10)X9"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));

    // The trace of the scanned batch, of the identifier's product only.
    f.t.exec(QStringLiteral("insert into x_djmxb (djh, djlx, drq, khmc, spmc, xhgg, ph, sl) values "
                            "('1', '入库单', '2026-12-01', '洪达', '一次性使用无菌注射器', '5ml', 'B001', 50), "
                            "('2', '出库单', '2026-12-02', '康健', '一次性使用无菌注射器', '5ml', 'B001', 20), "
                            "('3', '出库单', '2026-12-02', '华康', '医用外科口罩', '17.5x9.5', 'B001', 5)"));
    // Three bill rows: 50 in and 20 out of syringe B001, and 5 out of the mask under the same
    // batch name.
    StockReportPage report(f.t.dm(), f.global, f.prompter);
    report.show();
    QString traced;
    // The trace dialog's in and out labels are read as "in/out".
    f.dialogs.handlers.insert(QStringLiteral("BatchTrace"), [&traced](QDialog &d) {
        traced = d.findChild<QLabel *>(QStringLiteral("lblIn"))->text() + QLatin1Char('/')
            + d.findChild<QLabel *>(QStringLiteral("lblOut"))->text();
    });
    auto *field = report.findChild<QLineEdit *>(QStringLiteral("Edit3"));
    field->setFocus();
    // A box scan typed into the batch field of the report page.
    typeAsScanner(field, QStringLiteral("]d201") + kGtin + QStringLiteral("10B001"));
    QVERIFY2(f.prompter.done(), qPrintable(f.prompter.report()));
    QCOMPARE(f.dialogs.seen, QStringList { QStringLiteral("BatchTrace") });
    // 50/20: the mask's 5 under batch B001 is left out, the trace keeping to the identifier's
    // product.
    QCOMPARE(traced, QStringLiteral("50/20"));
    // The field is left holding the scan's batch.
    QCOMPARE(field->text(), QStringLiteral("B001"));
}

// QTEST_MAIN builds the application object the widget tests need and runs every private slot.
QTEST_MAIN(TestUdi)
#include "test_udi.moc"
