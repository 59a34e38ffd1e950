#pragma once

#include "errors.h"

#include <QList>
#include <QString>
#include <QStringList>

// The first worksheet of a spreadsheet file, every cell as text: the .xls
// files this program exports (BIFF2), Excel 97–2003 workbooks (.xls, read with
// libfreexl) and .csv files in UTF-8 or GBK. Numbers come as their shortest
// text ("12.5", "13800000000").
struct WorksheetRow {
    int number; // the row as a spreadsheet program numbers it, from 1
    QStringList cells;
};

struct Worksheet {
    QList<WorksheetRow> rows; // rows with at least one non-empty cell, in order
    int columns = 0;          // the widest row
};

class WorksheetError : public QuvoError {
public:
    using QuvoError::QuvoError;
};

namespace WorksheetReader {

// Throws WorksheetError naming the file when it cannot be read or is not a worksheet.
Worksheet read(const QString &fileName);

// The three readers, for the file's bytes (BIFF2, CSV) or name (Excel 97–2003).
Worksheet fromBiff2(const QByteArray &bytes);
Worksheet fromCsv(const QByteArray &bytes);

} // namespace WorksheetReader
