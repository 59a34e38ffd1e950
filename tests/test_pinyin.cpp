// Pinyin initials over GBK text.
#include "gbk.h"
#include "pinyin.h"
#include "pinyin_tables.h"

#include <QRandomGenerator>
#include <QtTest>

using Pinyin::PinyinInitials;

namespace {

QByteArray ofChar(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int x : bytes)
        b.append(static_cast<char>(x));
    return Pinyin::PinyinOfChar(reinterpret_cast<const unsigned char *>(b.constData()), static_cast<int>(b.size()));
}

int cell(int lead, int trail)
{
    return PinyinTables::kIndex[(lead - 0x81) * 191 + (trail - 0x40)];
}

bool isIdeograph(char32_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

} // namespace

class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    void initials_data();
    void initials();
    void readingsOfOneCharacter();
    void syllableTable();
    void coverage();
    void randomBytesNeverOverrun();
    void alternatives_data();
    void alternatives();
    void alternativesAreBounded();
};

void TestPinyin::initials_data()
{
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("expected");
    auto text = [](const char *utf8) { return Gbk::encode(QString::fromUtf8(utf8)); };
    QTest::newRow("医疗器械") << text("医疗器械") << QByteArray("ylqx");
    const char *polyphones[][2] = { { "行", "h" }, { "长", "z" }, { "重", "z" }, { "调", "t" }, { "还", "h" }, { "曾", "c" },
        { "厦", "s" }, { "藏", "c" }, { "都", "d" }, { "单", "d" }, { "沈", "s" }, { "区", "q" }, { "石", "s" } };
    for (const auto &p : polyphones)
        QTest::newRow(p[0]) << text(p[0]) << QByteArray(p[1]);
    QTest::newRow("traditional 銀行") << text("銀行") << QByteArray("yh");
    // Old readings give way to today's.
    const char *modern[][2] = { { "豉", "c" }, { "蹒", "p" }, { "芎", "x" }, { "蚵", "k" }, { "碡", "z" }, { "炔", "q" },
        { "菹", "z" }, { "呒", "m" }, { "辗", "z" } };
    for (const auto &m : modern)
        QTest::newRow(m[0]) << text(m[0]) << QByteArray(m[1]);
    QTest::newRow("ascii") << QByteArray("ABC 12_x") << QByteArray("ABC12x");
    QTest::newRow("kept signs") << QByteArray("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~") << QByteArray("!\"#$%&()*+-.:<>?@[]^");
    QTest::newRow("full-width A 1 (") << text("Ａ１（") << QByteArray("A1(");
    QTest::newRow("full-width ! ,") << text("！，") << QByteArray();
    QTest::newRow("full-width lower and brackets") << text("ｚ［］") << QByteArray("z[]");
    QTest::newRow("circled one") << QByteArray("\xA2\xD9") << QByteArray("1");
    QTest::newRow("circled ten") << QByteArray("\xA2\xE2") << QByteArray("1");
    QTest::newRow("capital Roman twelve") << QByteArray("\xA2\xFC") << QByteArray("1");
    QTest::newRow("unused numeral cell") << QByteArray("\xA2\xE3") << QByteArray();
    QTest::newRow("theta capital") << QByteArray("\xA6\xA8") << QByteArray("t");
    QTest::newRow("theta small") << QByteArray("\xA6\xC8") << QByteArray("t");
    QTest::newRow("psi") << QByteArray("\xA6\xB7") << QByteArray("p");
    QTest::newRow("Chinese punctuation") << text("、。“”") << QByteArray();
    QTest::newRow("pinyin letter with tone") << text("ā") << QByteArray();
    QTest::newRow("box drawing") << text("┌─┐") << QByteArray();
    QTest::newRow("ling zero sign") << text("〇") << QByteArray();
    QTest::newRow("mixed name") << text("一次性使用无菌注射器（5ml）") << QByteArray("ycxsywjzsq(5ml)");
    QTest::newRow("lead byte at the end") << QByteArray("ab\x81") << QByteArray("ab");
    QTest::newRow("lead byte before a digit") << QByteArray("\x81"
                                                            "1x")
                                              << QByteArray("x");
    QTest::newRow("lead byte before a letter") << QByteArray("\x81"
                                                             "A")
                                               << QByteArray("s"); // 丄
    QTest::newRow("0xFF") << QByteArray("\xFF\xFF"
                                        "a\xFF")
                          << QByteArray("a");
    QTest::newRow("lead then 0xFF") << QByteArray("\xB0\xFF"
                                                  "b")
                                    << QByteArray("b");
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestPinyin::initials()
{
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, expected);
    QCOMPARE(PinyinInitials(gbk), expected);
}

void TestPinyin::readingsOfOneCharacter()
{
    QCOMPARE(ofChar({ 0xD0, 0xD0 }), QByteArray("hang")); // 行
    QCOMPARE(ofChar({ 0xD2, 0xBD }), QByteArray("yi")); // 医
    QCOMPARE(ofChar({ 0xA2, 0xE2 }), QByteArray("10"));
    QCOMPARE(ofChar({ 0xA2, 0xC4 }), QByteArray("20"));
    QCOMPARE(ofChar({ 0xA6, 0xA8 }), QByteArray("th"));
    QCOMPARE(ofChar({ 0xA6, 0xD8 }), QByteArray("o"));
    QCOMPARE(ofChar({ 0xA3, 0xC1 }), QByteArray("A"));
    QCOMPARE(ofChar({ 'x' }), QByteArray("x"));
    QCOMPARE(ofChar({ ' ' }), QByteArray());
    QCOMPARE(ofChar({ 0xB0, 0x30 }), QByteArray());
    QCOMPARE(ofChar({ 0x83, 0xC0 }), QByteArray());
    QCOMPARE(Pinyin::initials(QStringLiteral("杭州康健医疗")), QStringLiteral("hzkjyl"));
}

void TestPinyin::syllableTable()
{
    QCOMPARE(QByteArray(PinyinTables::kSyllables[1]), QByteArray("a"));
    QCOMPARE(QByteArray(PinyinTables::kSyllables[526]), QByteArray("zuo"));
    for (int i = 2; i <= 526; ++i) {
        const QByteArray s(PinyinTables::kSyllables[i]);
        QVERIFY(s.size() >= 1 && s.size() <= 6);
        QVERIFY2(QByteArray(PinyinTables::kSyllables[i - 1]) < s, s.constData());
    }
}

void TestPinyin::coverage()
{
    QStringList unread;
    QStringList wronglyRead;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            QByteArray code;
            code.append(static_cast<char>(lead));
            code.append(static_cast<char>(trail));
            const QList<uint> chars = trail == 0x7F ? QList<uint>() : Gbk::decode(code).toUcs4();
            const bool ideograph = chars.size() == 1 && isIdeograph(chars.first());
            const QString hex = QString::number(lead * 256 + trail, 16).toUpper();
            if (ideograph && cell(lead, trail) == 0)
                unread << hex;
            if (!ideograph && cell(lead, trail) != 0)
                wronglyRead << hex;
        }
    }
    QStringList expected = { QStringLiteral("83C0"), QStringLiteral("AD9F") };
    for (int c = 0xFD9C; c <= 0xFDA0; ++c)
        expected << QString::number(c, 16).toUpper();
    for (int c = 0xFE40; c <= 0xFE4F; ++c)
        expected << QString::number(c, 16).toUpper();
    QCOMPARE(unread, expected);
    QCOMPARE(wronglyRead, QStringList());

    for (int lead : { 0xA1, 0xA2, 0xA4, 0xA5, 0xA7, 0xA8, 0xA9, 0xFE }) {
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            QCOMPARE(cell(lead, trail), 0);
    }
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const bool unassigned = lead == 0xD7 && trail >= 0xFA;
            QVERIFY2((cell(lead, trail) == 0) == unassigned, qPrintable(QString::number(lead * 256 + trail, 16)));
        }
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        QCOMPARE(cell(lead, 0x7F), 0);
}

void TestPinyin::randomBytesNeverOverrun()
{
    // Random byte strings, heavy in lead bytes and edge values: the result is
    // never longer than the text and holds only kept characters.
    QRandomGenerator rng(20261213);
    const QByteArray edges("\x80\x81\xA2\xA3\xA6\xFE\xFF\x40\x3F\x7F\x00", 11);
    for (int round = 0; round < 20000; ++round) {
        QByteArray text(rng.bounded(12), Qt::Uninitialized);
        for (char &c : text)
            c = rng.bounded(3) == 0 ? edges.at(rng.bounded(edges.size())) : static_cast<char>(rng.bounded(256));
        const QByteArray out = PinyinInitials(text);
        QVERIFY(out.size() <= text.size());
        for (char c : out)
            QVERIFY(c > 0x20 && c < 0x7F && c != ' ' && c != ',' && c != '_');
        // Exactly the same when the text is taken from a buffer with no room after it.
        const QByteArray copy(text.constData(), text.size());
        QCOMPARE(PinyinInitials(copy), out);
    }
}

void TestPinyin::alternatives_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    auto row = [](const char *name, QStringList expected) { QTest::newRow(name) << QString::fromUtf8(name) << expected; };
    row("重庆医药", { "cqyy" });
    row("长沙", { "cs" });
    row("厦门", { "xm" });
    row("弹力绷带", { "tlbd" });
    row("朝阳", { "zy" });
    // One other reading first, then two.
    row("长春重", { "ccz", "zcc", "ccc" });
    row("豉", { "s" });
    row("医疗器械", {});
    row("ABC", {});
    row("", {});
}

void TestPinyin::alternatives()
{
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    QCOMPARE(Pinyin::alternativeInitials(name), expected);
}

void TestPinyin::alternativesAreBounded()
{
    // Twenty polyphones: the variants stop at the bound, all different, none the stored initials.
    const QString name = QString::fromUtf8("重长").repeated(10);
    const QStringList variants = Pinyin::alternativeInitials(name);
    QCOMPARE(variants.size(), Pinyin::kAlternativeLimit);
    QCOMPARE(QSet<QString>(variants.begin(), variants.end()).size(), variants.size());
    QVERIFY(!variants.contains(Pinyin::initials(name)));
    QCOMPARE(variants.first(), QStringLiteral("c") + Pinyin::initials(name).mid(1));
}

QTEST_MAIN(TestPinyin)
#include "test_pinyin.moc"
