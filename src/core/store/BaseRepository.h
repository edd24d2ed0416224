#pragma once

#include "store/DbWorker.h"
#include "store/SqliteDb.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <cstdint>

// The generic record repository: whole-table reads, single-row writes and whole-table
// replacement. Every statement is prepared once and bound by value; no SQL is built from a value.
// `Traits` supplies the table name, the column list (the record's map-form key order) and the
// conversion of a row into a record.
template <typename T, typename Traits> class BaseRepository
{
public:
    BaseRepository(DbWorker *worker, SqliteDb *db) : m_worker(worker), m_db(db)
    {
        const QString table = Traits::table();
        const QStringList cols = Traits::columns();
        QStringList marks, sets;
        for (const QString &c : cols) {
            marks << QStringLiteral("?");
            sets << QStringLiteral("`%1` = ?").arg(c);
        }
        QStringList quoted;
        for (const QString &c : cols)
            quoted << QStringLiteral("`%1`").arg(c);
        m_selectSql =
            QStringLiteral("SELECT %1 FROM `%2`").arg(Traits::readColumns().join(QStringLiteral(", ")), table);
        m_insertSql = QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                          .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        m_updateSql =
            QStringLiteral("UPDATE OR FAIL `%1` SET %2 WHERE id = ?").arg(table, sets.join(QStringLiteral(", ")));
        m_deleteSql = QStringLiteral("DELETE FROM `%1` WHERE id = ?").arg(table);
        m_clearSql = QStringLiteral("DELETE FROM `%1`").arg(table);
    }
    virtual ~BaseRepository() = default;

    QFuture<QList<T>> all()
    {
        return m_worker->run([this] { return allNow(); });
    }
    // The number of rows, or of the rows meeting `condition` (a fixed SQL condition, never a value).
    QFuture<int64_t> count(const QString &condition = QString())
    {
        return m_worker->run([this, condition] { return countNow(condition); });
    }
    QFuture<int64_t> insert(const T &record)
    {
        return m_worker->run([this, record] { return insertNow(record); });
    }
    QFuture<void> update(const T &record)
    {
        return m_worker->run([this, record] { updateNow(record); });
    }
    QFuture<int> remove(int64_t id)
    {
        return m_worker->run([this, id] { return removeNow(id); });
    }
    QFuture<void> restore(const QList<T> &records)
    {
        return m_worker->run([this, records] { restoreNow(records); });
    }

    // The same operations, run on the calling thread: for code already on the database worker.
    QList<T> allNow()
    {
        QList<T> out;
        Statement st = m_db->prepare(m_selectSql);
        while (st.step())
            out.append(Traits::fromRow(st));
        return out;
    }

    int64_t countNow(const QString &condition)
    {
        const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
        Statement st = m_db->prepare(QStringLiteral("SELECT count(*) FROM `%1`%2").arg(Traits::table(), where));
        return st.step() ? st.intAt(0) : 0;
    }

    int64_t insertNow(const T &record)
    {
        Statement st = m_db->prepare(m_insertSql);
        bindAll(st, record);
        st.exec();
        return m_db->lastInsertRowId();
    }

    void updateNow(const T &record)
    {
        Statement st = m_db->prepare(m_updateSql);
        const int n = bindAll(st, record);
        st.bind(n + 1, static_cast<int64_t>(record.id));
        st.exec();
    }

    int removeNow(int64_t id)
    {
        Statement st = m_db->prepare(m_deleteSql);
        st.bind(1, id);
        st.exec();
        return m_db->changes();
    }

    void restoreNow(const QList<T> &records)
    {
        m_db->transaction([&] { replaceAllNow(records); });
    }

    // The connection, for work on the database worker that spans several statements.
    SqliteDb &database() const { return *m_db; }

    // Deletes every row and inserts the records; the caller holds the transaction.
    void replaceAllNow(const QList<T> &records)
    {
        m_db->prepare(m_clearSql).exec();
        for (const T &r : records)
            insertNow(r);
    }

protected:
    int bindAll(Statement &st, const T &record)
    {
        // Traits that bind a record's fields themselves skip its map form.
        if constexpr (requires { Traits::bindAll(st, record); })
            return Traits::bindAll(st, record);
        const Json map = record.toJson();
        int i = 0;
        for (const auto &item : map.items())
            st.bind(++i, item.value());
        return i;
    }

    DbWorker *m_worker;
    SqliteDb *m_db;
    QString m_selectSql, m_insertSql, m_updateSql, m_deleteSql, m_clearSql;
};
