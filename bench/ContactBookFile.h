// A contact book in an SQLite file: the Personal table with generated names, cities and
// phone numbers, as the benchmarks of the contact grid and its searches read it.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// dir owns the folder and removes it with everything in it when the object goes, so the object has
// to outlive each connection opened on path.
struct ContactBookFile {
    QTemporaryDir dir;
    QString path;

    explicit ContactBookFile(int rows)
    {
        path = dir.filePath(QStringLiteral("book.idx"));
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        // The closing BEGIN puts all the inserts into one transaction, which spares SQLite a
        // commit per row.
        sqlite3_exec(db,
                     "CREATE TABLE Personal (Name VARWCHAR, City VARWCHAR, Phone VARWCHAR, Member BIT NOT NULL "
                     "DEFAULT 0, \"INDEX\" INTEGER CONSTRAINT PrimaryKey PRIMARY KEY AUTOINCREMENT, Temporary "
                     "INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Personal (Name, City, Phone, Temporary) VALUES (?, ?, ?, 0)", -1,
                           &insert, nullptr);
        for (int r = 0; r < rows; ++r) {
            // Scatters the names against the row order: with 10 rows, r = 0, 1, 2 give 0, 9, 8.
            // Names stay distinct unless rows is a multiple of the prime 7919, and the product
            // fits an int up to r = 271181.
            const QByteArray name = "Name " + QByteArray::number(r * 7919 % rows);
            const QByteArray city = "City " + QByteArray::number(r % 500);
            const QByteArray phone = "0" + QByteArray::number(100000 + r);
            // SQLITE_TRANSIENT makes SQLite copy the text, as the byte arrays end with each pass.
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, city.constData(), int(city.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, phone.constData(), int(phone.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        // The statement goes first, since sqlite3_close refuses a connection with unfinalized
        // statements.
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

