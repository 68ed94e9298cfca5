// The worksheets of a binary workbook (xls): each sheet is a table "Name$" of the cells it
// uses. freexl reads the file in the workbook reader program, started for each file beside
// the program's own executable (LxReaderProcess), so that a hostile file that crashes or
// hangs the library cannot take the program down; its output is read as hostile, with the
// bounds of the other readers. The library gives no defined names, so named ranges are not
// tables. A workbook protected by a password is not read.
#pragma once

#include "platform/db/LxSourceTable.h"
#include "platform/db/LxWorkbookTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

class LxXlsReader {
public:
    // Cells of all sheets together, empty ones of the used rectangles included.
    static constexpr qint64 kMaxCells = LxSourceTable::kMaxCells;

    // Another reader program and timeout (tests); empty or 0 restores the default.
    static void SetProgram(const QString& program);
    static void SetTimeoutMs(int ms);

    // False when the file is no readable workbook, or the reader failed on it.
    bool Read(const QString& path);
    const std::vector<LxWorkbookTable>& Tables() const { return m_tables; }

private:
    bool Feed(QByteArrayView bytes);
    bool Record(uint8_t tag, QByteArrayView payload);
    void EndSheet();

    std::vector<LxWorkbookTable> m_tables;
    QByteArray m_pending;
    std::vector<std::vector<LxVariant>> m_grid;
    qint64 m_cells = 0;
    qint64 m_text = 0;
    unsigned int m_top = 0, m_bottom = 0, m_left = 0, m_right = 0;
    bool m_magicSeen = false;
    bool m_ended = false;
};
