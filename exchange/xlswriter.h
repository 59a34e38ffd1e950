#pragma once

#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

// A writer of the BIFF2 worksheet format (Excel 2.x), which later spreadsheet
// programs still open. Records stream straight to the file.
struct XlsFile {
    QFile file;
    // The three cell-attribute bytes of every cell record; always 0 here.
    std::uint8_t attributes[3] = { 0, 0, 0 };
    bool failed = false;

    XlsFile(const QString &name)
        : file(name)
    {
    }
    // The system's reason when writing failed.
    QString error() const { return file.errorString(); }
};

// Creates or truncates the file and writes the header (BOF, CODEPAGE 936 for
// the GBK labels, the count of built-in formats, 21 FORMAT records). Null when the file cannot be created.
std::unique_ptr<XlsFile> XlsCreate(const QString &fileName);
void XlsWriteFormat(XlsFile &xls, const QString &format);
// Texts are written as GBK, cut to 255 bytes at a character boundary.
void XlsWriteLabel(XlsFile &xls, int row, int column, const QString &text);
// Values outside 0–65535 are written as a NUMBER.
void XlsWriteInteger(XlsFile &xls, int row, int column, qint64 value);
void XlsWriteNumber(XlsFile &xls, int row, int column, double value);
// Writes EOF and closes. False when anything could not be written.
bool XlsClose(XlsFile &xls);

// The GBK bytes of a text, at most `limit` bytes, never half a character.
QByteArray gbkPrefix(const QString &text, int limit);
