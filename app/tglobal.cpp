#include "tglobal.h"

#include "gbk.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Dadur");

// The section is written as "Dadur"; older files name it "judge". Both are ours.
bool isOurSection(const QString &name)
{
    return name.compare(kSection, Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("judge"), Qt::CaseInsensitive) == 0;
}

bool sectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

// A line of the file: GBK as the program writes it, or UTF-8 as an editor on
// Linux writes it. UTF-8 Chinese is often also a valid GBK byte sequence (of
// other characters), so a line that is valid UTF-8 and holds characters beyond
// Latin ones, or that is not valid GBK, is read as UTF-8.
QString decodeLine(const QByteArray &bytes)
{
    const QString gbk = Gbk::decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (utf8.hasError())
        return gbk;
    const bool beyondLatin = std::any_of(asUtf8.begin(), asUtf8.end(), [](QChar c) { return c.unicode() >= 0x0800; });
    return beyondLatin || gbk.contains(QChar(0xFFFD)) ? asUtf8 : gbk;
}

QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3); // an editor's UTF-8 mark
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    QStringList lines;
    for (const QByteArray &line : bytes.split('\n'))
        lines << decodeLine(line);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

const TGlobal::Key TGlobal::s_keys[31] = {
    { "str_zg", &TGlobal::str_zg, "" },
    { "str_kj", &TGlobal::str_kj, "" },
    { "str_skr", &TGlobal::str_skr, "" },
    { "str_bt", &TGlobal::str_bt, "" },
    { "str_qy", &TGlobal::str_qy, "" },
    { "strdyf", &TGlobal::strdyf, "N" },
    { "strdyfs1", &TGlobal::strdyfs1, "Y" },
    { "strdyfs2", &TGlobal::strdyfs2, "N" },
    { "str_gsmc", &TGlobal::str_gsmc, "Quvo软件" },
    { "str_gsdh", &TGlobal::str_gsdh, "0571-88886666" },
    { "str_gsdz", &TGlobal::str_gsdz, "浙江省杭州市西湖区文三路100号" },
    { "str_ywy", &TGlobal::str_ywy, "" },
    { "str_kc", &TGlobal::str_kc, "Y" },
    { "strws", &TGlobal::strws, "2" },
    { "strdyhs", &TGlobal::strdyhs, "5" },
    { "stra2", &TGlobal::stra2, "Y" },
    { "strqyjy", &TGlobal::strqyjy, "Y" },
    { "strjyjg", &TGlobal::strjyjg, "Y" },
    { "strautobf", &TGlobal::strautobf, "" },
    { "strjczy", &TGlobal::strjczy, "005" },
    { "strjxqts", &TGlobal::strjxqts, "180" },
    { "strbfts", &TGlobal::strbfts, "30" },
    { "strkslr", &TGlobal::strkslr, "N" },
    { "strphbt", &TGlobal::strphbt, "N" },
    { "strjxqxc", &TGlobal::strjxqxc, "N" },
    { "strgspkz", &TGlobal::strgspkz, "N" },
    { "strgspjl", &TGlobal::strgspjl, "N" },
    { "strzzyjts", &TGlobal::strzzyjts, "30" },
    { "strzzbts", &TGlobal::strzzbts, "" },
    { "strgspnx", &TGlobal::strgspnx, "5" },
    { "strzlfl", &TGlobal::strzlfl, "N" },
};

TGlobal::TGlobal(const QString &iniFile)
    : m_file(iniFile)
{
    load();
}

TGlobal::~TGlobal()
{
    save();
}

void TGlobal::load()
{
    for (const Key &k : s_keys)
        this->*k.member = QString::fromUtf8(k.defaultValue);
    m_extra.clear();

    bool inSection = false;
    QStringList seen;
    for (const QString &line : readLines(m_file)) {
        QString name;
        if (sectionHeader(line, &name)) {
            inSection = isOurSection(name);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        if (!m_extra.contains(key.toLower()))
            m_extra.insert(key.toLower(), line.mid(eq + 1).trimmed());
        for (const Key &k : s_keys) {
            // The first occurrence of a key wins, as with Windows ini files.
            if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0 && !seen.contains(key.toLower())) {
                this->*k.member = line.mid(eq + 1).trimmed();
                seen.append(key.toLower());
            }
        }
    }
}

bool TGlobal::save() const
{
    QStringList ours;
    for (const Key &k : s_keys)
        ours.append(QString::fromUtf8(k.name) + QLatin1Char('=') + this->*k.member);

    // Keep every other section and every unknown key of ours where it stood.
    QStringList out;
    bool inSection = false;
    bool written = false;
    for (const QString &line : readLines(m_file)) {
        QString name;
        if (sectionHeader(line, &name)) {
            inSection = isOurSection(name) && !written;
            if (inSection) {
                out.append(QLatin1Char('[') + kSection + QLatin1Char(']'));
                out.append(ours);
                written = true;
                continue;
            }
        } else if (inSection) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
            bool known = false;
            for (const Key &k : s_keys)
                known = known || key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0;
            if (known)
                continue;
        }
        out.append(line);
    }
    if (!written) {
        if (!out.isEmpty() && !out.last().trimmed().isEmpty())
            out.append(QString());
        out.append(QLatin1Char('[') + kSection + QLatin1Char(']'));
        out.append(ours);
    }

    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(Gbk::encode(out.join(QLatin1String("\r\n")) + QLatin1String("\r\n")));
    return f.commit();
}

int TGlobal::nearExpiryDays() const
{
    bool ok = false;
    const int days = strjxqts.trimmed().toInt(&ok);
    return ok && days >= 0 ? days : 180;
}

int TGlobal::recordYears() const
{
    // Device records are kept at least five years.
    bool ok = false;
    const int years = strgspnx.trimmed().toInt(&ok);
    return ok ? std::max(years, 5) : 5;
}

int TGlobal::licenceWarningDays() const
{
    bool ok = false;
    const int days = strzzyjts.trimmed().toInt(&ok);
    return ok && days >= 0 ? days : 30;
}

int TGlobal::automaticCopiesKept() const
{
    bool ok = false;
    const int kept = strbfts.trimmed().toInt(&ok);
    return ok && kept >= 0 ? kept : 30;
}

int TGlobal::amountDecimals() const
{
    bool ok = false;
    const int places = strws.toInt(&ok);
    return ok ? places : 2;
}
