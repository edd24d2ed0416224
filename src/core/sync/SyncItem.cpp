/*
 * Turns notes and categories into the items sync batches carry and back again, and orders their
 * versions. VersionVector compares and joins per-device counters, reading a device it lacks as 0.
 * SyncItem writes a row's travelling fields either through the JSON library (noteFields,
 * categoryFields) or as bytes written directly (noteFieldsText, categoryFieldsText) that must
 * equal the library's compact dump, so both give the same hash. fromJson checks the type of every
 * member, recomputes the hash from the fields and refuses a mismatch, and accepts picture entries
 * only as plain file names mapped to hex stored names.
 */
#include "sync/SyncItem.h"

#include "base/Errors.h"
#include "crypto/Sha256.h"
#include "model/ConflictCopy.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

namespace {

// Reads a required text member: a missing key or any other JSON type throws TypeError naming the
// key, so a malformed item never fills a field with a default.
QString textOf(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string())
        throw TypeError(QStringLiteral("sync item: \"%1\" is not a text").arg(QLatin1String(key)));
    return fromStd(it->get<std::string>());
}

// Only integer JSON numbers pass: 3.0 or "3" throw, since they are not integers to the library.
int64_t intOf(const Json &j, const char *key)
{
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer())
        throw TypeError(QStringLiteral("sync item: \"%1\" is not a whole number").arg(QLatin1String(key)));
    return it->get<int64_t>();
}

} // namespace

void VersionVector::set(const QString &device, int64_t counter)
{
    m_counters.insert(device, counter);
}

// The first loop compares each own counter with the other's (missing ones read as 0 through at());
// the second catches devices only the other has. Example: {A:2} against {A:2,B:1}: the first loop
// finds nothing, the second finds 0 < 1, so only `less` is set, giving Before; {A:3} against
// {A:2,B:1} sets both, giving Concurrent. Two empty vectors are Equal.
VersionVector::Order VersionVector::compare(const VersionVector &other) const
{
    bool less = false;
    bool greater = false;
    for (auto it = m_counters.cbegin(); it != m_counters.cend(); ++it) {
        const int64_t theirs = other.at(it.key());
        less = less || it.value() < theirs;
        greater = greater || it.value() > theirs;
    }
    // Only `less` is updated here: keys this map holds were compared in the first loop, and for
    // the rest at() gives 0, which exceeds no counter fromJson accepts.
    for (auto it = other.m_counters.cbegin(); it != other.m_counters.cend(); ++it)
        less = less || at(it.key()) < it.value();
    if (less && greater)
        return Order::Concurrent;
    if (less)
        return Order::Before;
    return greater ? Order::After : Order::Equal;
}

// Starts from a copy so devices only this side has stay; each of the other's devices gets the
// larger counter, a missing one counting as 0. Example: {A:2} joined with {A:1,B:3} gives
// {A:2,B:3}.
VersionVector VersionVector::joined(const VersionVector &other) const
{
    VersionVector out = *this;
    for (auto it = other.m_counters.cbegin(); it != other.m_counters.cend(); ++it)
        out.m_counters.insert(it.key(), std::max(at(it.key()), it.value()));
    return out;
}

Json VersionVector::toJson() const
{
    Json j = Json::object();
    for (auto it = m_counters.cbegin(); it != m_counters.cend(); ++it)
        j[toStd(it.key())] = it.value();
    return j;
}

VersionVector VersionVector::fromJson(const Json &j)
{
    if (!j.is_object())
        throw TypeError(QStringLiteral("sync item: the version is not an object"));
    VersionVector vv;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it.value().is_number_integer() || it.value().get<int64_t>() < 0)
            throw TypeError(QStringLiteral("sync item: a version counter is not a whole number"));
        vv.set(fromStd(it.key()), it.value().get<int64_t>());
    }
    return vv;
}

QString VersionVector::toText() const
{
    return fromStd(toJson().dump());
}

// Empty text gives an empty vector instead of a parse error; any other text must parse as JSON and
// then pass fromJson.
VersionVector VersionVector::fromText(const QString &text)
{
    return text.isEmpty() ? VersionVector() : fromJson(Json::parse(toStd(text)));
}

// The key order written here is the order the hash depends on; noteFieldsText writes the same keys
// in the same order, so a change to one needs the same change to the other.
Json SyncItem::noteFields(const Note &note, const QString &categoryGid)
{
    Json j = Json::object();
    j["title"] = toStd(note.title);
    j["content"] = toStd(note.content);
    j["category"] = toStd(categoryGid);
    j["weather"] = note.weather;
    j["weatherLevel"] = note.weatherLevel;
    j["location"] = toStd(note.location);
    j["isRemove"] = note.isRemove;
    j["time"] = note.time;
    j["mood"] = toStd(note.mood);
    j["moodLevel"] = toStd(note.moodLevel);
    j["contentType"] = note.contentType;
    return j;
}

Json SyncItem::categoryFields(const Category &category, const QString &parentGid)
{
    Json j = Json::object();
    j["categoryName"] = toStd(category.categoryName);
    j["categoryCover"] = toStd(category.categoryCover);
    j["categoryDesc"] = toStd(category.categoryDesc);
    j["bgColor"] = category.bgColor;
    j["isDefault"] = category.isDefault;
    j["isLock"] = category.isLock;
    j["time"] = category.time;
    j["parent"] = toStd(parentGid);
    return j;
}

// Every key must be present with its type or TypeError is thrown; whole numbers are narrowed to
// int by a cast.
Note SyncItem::noteFrom(const Json &f)
{
    Note n;
    n.title = textOf(f, "title");
    n.content = textOf(f, "content");
    n.weather = int(intOf(f, "weather"));
    n.weatherLevel = int(intOf(f, "weatherLevel"));
    n.location = textOf(f, "location");
    n.isRemove = int(intOf(f, "isRemove"));
    n.time = intOf(f, "time");
    n.mood = textOf(f, "mood");
    n.moodLevel = textOf(f, "moodLevel");
    n.contentType = int(intOf(f, "contentType"));
    // The result is discarded: the call only requires "category" to be present as text, throwing
    // otherwise.
    textOf(f, "category");
    return n;
}

Category SyncItem::categoryFrom(const Json &f)
{
    Category c;
    c.categoryName = textOf(f, "categoryName");
    c.categoryCover = textOf(f, "categoryCover");
    c.categoryDesc = textOf(f, "categoryDesc");
    c.bgColor = intOf(f, "bgColor");
    c.isDefault = int(intOf(f, "isDefault"));
    c.isLock = int(intOf(f, "isLock"));
    c.time = intOf(f, "time");
    // As in noteFrom, only checks that "parent" is text; mapping it to a local id is left to the
    // caller.
    textOf(f, "parent");
    return c;
}

namespace {

// `"key":` after the first member.
void key(QByteArray &out, const char *name)
{
    // A size above 1 means something already follows the opening brace, so a comma is needed. This
    // assumes `out` holds only the object being written, which is why appendJson writes the id
    // into a fresh buffer.
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += name;
    out += "\":";
}
void text(QByteArray &out, const char *name, const QString &value)
{
    key(out, name);
    JsonWrite::appendString(out, value);
}
void number(QByteArray &out, const char *name, int64_t value)
{
    key(out, name);
    JsonWrite::appendInt(out, value);
}

} // namespace

// Must match noteFields(…).dump() byte for byte, in key order and in string escaping through
// JsonWrite::appendString; fromJson's quick hash check depends on this.
QByteArray SyncItem::noteFieldsText(const Note &note, const QString &categoryGid)
{
    QByteArray out;
    // A unit of UTF-16 takes up to three bytes: room for the usual text, given back below if unused.
    out.reserve(3 * (note.content.size() + note.title.size()) + 256);
    out += '{';
    text(out, "title", note.title);
    text(out, "content", note.content);
    text(out, "category", categoryGid);
    number(out, "weather", note.weather);
    number(out, "weatherLevel", note.weatherLevel);
    text(out, "location", note.location);
    number(out, "isRemove", note.isRemove);
    number(out, "time", note.time);
    text(out, "mood", note.mood);
    text(out, "moodLevel", note.moodLevel);
    number(out, "contentType", note.contentType);
    out += '}';
    out.squeeze(); // a batch holds hundreds of these while it is made
    return out;
}

QByteArray SyncItem::categoryFieldsText(const Category &category, const QString &parentGid)
{
    QByteArray out = "{";
    text(out, "categoryName", category.categoryName);
    text(out, "categoryCover", category.categoryCover);
    text(out, "categoryDesc", category.categoryDesc);
    number(out, "bgColor", category.bgColor);
    number(out, "isDefault", category.isDefault);
    number(out, "isLock", category.isLock);
    number(out, "time", category.time);
    text(out, "parent", parentGid);
    out += '}';
    return out;
}

// Any field object can be hashed here, including ones with extra keys or another order; only
// fields in noteFields' order match the hash noteFieldsText gives.
QString SyncItem::hashOf(const Json &fields)
{
    // The keys keep their order (ordered JSON): every writer puts them in the order noteFields() does.
    const std::string canonical = fields.dump();
    return hashOfText(QByteArrayView(canonical.data(), qsizetype(canonical.size())));
}

QString SyncItem::hashOfText(QByteArrayView fieldsText)
{
    return QString::fromLatin1(Sha256::hex(fieldsText));
}

// The seed is "gid:hash"; its SHA-256 hex cut to the first 32 characters gives the copy's id, so
// devices settling the same conflict make one shared copy instead of one each.
QString SyncItem::copyGid(const QString &gid, const QString &loserHash)
{
    const QByteArray seed = (gid + QLatin1Char(':') + loserHash).toUtf8();
    return QString::fromLatin1(Sha256::hex(seed).left(32));
}

QString SyncItem::newGid()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// A deleted item writes no hash, fields or pictures, and "pictures" is left out when empty;
// appendJson must produce the same shape.
Json SyncItem::toJson() const
{
    Json j = Json::object();
    j["id"] = toStd(gid);
    j["kind"] = kind == Kind::Note ? "note" : "category";
    j["vv"] = vv.toJson();
    j["editedAt"] = editedAt;
    j["by"] = toStd(by);
    j["byName"] = toStd(byName);
    j["deleted"] = deleted;
    if (!deleted) {
        j["hash"] = toStd(hash);
        j["fields"] = fields;
        if (!pictures.isEmpty()) {
            Json p = Json::object();
            for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
                p[toStd(it.key())] = toStd(it.value());
            j["pictures"] = p;
        }
    }
    return j;
}

void SyncItem::appendJson(QByteArray &out, QByteArrayView fieldsText) const
{
    // Room for the fields plus a margin for the other members, so the batch buffer grows at most
    // once per item.
    out.reserve(out.size() + fieldsText.size() + 512);
    // The members follow `{`: written as the first of an object, whatever `out` holds before it.
    QByteArray head = "{";
    text(head, "id", gid);
    // `out` may already hold earlier items of a batch; had the id gone straight into it, key()
    // would see a size above 1 and put a comma right after the brace.
    out += head;
    text(out, "kind", kind == Kind::Note ? QStringLiteral("note") : QStringLiteral("category"));
    key(out, "vv");
    // The vector goes through the library's dump, the same text toJson() produces for it.
    out += QByteArray::fromStdString(vv.toJson().dump());
    number(out, "editedAt", editedAt);
    text(out, "by", by);
    text(out, "byName", byName);
    key(out, "deleted");
    out += deleted ? "true" : "false";
    if (!deleted) {
        text(out, "hash", hash);
        key(out, "fields");
        out += fieldsText;
        if (!pictures.isEmpty()) {
            key(out, "pictures");
            out += '{';
            for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
                // Commas are placed by position here, since key() judges by the size of the whole
                // buffer.
                if (it != pictures.cbegin())
                    out += ',';
                JsonWrite::appendString(out, it.key());
                out += ':';
                JsonWrite::appendString(out, it.value());
            }
            out += '}';
        }
    }
    out += '}';
}

// Takes the item by value so its fields can be moved out instead of copied.
SyncItem SyncItem::fromJson(Json j)
{
    if (!j.is_object())
        throw TypeError(QStringLiteral("sync item: not an object"));
    SyncItem item;
    item.gid = textOf(j, "id");
    if (item.gid.isEmpty())
        throw TypeError(QStringLiteral("sync item: empty id"));
    const QString kind = textOf(j, "kind");
    if (kind != QLatin1String("note") && kind != QLatin1String("category"))
        throw TypeError(QStringLiteral("sync item: unknown kind"));
    item.kind = kind == QLatin1String("note") ? Kind::Note : Kind::Category;
    // A missing "vv" becomes a null value, which VersionVector::fromJson rejects as not an object.
    item.vv = VersionVector::fromJson(j.value("vv", Json()));
    item.editedAt = intOf(j, "editedAt");
    item.by = textOf(j, "by");
    item.byName = textOf(j, "byName");
    const auto deleted = j.find("deleted");
    if (deleted == j.end() || !deleted->is_boolean())
        throw TypeError(QStringLiteral("sync item: \"deleted\" is not true or false"));
    item.deleted = deleted->get<bool>();
    // A deleted item ends here with no hash, fields or pictures, mirroring toJson().
    if (item.deleted)
        return item;
    item.hash = textOf(j, "hash");
    const auto fields = j.find("fields");
    if (fields == j.end() || !fields->is_object())
        throw TypeError(QStringLiteral("sync item: no fields"));
    item.fields = std::move(*fields);
    // The fields as this program writes them hash the same as their text: checked without another
    // pass of the JSON library; fields written otherwise (another order, more keys) by the exact rule.
    const QByteArray written = item.kind == Kind::Note
                                   ? noteFieldsText(noteFrom(item.fields), textOf(item.fields, "category"))
                                   : categoryFieldsText(categoryFrom(item.fields), textOf(item.fields, "parent"));
    // The direct text is tried first; hashOf runs only when it differs. noteFrom or categoryFrom
    // above already throw if a required field is missing or of the wrong type.
    if (hashOfText(written) != item.hash && hashOf(item.fields) != item.hash)
        throw TypeError(QStringLiteral("sync item: the fields do not match their hash"));
    if (const auto p = j.find("pictures"); p != j.end()) {
        if (!p->is_object())
            throw TypeError(QStringLiteral("sync item: pictures is not an object"));
        for (auto it = p->begin(); it != p->end(); ++it) {
            const QString name = fromStd(it.key());
            // Built once on first use. A stored name is 64 lowercase hex digits with an optional
            // extension of 1 to 8 letters or digits; the local name must be non-empty, hold no
            // slash or backslash, and not start with a dot.
            static const QRegularExpression stored(QStringLiteral("^[0-9a-f]{64}(\\.[A-Za-z0-9]{1,8})?$"));
            if (!it.value().is_string() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
                name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')) ||
                !stored.match(fromStd(it.value().get<std::string>())).hasMatch())
                throw TypeError(QStringLiteral("sync item: a picture entry is malformed"));
            item.pictures.insert(name, fromStd(it.value().get<std::string>()));
        }
    }
    return item;
}

QString SyncItem::conflictTitle(const QString &title, const QString &deviceName, int64_t editedAt)
{
    // The edit time is milliseconds since the epoch, shown in the computer's local time to the
    // minute.
    const QString date = QDateTime::fromMSecsSinceEpoch(editedAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The marker opens the note; the text appended after it closes with a full-width parenthesis.
    return title + ConflictCopy::marker() + QStringLiteral("%1 · %2）").arg(deviceName, date);
}

bool SyncItem::isConflictTitle(const QString &title)
{
    // Any title holding the marker counts, whether or not conflictTitle made it.
    return title.contains(ConflictCopy::marker());
}
