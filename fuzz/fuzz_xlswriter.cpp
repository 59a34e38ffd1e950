// libFuzzer target: cells made from any bytes, written by the BIFF2 writer and
// read back by the reader, come back as written (texts as their GBK form cut
// to 255 bytes, numbers by value).
#include "gbk.h"
#include "worksheetreader.h"
#include "xlswriter.h"
#include "textconv.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fuzz.xls"));
    std::unique_ptr<XlsFile> xls = XlsCreate(file);
    if (!xls || !xls->file.isOpen())
        std::abort();
    // Fields separated by NUL: a leading 'n' and 8 bytes make a number, the rest text.
    QMap<QPair<int, int>, QString> expected;
    const QList<QByteArray> fields = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)).split('\0');
    int cell = 0;
    for (const QByteArray &field : fields) {
        const int row = cell / 7;
        const int column = cell % 7;
        ++cell;
        if (row > 200)
            break;
        QString shown;
        if (field.size() == 9 && field.at(0) == 'n') {
            double v;
            std::memcpy(&v, field.constData() + 1, 8);
            if (!std::isfinite(v))
                continue;
            XlsWriteNumber(*xls, row, column, v);
            shown = TextConv::shortestText(v);
        } else {
            const QString text = QString::fromUtf8(field);
            XlsWriteLabel(*xls, row, column, text);
            shown = Gbk::decode(gbkPrefix(text, 255));
        }
        if (!shown.trimmed().isEmpty())
            expected.insert({ row, column }, shown);
    }
    if (!XlsClose(*xls))
        std::abort();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const Worksheet sheet = WorksheetReader::fromBiff2(f.readAll());
    QMap<QPair<int, int>, QString> found;
    for (const WorksheetRow &r : sheet.rows) {
        for (int c = 0; c < r.cells.size(); ++c) {
            if (!r.cells[c].trimmed().isEmpty())
                found.insert({ r.number - 1, c }, r.cells[c]);
        }
    }
    if (found != expected)
        std::abort();
    return 0;
}
