#pragma once

#include "model/Category.h"
#include "model/Json.h"
#include "model/Note.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How far each device's edits of one item reach: device id to the sequence number of that device's
// last batch the version includes. Ordering between versions comes only from these counters.
class VersionVector
{
public:
    enum class Order { Equal, Before, After, Concurrent };

    int64_t at(const QString &device) const { return m_counters.value(device, 0); }
    void set(const QString &device, int64_t counter);
    bool isEmpty() const { return m_counters.isEmpty(); }
    QStringList devices() const { return m_counters.keys(); }
    // Where `this` stands against `other`: Before when every counter is at most the other's and one is smaller.
    Order compare(const VersionVector &other) const;
    // Every counter at its larger value of the two.
    VersionVector joined(const VersionVector &other) const;

    Json toJson() const;
    // Throws TypeError on anything but an object of non-negative integers.
    static VersionVector fromJson(const Json &j);
    QString toText() const;
    static VersionVector fromText(const QString &text);

    bool operator==(const VersionVector &other) const = default;

private:
    QMap<QString, int64_t> m_counters;
};

// One version of a synced note or category as the remote batches carry it: its global id, the
// fields that travel (a note's category as the category's global id), the version vector, a hash of
// the fields, and who made the edit when (wall-clock, used only to choose which side keeps a note's
// place in a conflict). A deleted item keeps only its id, vector and edit stamp.
struct SyncItem
{
    enum class Kind { Note, Category };

    QString gid;
    Kind kind = Kind::Note;
    VersionVector vv;
    QString hash;
    bool deleted = false;
    int64_t editedAt = 0;
    QString by;     // device id
    QString byName; // device name, for the title of a conflict copy
    Json fields = Json::object();
    // Pictures a note's text links to: file name in the image folder to "SHA256.ext" on the server.
    QMap<QString, QString> pictures;

    // The fields of `note` that travel; `categoryGid` replaces its local category id.
    static Json noteFields(const Note &note, const QString &categoryGid);
    static Json categoryFields(const Category &category, const QString &parentGid);
    // A note with the travelling fields of `fields` (id and category left for the caller).
    static Note noteFrom(const Json &fields);
    static Category categoryFrom(const Json &fields);
    // noteFields(…).dump() and categoryFields(…).dump(), byte for byte, written directly: what is
    // hashed and sent of every row.
    static QByteArray noteFieldsText(const Note &note, const QString &categoryGid);
    static QByteArray categoryFieldsText(const Category &category, const QString &parentGid);
    // The hash of a field object: SHA-256 of its compact JSON (keys in their order), in hex.
    static QString hashOf(const Json &fields);
    static QString hashOfText(QByteArrayView fieldsText);
    // The global id of the conflict copy of `loserHash` made from item `gid`: the same on every device.
    static QString copyGid(const QString &gid, const QString &loserHash);
    static QString newGid();

    Json toJson() const;
    // Appends what toJson().dump() writes, with the fields given as their text (`fields` unused).
    void appendJson(QByteArray &out, QByteArrayView fieldsText) const;
    // Throws TypeError on a malformed item, or one whose hash does not match its fields.
    static SyncItem fromJson(Json j);

    // The title of a conflict copy: "标题（冲突副本 · 设备名 · 日期）".
    static QString conflictTitle(const QString &title, const QString &deviceName, int64_t editedAt);
    static bool isConflictTitle(const QString &title);
};
